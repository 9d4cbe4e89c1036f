/*
 * Draws a cross in a circle that turns to the cancel colour under the pointer or with keyboard
 * focus, and calls onClick on a left click released inside it or on Space or Enter.
 */
#include "gui/MarcaDeCierre.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/Palette.h"
#include "gui/Apariencia.h"

namespace vx {

MarcaDeCierre::MarcaDeCierre(QWidget* parent, const QColor& trazo) : QWidget(parent), trazo_(trazo) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);  // Tab reaches it, Space or Enter closes
}

void MarcaDeCierre::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = encima_ || hasFocus() ? gui::qColor(colores().ColorRojoCancelar) : trazo_;
    // Everything scales from the shorter side: at 24 px the margin is 6.72, the cross fits a 10.56
    // box and its stroke is 2 px, a floor that holds below 24 px.
    const qreal lado = qMin(width(), height());
    const qreal margen = lado * 0.28;
    const QRectF caja(margen, margen, lado - 2 * margen, lado - 2 * margen);
    p.setPen(QPen(color, qMax<qreal>(2.0, lado / 12.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(caja.topLeft(), caja.bottomRight());
    p.drawLine(caja.topRight(), caja.bottomLeft());
    p.setPen(QPen(color, 1.5));
    p.drawEllipse(QRectF(1.5, 1.5, lado - 3, lado - 3));
}

void MarcaDeCierre::enterEvent(QEnterEvent* event) {
    encima_ = true;
    update();
    QWidget::enterEvent(event);
}

void MarcaDeCierre::leaveEvent(QEvent* event) {
    encima_ = false;
    update();
    QWidget::leaveEvent(event);
}

void MarcaDeCierre::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void MarcaDeCierre::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void MarcaDeCierre::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    // Without an onClick handler these keys fall through to the base class.
    if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) && onClick) {
        onClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MarcaDeCierre::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing outside the widget cancels the click, so a press that slides off does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vx
