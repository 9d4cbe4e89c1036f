#pragma once
// Everything the launcher runs with is linked here and nowhere else: the Qt services,
// the window the start-up shows, and the links between the login and the profile,
// maintenance and workstation flows. main() and the tests of the whole start-up call it.
class QWidget;

namespace vx::gui {
class FrmLogIn;
}  // namespace vx::gui

namespace vx::app {

void ComponeElLanzador();

// The login window of the process, shown; on its creation "Entrar" and "Intentar
// reparar" are wired and InstalaLaVentanaDeLogin runs.
gui::FrmLogIn* MuestraFrmLogIn();

// Makes the window the login's and the repair's view, binds the login's USB links to
// its USB panel and shows the profile form over it. All of it is taken back when the
// window goes, so that no link outlives what it points into. Installing twice is once.
void InstalaLaVentanaDeLogin(gui::FrmLogIn* form);

// Makes the profile confirmation show FrmAutentificar modally over frmLogIn (none: centred).
void InstalaFrmAutentificar(QWidget* frmLogIn);

}  // namespace vx::app
