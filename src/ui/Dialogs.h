#pragma once
// Every message box and folder chooser goes through this seam.
#include <QString>

namespace vx {

enum MsgAnswer { vbOK = 1, vbYes = 6, vbNo = 7 };

// Style values in use: 0, 16, 48, 64 (OK), 68, 36 (Yes/No, Yes default),
// 324, 308 (Yes/No, No default).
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
