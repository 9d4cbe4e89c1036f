#include "gui/QtDialogs.h"

#include <QTimer>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "core/ApplicationTitle.h"

namespace vx {
namespace {

// QMessageBox lets Escape and the close button pick the "No" button on its own; a
// question must be answered, so both are refused until a button was clicked.
class AnswerRequiredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool answerRequired = false;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (answerRequired && e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (answerRequired && !clickedButton()) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

QMessageBox::Icon toQtIcon(MsgStyle::Icon icon) {
    switch (icon) {
        case MsgStyle::Information: return QMessageBox::Information;
        case MsgStyle::Warning: return QMessageBox::Warning;
        case MsgStyle::Critical: return QMessageBox::Critical;
        case MsgStyle::Question: return QMessageBox::Question;
        case MsgStyle::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString displayText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

int QtDialogs::msgBox(const QString& text, const QString& title, int style) {
    const MsgStyle s = decodeStyle(style);
    AnswerRequiredBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? applicationTitle() : title);
    // Messages quote user input (names, folders); it must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    box.setIcon(toQtIcon(s.icon));

    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    if (s.yesNo) {
        yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
        box.setDefaultButton(s.defaultIsSecond ? no : yes);
        box.answerRequired = true;
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    } else {
        ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }

    // Without a window manager the box is not given the keyboard: take it, so Enter
    // answers with the default button as it does on any desktop.
    QTimer::singleShot(0, &box, [&box] {
        box.activateWindow();
        if (QApplication::activeWindow() != &box) QApplication::setActiveWindow(&box);
    });
    box.exec();

    if (!s.yesNo) return vbOK;
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == yes) return vbYes;
    if (clicked == no) return vbNo;
    // Only reachable when the box was torn down from outside (application quitting).
    return s.defaultIsSecond ? vbNo : vbYes;
}

QString QtDialogs::browseForFolder(const QString& caption, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, startFolder);
}

}  // namespace vx
