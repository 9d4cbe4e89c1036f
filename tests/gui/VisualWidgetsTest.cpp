// The widget side of the visual helpers: the progress strip, font scaling and the
// flat-button hover.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QApplication>
#include <QtTest/QTest>

#include "TestApp.h"
#include "gui/FlatButton.h"
#include "gui/FontScaling.h"
#include "gui/ProgressStrip.h"

namespace vx::test {
namespace {

class VisualWidgets : public ::testing::Test {
protected:
    // Runs once per suite and sets up the GUI application that the widgets and grab() need.
    static void SetUpTestSuite() { ensureGuiApplication(); }
};

// Pixels of a colour, allowing for the text's anti-aliasing.
int cuentaColor(const QImage& img, const QRect& zona, const QColor& color) {
    int n = 0;
    // The loops are inclusive because QRect's bottom and right are its last pixel: QRect(0, 0,
    // 100, 24) covers x 0..99 and y 0..23, 2400 pixels.
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // A pixel matches when its summed channel differences are under 90. For example, (90,
            // 90, 90) against (69, 69, 69) differs by 63 and counts, which absorbs anti-aliased
            // edges.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) < 90)
                ++n;
        }
    return n;
}

TEST_F(VisualWidgets, ProgressTextStaysReadableUnderTheBar) {
    gui::ProgressStrip pic;
    pic.resize(200, 24);
    const QColor fondo(255, 255, 255), frente(69, 69, 69);
    pic.setBackColor(fondo);
    pic.setForeColor(frente);

    QFont letra = pic.font();
    letra.setPixelSize(16);
    pic.setFont(letra);
    // At 50% on a 200-pixel strip the bar fills the left 100 pixels; the wide text spans both
    // halves.
    gui::BarraProgreso(&pic, 50, "MMMMMMMMMMMM");
    const QImage img = pic.grab().toImage();
    const QRect izquierda(0, 0, 100, 24), derecha(100, 0, 100, 24);
    // Covered half: the bar, with text pixels in the back colour; open half: text in the fore colour.
    EXPECT_GT(cuentaColor(img, izquierda, frente), 100 * 24 / 2);
    EXPECT_GT(cuentaColor(img, izquierda, fondo), 10);
    EXPECT_GT(cuentaColor(img, derecha, frente), 10);
    EXPECT_GT(cuentaColor(img, derecha, fondo), 100 * 24 / 2);

    // A value of 150 is clamped to 100, and an empty text becomes "100%".
    gui::BarraProgreso(&pic, 150, "");
    EXPECT_EQ(pic.dibujo().porcentaje, 100);
    EXPECT_EQ(pic.dibujo().texto, "100%");
    gui::BarraProgreso(&pic, 0, "");
    const QImage vacio = pic.grab().toImage();
    EXPECT_EQ(cuentaColor(vacio, QRect(0, 0, 150, 24), frente), 0);  // no bar; "%" sits at the right end
    EXPECT_GT(cuentaColor(vacio, QRect(150, 0, 50, 24), frente), 0);
}

TEST_F(VisualWidgets, FontsGrowOnLargeScreensExceptExcludedControls) {
    QWidget form;
    auto* marco = new QFrame(&form);
    marco->setObjectName("picMarco");
    auto* dentro = new QLabel("a", marco);
    dentro->setObjectName("lblDentro");
    auto* excluida = new QLabel("b", marco);
    excluida->setObjectName("Label1");
    auto* parecida = new QLabel("c", &form);
    parecida->setObjectName("Label");
    auto* chk = new QCheckBox("d", &form);
    chk->setObjectName("chkRecordarID");
    QFont base = form.font();
    base.setPointSizeF(9);
    form.setFont(base);

    qint16 nivel = 0;
    // The exclusion list is matched by object name. "Label" is not excluded even though "Label1"
    // is. At 1366×768 the level becomes 1, but the font stays at 9.
    gui::AjustarTamanoDeFuenteDeFormulario(&form, nivel, "chkRecordarID,Label1", QSize(1366, 768));
    EXPECT_EQ(nivel, 1);
    EXPECT_EQ(dentro->font().pointSizeF(), 9);

    gui::AjustarTamanoDeFuenteDeFormulario(&form, nivel, "chkRecordarID,Label1", QSize(1920, 1080));
    // At 1920×1080 the level rises to 3 and the 9-point font becomes 11.
    EXPECT_EQ(nivel, 3);
    EXPECT_EQ(dentro->font().pointSizeF(), 11);  // not once more through its frame
    EXPECT_EQ(marco->font().pointSizeF(), 11);
    EXPECT_EQ(parecida->font().pointSizeF(), 11);
    // The excluded label keeps its 9 points even though its frame grew to 11.
    EXPECT_EQ(excluida->font().pointSizeF(), 9);
    EXPECT_EQ(chk->font().pointSizeF(), 9);
}

TEST_F(VisualWidgets, HoverOnFaceAndResetFromTheContainer) {
    QWidget ventana;
    ventana.resize(300, 100);
    auto* a = new gui::FlatButton("Aceptar", "cmdAceptar", "Entrar", QColor(108, 171, 22), &ventana);
    auto* b = new gui::FlatButton("Cancelar", "lblCancelar", "Cerrar", QColor(200, 50, 0), &ventana);
    a->setGeometry(10, 10, 100, 39);
    b->setGeometry(150, 10, 100, 39);
    // HoverReset ties both buttons to the window, so pointer movement over the window clears their
    // hover.
    new gui::HoverReset({a, b}, {&ventana}, &ventana);
    ventana.show();
    int clics = 0;
    QObject::connect(b, &gui::FlatButton::clicked, [&] { ++clics; });

    auto mueve = [](QWidget* w) {
        // The move lands at (3, 3) inside the target widget, with the matching global position,
        // and is delivered synchronously by sendEvent.
        QMouseEvent e(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    mueve(b);
    EXPECT_TRUE(b->isHovered());
    EXPECT_FALSE(a->isHovered());
    EXPECT_EQ(b->caption()->palette().color(QPalette::WindowText), QColor(200, 50, 0));
    EXPECT_EQ(b->strip()->palette().color(QPalette::Window), QColor(200, 50, 0));
    // The hover strip is the bottom 4 pixels of the 39-pixel button: y 35 plus 4 rows ends at 39.
    EXPECT_EQ(b->strip()->geometry(), QRect(0, 35, 100, 4));

    mueve(&ventana);
    EXPECT_FALSE(b->isHovered());
    // Leaving the button puts the caption back in black.
    EXPECT_EQ(b->caption()->palette().color(QPalette::WindowText), QColor(Qt::black));

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clics, 1);
    b->setEnabled(false);
    // A disabled button emits no clicked, so the count stays at 1.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clics, 1);
}

}  // namespace
}  // namespace vx::test
