// The frame "UNIDADES DISPONIBLES" on the offscreen platform.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>

#include "TestApp.h"
#include "UsbFixture.h"
#include "gui/FraUSB.h"

namespace vx::test {
namespace {

// Puts the real FraUSB frame inside a top-level widget and drives it with synthetic mouse events.
class UsbFraUSB : public UsbFixture {
protected:
    // The widgets need a GUI application, which is created once for the suite before any fixture
    // is built.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    // Finds a descendant of the frame by object name; it is null when there is none.
    QWidget* part(const char* name) { return frame.findChild<QWidget*>(QString::fromLatin1(name)); }

    // Delivers a left press and release at the widget's centre straight to it, synchronously, with
    // no event queue or window manager involved.
    static void click(QWidget* w) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    }
    // A move with no button held, two pixels in from the widget's corner, which is enough to
    // trigger hover handling.
    static void move(QWidget* w) {
        QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    QWidget window;  // the login window's stand-in
    gui::FraUSB frame{&window};
};

TEST_F(UsbFraUSB, ListsTheDrivesAsOptionsAndChoosesByClick) {
    addDrive(QStringLiteral("DATOS"));
    const QString second = addDrive(QStringLiteral("FOTOS"));
    QWidget panel(&window);
    // The frame must copy this geometry when it is shown.
    panel.setGeometry(1, 108, 437, 336);
    frame.setPanelDeLogin(&panel);
    // Returns true because drives are present; this fills the options and shows the frame.
    ASSERT_TRUE(frame.logica().SincronizarDesdeUSB());

    EXPECT_FALSE(frame.isHidden());
    EXPECT_EQ(frame.geometry(), panel.geometry());
    ASSERT_EQ(frame.opciones().size(), 2);
    // The first option starts checked.
    EXPECT_TRUE(frame.opciones()[0]->isChecked());
    EXPECT_EQ(frame.opciones()[1]->text(), estadoUSB().aUnidadesUSB.at(1));
    // With drives listed, the frame does not poll.
    EXPECT_FALSE(frame.timer1()->isActive());
    EXPECT_FALSE(part("lblActualizarLista")->isHidden());

    // Clicking the second option makes that drive's root the chosen unit.
    frame.opciones()[1]->click();
    EXPECT_EQ(estadoUSB().sUnidadUSB, second);
}

TEST_F(UsbFraUSB, WithoutDrivesTheTimerPollsEveryTwoSeconds) {
    EXPECT_FALSE(frame.logica().SincronizarDesdeUSB());
    EXPECT_TRUE(frame.opciones().isEmpty());
    // With no drives, polling starts at 2000 ms.
    EXPECT_TRUE(frame.timer1()->isActive());
    EXPECT_EQ(frame.timer1()->interval(), 2000);

    // The next tick, without waiting for it.
    addDrive(QStringLiteral("DATOS"));
    // With an interval of 0 the timer fires on the next pass of the event loop; at most ten passes
    // are run.
    frame.timer1()->setInterval(0);
    for (int i = 0; i < 10 && frame.opciones().isEmpty(); ++i) QCoreApplication::processEvents();
    EXPECT_EQ(frame.opciones().size(), 1);
    // The timer stops once a drive appears.
    EXPECT_FALSE(frame.timer1()->isActive());
}

TEST_F(UsbFraUSB, ButtonsHoverAndClick) {
    QWidget* face = part("picCopiar");
    QWidget* underline = part("picInferiorCopiar");
    ASSERT_TRUE(face && underline && part("cmdCopiar"));
    // The widgets are shown so that hover handling takes effect.
    window.show();
    frame.show();
    // Hovering over the face shows its underline, and moving onto the frame hides it again.
    move(face);
    EXPECT_FALSE(underline->isHidden());
    move(&frame);
    EXPECT_TRUE(underline->isHidden());

    int closed = 0;
    // Counts how many times the close signal is emitted.
    QObject::connect(&frame, &gui::FraUSB::lblCerrar_Click, [&closed] { ++closed; });
    click(part("picCerrar"));
    EXPECT_EQ(closed, 1);

    click(part("picCancelarSincronizacion"));  // answered No by default
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 308);

    click(part("cmdCopiar"));  // the caption's click is the button's; no drive chosen: the folder is reported missing
    ASSERT_EQ(fakes.dialogs->boxes.size(), 2);
    EXPECT_TRUE(fakes.dialogs->lastBox().text.startsWith(QStringLiteral("No se encontró la carpeta")));
}

}  // namespace
}  // namespace vx::test
