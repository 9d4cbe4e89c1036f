/*
 * Implements the profile form's two clickable controls. BotonAceptarPlano restyles its face
 * through a #picAceptar style sheet and its caption through its own sheet. The underline's
 * visibility is the highlight state, so reposo and resalta always change the colours and the
 * underline together. MarcaDeCierre paints a circled X and repaints it in the cancel red while the
 * pointer is over it. Both report a left-button release inside their rectangle through an optional
 * onClick callback.
 */
#include "gui/AutentificarBotones.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace vx {
namespace {

// The caption's height is reduced by the same amount in resizeEvent, so the caption and underline
// never overlap.
constexpr int kAltoDelSubrayado = 4;  // 60 twips
const QColor kRojoCancelar(200, 50, 0);

QString estiloDeFondo(const QColor& c) { return QStringLiteral("background-color: %1;").arg(c.name()); }

}  // namespace

BotonAceptarPlano::BotonAceptarPlano(QWidget* parent)
    : QWidget(parent), cmdAceptar_(new QLabel(this)), picInferiorAceptar_(new QWidget(this)) {
    setObjectName(QStringLiteral("picAceptar"));
    cmdAceptar_->setObjectName(QStringLiteral("cmdAceptar"));
    picInferiorAceptar_->setObjectName(QStringLiteral("picInferiorAceptar"));
    setAttribute(Qt::WA_StyledBackground);
    picInferiorAceptar_->setAttribute(Qt::WA_StyledBackground);
    // A click anywhere on the face, caption or underline is the button's click.
    cmdAceptar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The underline stays hidden until resalta shows it.
    picInferiorAceptar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    cmdAceptar_->setAlignment(Qt::AlignCenter);
    picInferiorAceptar_->hide();
    setCursor(Qt::PointingHandCursor);
}

void BotonAceptarPlano::setColores(const Colores& colores) {
    colores_ = colores;
    // New colours take effect at once and drop any highlight.
    reposo();
}

void BotonAceptarPlano::setTexto(const QString& texto) { cmdAceptar_->setText(texto); }

void BotonAceptarPlano::setFuenteDelTexto(const QFont& font) { cmdAceptar_->setFont(font); }

void BotonAceptarPlano::reposo() {
    picInferiorAceptar_->hide();
    // A disabled button gets the disabled caption colour on its resting face.
    pinta(colores_.caraEnReposo, isEnabled() ? colores_.textoEnReposo : colores_.textoInhabilitado);
}

bool BotonAceptarPlano::resaltado() const { return picInferiorAceptar_->isVisible(); }

void BotonAceptarPlano::resalta() {
    // Disabled buttons never light up, and an already lit button is not restyled again.
    if (!isEnabled() || resaltado()) return;
    pinta(colores_.caraResaltada, colores_.acento);
    picInferiorAceptar_->setStyleSheet(estiloDeFondo(colores_.acento));
    picInferiorAceptar_->show();
}

void BotonAceptarPlano::pinta(const QColor& cara, const QColor& texto) {
    // The id selector keeps the face colour from cascading into the caption and the underline.
    setStyleSheet(QStringLiteral("#picAceptar { %1 }").arg(estiloDeFondo(cara)));
    cmdAceptar_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(texto.name()));
}

void BotonAceptarPlano::enterEvent(QEnterEvent* event) {
    resalta();
    QWidget::enterEvent(event);
}

void BotonAceptarPlano::leaveEvent(QEvent* event) {
    if (resaltado()) reposo();
    QWidget::leaveEvent(event);
}

void BotonAceptarPlano::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the button, so dragging off before releasing cancels the click.
    // An empty onClick is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    QWidget::mouseReleaseEvent(event);
}

void BotonAceptarPlano::resizeEvent(QResizeEvent* event) {
    cmdAceptar_->setGeometry(0, 0, width(), height() - kAltoDelSubrayado);
    picInferiorAceptar_->setGeometry(0, height() - kAltoDelSubrayado, width(), kAltoDelSubrayado);
    QWidget::resizeEvent(event);
}

void BotonAceptarPlano::changeEvent(QEvent* event) {
    // Enabling or disabling repaints the caption colour. It also clears a highlight left on a
    // button that was disabled under the pointer.
    if (event->type() == QEvent::EnabledChange) reposo();
    QWidget::changeEvent(event);
}

MarcaDeCierre::MarcaDeCierre(QWidget* parent, const QColor& trazo) : QWidget(parent), trazo_(trazo) {
    setCursor(Qt::PointingHandCursor);
}

void MarcaDeCierre::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = encima_ ? kRojoCancelar : trazo_;
    // The mark fills the largest top-left square. For a 40×30 widget, lado is 30 and the margin is
    // 8.4, so the X spans 8.4 to 21.6 with a pen width of max(2, 2.5) = 2.5.
    const qreal lado = qMin(width(), height());
    const qreal margen = lado * 0.28;
    const QRectF caja(margen, margen, lado - 2 * margen, lado - 2 * margen);
    p.setPen(QPen(color, qMax<qreal>(2.0, lado / 12.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(caja.topLeft(), caja.bottomRight());
    p.drawLine(caja.topRight(), caja.bottomLeft());
    p.setPen(QPen(color, 1.5));
    // The 1.5 inset keeps the 1.5-wide ring inside the square.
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

void MarcaDeCierre::mouseReleaseEvent(QMouseEvent* event) {
    // This follows the same click rule as the flat button: a left release inside the rectangle
    // with onClick set.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vx
