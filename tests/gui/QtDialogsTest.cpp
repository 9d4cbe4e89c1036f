/*
 * Drives QtDialogs' msgBox and browseForFolder against real Qt dialogs. Each test arms whenModal
 * before the blocking call. Its timer finds the active modal widget, inspect copies the box's
 * icon, sorted button texts, default button, title, text and format into a Seen, and the action
 * answers by key or click so the call returns. The tables pair each style number with the icon,
 * buttons, default and return value the test expects.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "TestApp.h"
#include "gui/QtDialogs.h"

namespace vx::test {
namespace {

// Runs action on the modal window as soon as it is up; msgBox() blocks in its own
// event loop until then. A window that never appears ends every loop, so a broken
// dialog fails the test instead of hanging it.
void whenModal(std::function<void(QWidget*)> action) {
    // The timer has no parent and deletes itself in both branches. The counter lives in a
    // shared_ptr, so every copy of the lambda counts the same ticks.
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        } else if (++*tries > 2000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window appeared";
            // Ending the event loop lets a msgBox blocked in its own loop return, and the failure
            // stays recorded.
            QCoreApplication::exit(1);
        }
    });
    timer->start(5);
}

void pressKey(QWidget* box, Qt::Key key) {
    // The key goes to the widget that has focus, as a physical key would, falling back to the box
    // itself when nothing has focus.
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Returns the first button whose text matches exactly, or nullptr when none does.
QAbstractButton* buttonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

struct Seen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// A widget that is not a QMessageBox gives the default Seen: NoIcon, no buttons and empty strings.
Seen inspect(QWidget* w) {
    Seen s;
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return s;
    s.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) s.buttons.append(b->text());
    // Sorting makes the comparison independent of the platform's button order, which is why Case
    // lists its buttons sorted.
    s.buttons.sort();
    // Stays empty when the box has no default button.
    if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
    s.title = box->windowTitle();
    s.text = box->text();
    s.format = box->textFormat();
    return s;
}

class QtDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }
    QtDialogs dialogs;
};

TEST_F(QtDialogsTest, StyleGivesIconButtonsAndDefaultThatEnterChooses) {
    struct Case {
        int style;
        QMessageBox::Icon icon;
        QStringList buttons;  // sorted
        QString defaultButton;
        int enterAnswer;
    };
    const QStringList ok{QStringLiteral("Aceptar")};
    const QStringList yesNo{QStringLiteral("No"), QStringLiteral("Sí")};
    // For example, 68 and 324 both expect No and Sí with the Information icon, but 68 makes Sí the
    // default, so Return answers vbYes, while 324 makes No the default, so Return gives vbNo.
    const Case cases[] = {
        {0, QMessageBox::NoIcon, ok, "Aceptar", vbOK},
        {16, QMessageBox::Critical, ok, "Aceptar", vbOK},
        {48, QMessageBox::Warning, ok, "Aceptar", vbOK},
        {64, QMessageBox::Information, ok, "Aceptar", vbOK},
        {68, QMessageBox::Information, yesNo, QStringLiteral("Sí"), vbYes},
        {324, QMessageBox::Information, yesNo, "No", vbNo},
        {36, QMessageBox::Question, yesNo, QStringLiteral("Sí"), vbYes},
        {308, QMessageBox::Warning, yesNo, "No", vbNo},
    };
    for (const Case& c : cases) {
        Seen seen;
        // Re-armed on each pass because the timer stops after the first modal window it handles.
        whenModal([&](QWidget* w) {
            seen = inspect(w);
            pressKey(w, Qt::Key_Return);
        });
        const int answer = dialogs.msgBox(QStringLiteral("Mensaje"), QStringLiteral("Veltrano"), c.style);
        EXPECT_EQ(answer, c.enterAnswer) << "style " << c.style;
        EXPECT_EQ(seen.icon, c.icon) << "style " << c.style;
        EXPECT_EQ(seen.buttons, c.buttons) << "style " << c.style;
        EXPECT_EQ(seen.defaultButton, c.defaultButton) << "style " << c.style;
        EXPECT_EQ(seen.title, QStringLiteral("Veltrano")) << "style " << c.style;
    }
}

TEST_F(QtDialogsTest, ClickedButtonGivesItsAnswer) {
    const struct {
        int style;
        const char* button;
        int answer;
    } cases[] = {
        {68, "No", vbNo}, {324, "Sí", vbYes}, {36, "No", vbNo}, {308, "Sí", vbYes}, {64, "Aceptar", vbOK},
    };
    for (const auto& c : cases) {
        whenModal([&](QWidget* w) {
            QAbstractButton* b = buttonWithText(qobject_cast<QMessageBox*>(w), QString::fromUtf8(c.button));
            ASSERT_NE(b, nullptr);
            b->click();
        });
        EXPECT_EQ(dialogs.msgBox("Pregunta", "Veltrano", c.style), c.answer) << c.style << " " << c.button;
    }
}

TEST_F(QtDialogsTest, QuestionCannotBeLeftWithoutAnAnswer) {
    bool stillOpenAfterEscape = false;
    bool stillOpenAfterClose = false;
    whenModal([&](QWidget* w) {
        // Neither Escape nor close() dismisses the yes/no box. The click is still needed, because
        // the timer has already stopped and msgBox would otherwise stay blocked.
        pressKey(w, Qt::Key_Escape);
        stillOpenAfterEscape = w->isVisible();
        w->close();
        stillOpenAfterClose = w->isVisible();
        // Answer for real so that the box returns.
        buttonWithText(qobject_cast<QMessageBox*>(w), QStringLiteral("Sí"))->click();
    });
    EXPECT_EQ(dialogs.msgBox("¿Desea continuar?", "Veltrano", 324), vbYes);
    EXPECT_TRUE(stillOpenAfterEscape);
    EXPECT_TRUE(stillOpenAfterClose);
}

TEST_F(QtDialogsTest, NoticeClosesWithEscape) {
    // A box with only Aceptar takes Escape as its one answer, vbOK.
    whenModal([](QWidget* w) { pressKey(w, Qt::Key_Escape); });
    EXPECT_EQ(dialogs.msgBox("Aviso", "Veltrano", 64), vbOK);
}

TEST_F(QtDialogsTest, TextIsShownPlainWithParagraphsAndTitleFallsBackToApplication) {
    Seen seen;
    whenModal([&](QWidget* w) {
        seen = inspect(w);
        pressKey(w, Qt::Key_Return);
    });
    // CR-LF pairs become single newlines, tags stay literal because the format is plain text, and
    // an empty title becomes "ORVXLogIn".
    dialogs.msgBox(QStringLiteral("Primera línea.\r\nSegunda <b>línea</b>.\r\n\r\nOtro párrafo."), QString(), 64);
    EXPECT_EQ(seen.text, QStringLiteral("Primera línea.\nSegunda <b>línea</b>.\n\nOtro párrafo."));
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.title, QStringLiteral("ORVXLogIn"));
}

TEST_F(QtDialogsTest, FolderBrowserOpensAtStartAndAnswersChoiceOrEmpty) {
    QTemporaryDir start;
    QString caption;
    QString shownFolder;
    whenModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(fd, nullptr);
        caption = fd->windowTitle();
        shownFolder = fd->directory().absolutePath();
        static_cast<QDialog*>(fd)->accept();  // QFileDialog::accept via the public base
    });
    const QString chosen = dialogs.browseForFolder(QStringLiteral("Seleccione la carpeta"), start.path());
    EXPECT_EQ(caption, QStringLiteral("Seleccione la carpeta"));
    // Compared as QDir rather than as strings, so differences in how the same folder path is
    // spelled do not fail the check.
    EXPECT_EQ(QDir(shownFolder), QDir(start.path()));
    EXPECT_EQ(QDir(chosen), QDir(start.path()));

    // A cancelled browser answers an empty string.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(dialogs.browseForFolder(QStringLiteral("Seleccione la carpeta"), start.path()), QString());
}

}  // namespace
}  // namespace vx::test
