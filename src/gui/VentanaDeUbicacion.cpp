/*
 * Builds the shared controls in the constructor at fixed positions; subclasses reach the box
 * through the location accessors. On show the window centres on its owner, and when tmrInicio_
 * fires it moves down and calls alPrimerTick, the hook subclasses override.
 */
#include "gui/VentanaDeUbicacion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "core/Palette.h"
#include "gui/Apariencia.h"
#include "gui/FlatButton.h"

namespace vx::gui {

VentanaDeUbicacion::VentanaDeUbicacion(QWidget* owner, const QString& nombreCaja, int anchoCajaTw,
                                       const QString& accion, const QString& nombreAccion)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
    setFixedSize(tw(6585), tw(5055));
    fondo(this, Qt::white);
    setFont(fuente(9));

    Label2_ = new QLabel(this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Label2_->setAlignment(Qt::AlignCenter);
    Label2_->setFont(fuente(12));
    colorDeTexto(Label2_, qColor(RGB(0, 79, 142)));

    caja_ = new QLineEdit(this);
    caja_->setObjectName(nombreCaja);
    caja_->setFont(fuente(9));
    // The box and the two buttons share one side margin, so the buttons' outer edges line up with
    // the box's edges.
    caja_->setGeometry((width() - tw(anchoCajaTw)) / 2, tw(3300), tw(anchoCajaTw), tw(375));

    const int margen = (width() - tw(anchoCajaTw)) / 2;
    picCancelar_ = new FlatButton(QStringLiteral("Cancelar"), QStringLiteral("cmdCancelar"), QStringLiteral("Cancelar"),
                                  qColor(RGB(200, 50, 0)), this);
    picCancelar_->setGeometry(margen, tw(4050), tw(2550), tw(580));
    picAccion_ = new FlatButton(nombreAccion, QStringLiteral("cmd") + nombreAccion, accion, qColor(RGB(108, 171, 22)),
                                this);
    picAccion_->setGeometry(width() - margen - tw(2550), tw(4050), tw(2550), tw(580));
    new HoverReset({picCancelar_, picAccion_}, {this}, this);

    tmrInicio_ = new QTimer(this);
    tmrInicio_->setObjectName(QStringLiteral("tmrInicio"));
    tmrInicio_->setInterval(10);
    connect(tmrInicio_, &QTimer::timeout, this, [this] {
        // Stopping first makes this a single run even though the timer repeats by default.
        tmrInicio_->stop();
        move(x(), y() + tw(800));
        alPrimerTick();
    });
}

QString VentanaDeUbicacion::textoUbicacion() const { return caja_->text(); }

void VentanaDeUbicacion::setTextoUbicacion(const QString& texto) { caja_->setText(texto); }

void VentanaDeUbicacion::cierraVentana() { done(QDialog::Accepted); }

void VentanaDeUbicacion::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QWidget* owner = parentWidget()) {
        const QRect r = owner->frameGeometry();
        // Centred on the owner's frame, e.g. a 1000-wide owner at x 100 and a 440-wide window give
        // x 380; without an owner the toolkit's placement stays.
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
}

void VentanaDeUbicacion::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(qColor(RGB(0, 79, 142)));
    // The rectangle is shrunk by one pixel at right and bottom because a one-pixel outline drawn
    // on rect() would fall outside the widget there.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace vx::gui
