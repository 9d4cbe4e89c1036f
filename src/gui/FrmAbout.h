#pragma once
// "Cambio de servidor Veltrano": points the workstation at another platform database
// folder and runs the start-up again in this process.
#include "gui/VentanaDeUbicacion.h"

namespace vx::gui {

class FrmAbout : public VentanaDeUbicacion {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* owner);

    void cmdCambiarDeBase_Click();
    void cmdCancelar_Click();

    QString rutaInicial() const { return sRutaInicial_; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QLabel* Label4_ = nullptr;
    QString sRutaInicial_;
};

}  // namespace vx::gui
