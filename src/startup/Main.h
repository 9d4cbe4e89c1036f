#pragma once
// The start-up procedure of the launcher and the steps it takes from elsewhere.
#include <QString>
#include <functional>

namespace vx {

// Steps of the start-up that live in parts this library does not reach: the window
// (the GUI library) and procedures of other subsystems that the program wires in.
// An unset step is skipped.
struct PasosDeInicio {
    // Shows FrmLogIn (creating it on first use); step 2 of Main.
    std::function<void()> muestraFrmLogIn;
    // ConfiguraElEntornoParaVeltranoApp; may end the program.
    std::function<void()> configuraElEntorno;
    // LeeIDParaREcordar: the remembered ID (also ticks or clears chkRecordarID).
    std::function<QString()> leeIDParaRecordar;
    // LeeUsuarioyContrasenaAnteriores: 1 when both remembered values exist.
    std::function<int(QString& sUsuarioAnterior, QString& sContrasenaAnterior)> leeUsuarioyContrasenaAnteriores;
};
PasosDeInicio& pasosDeInicio();

// The entry point; also run again by the database-location windows. Ends the program
// (vx::End) on a failure of its own steps.
void Main();

// bPrimeraVez, iIntentosSesion and the system title.
void InicializaVariablesDeCompatibilidadConOtrosProyectos();

// "Veltrano: Login - Versión  <major> - Compilación <revision> (Local|Cloud)".
QString TituloDelSistema(int iVersionPlataforma);

}  // namespace vx
