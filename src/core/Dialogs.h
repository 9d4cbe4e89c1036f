#pragma once
// Every message box and folder chooser goes through this seam.
#include <QString>

namespace vx {

enum MsgAnswer { vbOK = 1, vbYes = 6, vbNo = 7 };

// A box's style is the sum of its buttons, its icon and its default button.
inline constexpr int vbOKOnly = 0;
inline constexpr int vbYesNo = 4;
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
inline constexpr int vbDefaultButton2 = 256;

// Line and paragraph breaks of the messages' texts.
inline const QString kCrLf = QStringLiteral("\r\n");
inline const QString kParrafo = QStringLiteral("\r\n\r\n");

struct MsgStyle {
    enum Icon { None, Information, Warning, Critical, Question };
    Icon icon = None;
    bool yesNo = false;
    bool defaultIsSecond = false;
};
MsgStyle decodeStyle(int style);

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Shows a modal box and returns 6 (Yes), 7 (No) or 1 (OK).
    virtual int msgBox(const QString& text, const QString& title, int style) = 0;
    // Returns the chosen folder, or an empty text when cancelled.
    virtual QString browseForFolder(const QString& caption, const QString& startFolder) = 0;
};

// A box titled with the system title (sTituloFormulario).
int MsgBox(const QString& text, int style);
int MsgBox(const QString& text, int style, const QString& title);

}  // namespace vx
