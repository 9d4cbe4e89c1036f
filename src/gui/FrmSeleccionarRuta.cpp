/*
 * Asks where the Veltrano database is before the launcher can go on. The base window supplies the
 * text box caja_, the action and cancel buttons and tmrInicio_; this class adds the instruction
 * text and wires them together. Enter in the box or the Examinar button passes the whole window to
 * ExaminarUbicacion. Escape, the cancel button, or closing with an empty box ends the program
 * through End().
 */
#include "gui/FrmSeleccionarRuta.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "gui/Apariencia.h"
#include "gui/FlatButton.h"
#include "platform/ProgramEnd.h"

namespace vx::gui {

FrmSeleccionarRuta::FrmSeleccionarRuta(QWidget* owner)
    : VentanaDeUbicacion(owner, QStringLiteral("txtRutaALaBaseDeDatos"), 6105, QStringLiteral("Examinar..."),
                         QStringLiteral("Examinar")) {
    setObjectName(QStringLiteral("FrmSeleccionarRuta"));
    // The load runs inside p.run in three tagged stages, 100, 110 and 120, in that order.
    Procedure p("FrmSeleccionarRuta", "Form_Load");
    p.run([&] {
        p.step(100);
        Label2_->setText(QStringLiteral("Para iniciar, conecta el sistema a \nuna Base de datos Veltrano"));
        Label2_->setGeometry(0, tw(330), width(), tw(780));

        p.step(110);
        lblSeleccionCarpeta_ = new QLabel(this);
        lblSeleccionCarpeta_->setObjectName(QStringLiteral("lblSeleccionCarpeta"));
        lblSeleccionCarpeta_->setFont(fuente(8.5));
        lblSeleccionCarpeta_->setWordWrap(true);
        colorDeTexto(lblSeleccionCarpeta_, QColor(69, 69, 69));
        lblSeleccionCarpeta_->setText(
            QStringLiteral("Veltrano debe conectarse a una Base de datos ubicada en esta PC o en tu red local.\n\n"
                           "Escribe la IP o la ruta de la carpeta en la que se encuentra la Base de datos Veltrano a "
                           "la cual debe conectarse y haz clic en Examinar...\n\n"
                           "Si quieres, puedes hacer clic en Examinar... para explorar la red y seleccionar la "
                           "carpeta."));
        // Lined up under caja_ and given its width, so caja_ must already exist when the base
        // constructor returns.
        lblSeleccionCarpeta_->setGeometry(caja_->x(), tw(1200), caja_->width(), tw(1980));
        lblSeleccionCarpeta_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

        p.step(120);
        caja_->show();
        // Without this filter, Enter and Escape typed in the box would never reach eventFilter
        // below.
        caja_->installEventFilter(this);
        setWindowTitle(ctx().sTituloFormulario);
        connect(picAccion_, &FlatButton::clicked, this, [this] { cmdExaminar_Click(); });
        connect(picCancelar_, &FlatButton::clicked, this, [this] { cmdCancelar_Click(); });
        tmrInicio_->start();
    });
}

void FrmSeleccionarRuta::cmdExaminar_Click() { ExaminarUbicacion(*this); }

void FrmSeleccionarRuta::cmdCancelar_Click() { End(); }

void FrmSeleccionarRuta::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        cmdCancelar_Click();
        return;
    }
    // Keys other than Escape keep the base window's handling.
    VentanaDeUbicacion::keyPressEvent(e);
}

bool FrmSeleccionarRuta::eventFilter(QObject* watched, QEvent* event) {
    // Returning true for Enter and Escape keeps the box from handling those keys too. All other
    // events, and events on other widgets, go to the base filter.
    if (watched == caja_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cmdExaminar_Click();
                return true;
            }
            if (key == Qt::Key_Escape) {
                cmdCancelar_Click();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // The trimmed text, selected from the start.
            caja_->setSelection(0, int(caja_->text().trimmed().size()));
        }
    }
    return VentanaDeUbicacion::eventFilter(watched, event);
}

void FrmSeleccionarRuta::closeEvent(QCloseEvent* e) {
    // The launcher cannot go on without a database.
    if (caja_->text().trimmed().isEmpty()) End();
    VentanaDeUbicacion::closeEvent(e);
}

}  // namespace vx::gui
