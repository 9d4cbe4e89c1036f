#include "gui/ProgressStrip.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/Procedure.h"

namespace vx::gui {

ProgressStrip::ProgressStrip(QWidget* parent) : QWidget(parent) {}

void ProgressStrip::setBackColor(const QColor& c) {
    back_ = c;
    update();
}

void ProgressStrip::setForeColor(const QColor& c) {
    fore_ = c;
    update();
}

void ProgressStrip::setDibujo(const DibujoDeBarra& d) {
    dibujo_ = d;
    dibujado_ = true;
    update();
}

void ProgressStrip::limpia() {
    dibujado_ = false;
    update();
}

void ProgressStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), back_);
    if (!dibujado_) return;

    const QRect barra(0, 0, width() * dibujo_.porcentaje / 100, height());
    p.fillRect(barra, fore_);

    // A strip too thin for the text shows the bar alone rather than a cut-off text.
    const QFontMetrics fm(font());
    if (dibujo_.texto.isEmpty() || fm.height() > height()) return;
    const int ancho = fm.horizontalAdvance(dibujo_.texto);
    const int x = dibujo_.centrado ? (width() - ancho) / 2 : width() - ancho - 2;
    const int y = (height() - fm.height()) / 2 + fm.ascent();
    p.setFont(font());
    // Outside the bar the text is in the fore colour; under it, in the back colour.
    p.setClipRect(rect().adjusted(barra.width(), 0, 0, 0));
    p.setPen(fore_);
    p.drawText(x, y, dibujo_.texto);
    p.setClipRect(barra);
    p.setPen(back_);
    p.drawText(x, y, dibujo_.texto);
}

void BarraProgreso(ProgressStrip* pic, int Porcentaje, const QString& Texto) {
    Procedure p("GenCode", "BarraProgreso");
    p.run([&] {
        p.step(100);
        if (!pic) throw Error(err::InvalidProcedureCall, QStringLiteral("Sin control para la barra de progreso"));
        p.step(110);
        pic->setDibujo(PlanDeBarraProgreso(Porcentaje, Texto));
        p.step(120);
        pic->repaint();
    });
}

}  // namespace vx::gui
