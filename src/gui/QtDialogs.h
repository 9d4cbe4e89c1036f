#pragma once
// Message boxes and the folder chooser on Qt widgets, with the look and answers of
// the platform's standard message box: Spanish buttons, the icon, buttons and
// default button of the style value, and Yes/No questions that only close by an answer.
#include "core/Dialogs.h"

class QWidget;

namespace vx {

class QtDialogs : public IDialogs {
public:
    int msgBox(const QString& text, const QString& title, int style) override;
    QString browseForFolder(const QString& caption, const QString& startFolder) override;
};

// Message texts join lines with CR LF; widgets break lines on '\n'.
QString displayText(const QString& text);

}  // namespace vx
