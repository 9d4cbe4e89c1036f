#pragma once
// The window that asks for the platform database folder when none is usable. It ends
// with a restart of the launcher on the chosen folder or with the end of the program.
#include "gui/VentanaDeUbicacion.h"

namespace vx::gui {

class FrmSeleccionarRuta : public VentanaDeUbicacion {
    Q_OBJECT
public:
    explicit FrmSeleccionarRuta(QWidget* owner);

    void cmdExaminar_Click();
    void cmdCancelar_Click();  // ends the program


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* lblSeleccionCarpeta_ = nullptr;
};

}  // namespace vx::gui
