/*
 * Routes the login's calls to other subsystems through one process-wide EnlacesDelLogin that the
 * application fills in. Each enlace:: wrapper calls its installed function when present. Otherwise
 * it logs InvalidProcedureCall under that procedure's module and name and returns false or
 * nothing. ValUserPassWeb is the exception: it falls back to vx::ValUserPassWeb instead of
 * logging.
 */
#include "login/Enlaces.h"

#include "core/Procedure.h"
#include "login/ValidacionCloud.h"

namespace vx {
namespace {

// Logs that the procedure is missing from this build, in its own name.
void registraFaltante(const char* modulo, const char* procedimiento) {
    Procedure p(QString::fromLatin1(modulo), QString::fromLatin1(procedimiento));
    p.step(0);
    p.log(Error(err::InvalidProcedureCall,
                QStringLiteral("%1 no está disponible en esta instalación.").arg(QLatin1String(procedimiento))));
}

}  // namespace

EnlacesDelLogin& enlacesDelLogin() {
    // Built on first use and shared by every caller, so installing a function here affects all
    // later login calls.
    static EnlacesDelLogin e;
    return e;
}

// Assigning a default-constructed value empties every slot at once, so every call after it takes
// its fallback path.
void reiniciaEnlacesDelLogin() { enlacesDelLogin() = EnlacesDelLogin{}; }

namespace enlace {

bool MuestraFrmAutentificar() {
    if (const auto& f = enlacesDelLogin().muestraFrmAutentificar) return f();
    registraFaltante("FrmAutentificar", "Form_Load");
    return false;
}

void ProcesoDeActualizacionDeBaseDeDatos() {
    // A void function may return a void call; the log line runs only when the slot is empty.
    if (const auto& f = enlacesDelLogin().procesoDeActualizacionDeBaseDeDatos) return f();
    registraFaltante("GenCode", "ProcesoDeActualizacionDeBaseDeDatos");
}

bool SincronizarDesdeUSB() {
    if (const auto& f = enlacesDelLogin().sincronizarDesdeUSB) return f();
    registraFaltante("FrmLogIn", "SincronizarDesdeUSB");
    return false;
}

bool ValidaFechaDeUltimaSincronizacion() {
    if (const auto& f = enlacesDelLogin().validaFechaDeUltimaSincronizacion) return f();
    registraFaltante("FrmLogIn", "ValidaFechaDeUltimaSincronizacion");
    return false;
}

void ValUserPassWeb(const QString& id, const QString& usuario, const QString& contrasena) {
    if (const auto& f = enlacesDelLogin().valUserPassWeb) return f(id, usuario, contrasena);
    // Not logged as missing, since the real Cloud validation is linked into this build.
    vx::ValUserPassWeb(id, usuario, contrasena);
}

}  // namespace enlace
}  // namespace vx
