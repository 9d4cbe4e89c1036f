/*
 * Decodes a message-box style number into its icon, its Yes/No buttons and its default button, and
 * sends each MsgBox call to the installed dialog service. Without that service, the call answers
 * at once with the box's default button.
 */
#include "core/Dialogs.h"

#include "core/PlatformContext.h"
#include "platform/Services.h"

namespace vx {

MsgStyle decodeStyle(int style) {
    MsgStyle s;
    // Bits 0x70 pick the icon, so vbExclamation (48) gives Warning. Any other value in those bits
    // shows no icon.
    switch (style & 0x70) {
        case 16: s.icon = MsgStyle::Critical; break;
        case 32: s.icon = MsgStyle::Question; break;
        case 48: s.icon = MsgStyle::Warning; break;
        case 64: s.icon = MsgStyle::Information; break;
        default: s.icon = MsgStyle::None; break;
    }
    s.yesNo = (style & 0x7) == 4;
    // Only the Yes/No button set (4) is recognised. For example, 4+32+256 = 292 decodes to
    // Question, yesNo and a second default button.
    s.defaultIsSecond = s.yesNo && (style & 0x300) == 256;
    return s;
}

int MsgBox(const QString& text, int style) { return MsgBox(text, style, ctx().sTituloFormulario); }

int MsgBox(const QString& text, int style, const QString& title) {
    IDialogs* d = services().dialogs.get();
    // With no dialog service (tests, tools), a Yes/No box answers its default button: vbNo when
    // the second is default, otherwise vbYes. Every other box answers vbOK.
    if (!d) return decodeStyle(style).yesNo ? (decodeStyle(style).defaultIsSecond ? vbNo : vbYes) : vbOK;
    return d->msgBox(text, title, style);
}

}  // namespace vx
