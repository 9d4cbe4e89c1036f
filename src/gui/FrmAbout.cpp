/*
 * Builds the server-change dialog on top of the VentanaDeUbicacion base. The constructor relabels
 * the inherited caption and text box, fills the box with the folder of the current local database,
 * and adds an explanatory label under it. It then records the starting path, wires the base's
 * action and cancel buttons, and starts the base's tmrInicio_. Accepting passes the dialog and
 * that recorded path to CambiarDeServidor. Cancelling, either with the button or with a
 * double-click on the form, rejects the dialog.
 */
#include "gui/FrmAbout.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "gui/Apariencia.h"
#include "gui/FlatButton.h"
#include "login/ConnLocalBD.h"

namespace vx::gui {

FrmAbout::FrmAbout(QWidget* owner)
    : VentanaDeUbicacion(owner, QStringLiteral("LblLicencia"), 5880, QStringLiteral("Cambiar de Servidor"),
                         QStringLiteral("CambiarDeBase")) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("Cambio de servidor Veltrano"));
    // Each stage is numbered with p.step inside one Procedure run, so the stage that was running
    // is known if the load stops part way.
    Procedure p("FrmAbout", "Form_Load");
    p.run([&] {
        p.step(100);
        Label2_->setText(QStringLiteral("Equipo actualmente conectado a:"));
        Label2_->setGeometry(0, tw(600), width(), tw(600));
        caja_->move(caja_->x(), tw(1500));
        caja_->setAlignment(Qt::AlignCenter);
        // The box shows the folder of the local database path held in the shared context, not the
        // full path.
        caja_->setText(CarpetaDeLaBD(ctx().sRutaBDLocal));

        p.step(110);
        Label4_ = new QLabel(this);
        Label4_->setObjectName(QStringLiteral("Label4"));
        Label4_->setFont(fuente(8.5, false, true));
        Label4_->setWordWrap(true);
        Label4_->setAlignment(Qt::AlignCenter);
        colorDeTexto(Label4_, QColor(109, 125, 146));
        Label4_->setText(QStringLiteral(
            "Si lo deseas puedes escribir directamente la IP o ruta a la Base de datos a la cual deseas conectar el "
            "sistema antes de hacer clic en 'Cambiar de Servidor'"));
        Label4_->setGeometry(caja_->x(), tw(2250), caja_->width(), tw(1200));
        Label2_->show();
        Label4_->show();

        p.step(120);
        // Recorded after the box is filled, so it holds the folder as first shown, trimmed; later
        // edits to the box do not change it.
        sRutaInicial_ = caja_->text().trimmed();
        // Both lambdas capture this, and the connections end with the dialog, so a click can never
        // reach a destroyed form.
        connect(picAccion_, &FlatButton::clicked, this, [this] { cmdCambiarDeBase_Click(); });
        connect(picCancelar_, &FlatButton::clicked, this, [this] { cmdCancelar_Click(); });
        tmrInicio_->start();
    });
}

// The dialog itself and the path it opened with both go to CambiarDeServidor, so the first
// location is still available after the user has edited the box.
void FrmAbout::cmdCambiarDeBase_Click() { CambiarDeServidor(*this, sRutaInicial_); }

void FrmAbout::cmdCancelar_Click() { done(QDialog::Rejected); }

// A double-click anywhere on the dialog's own surface counts as Cancelar; the event is accepted
// and handled here.
void FrmAbout::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    cmdCancelar_Click();
}

}  // namespace vx::gui
