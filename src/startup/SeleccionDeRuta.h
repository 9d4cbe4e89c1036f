#pragma once
// Where the platform database of a Local installation lies: the test the login
// window runs at start-up, the folder browser and the two location windows' logic.
#include <QString>

namespace vx {

// A location is refused when it holds "{", "}", "RECYCLER" or "SYSTEM VOLUME
// INFORMATION" (exact letter case).
bool UbicacionValida(const QString& ubicacion);

// The system folder browser with Titulo, started at the desktop; only folders can be
// chosen. Empty when cancelled.
QString Buscar_Carpeta(const QString& Titulo);

// True when the station database holds a database folder. On the way it opens the
// platform database and writes the institution ID into the login window's ID box.
bool HayRutaALaBDLocal();

// The location box of FrmSeleccionarRuta and FrmAbout.
class IVentanaDeUbicacion {
public:
    virtual ~IVentanaDeUbicacion() = default;
    virtual QString textoUbicacion() const = 0;
    virtual void setTextoUbicacion(const QString& texto) = 0;
    virtual void cierraVentana() = 0;
};

// FrmSeleccionarRuta, Examinar: checks the folder and restarts the launcher on it.
void ExaminarUbicacion(IVentanaDeUbicacion& v);

// FrmAbout, Cambiar de Servidor: opens the database of the chosen folder and runs the
// start-up again in this process. sRutaInicial is the folder shown when the window
// opened: while the box still holds it, the folder browser is used.
void CambiarDeServidor(IVentanaDeUbicacion& v, const QString& sRutaInicial);

}  // namespace vx
