/*
 * Three lookups of this workstation's identity: the user name, the computer name and the machine's
 * tag. Each runs inside its own Procedure with one step marker. Each returns the empty string when
 * services() has no identity provider.
 */
#include "core/Procedure.h"
#include "platform/Services.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {

QString UsuarioActual() {
    QString result;
    Procedure p("ProcesosComunes", "UsuarioActual");
    p.run([&] {
        p.step(100);
        if (services().identity) result = services().identity->userName();
    });
    return result;
}

QString ObtenerNombreDeLaPC() {
    QString result;
    Procedure p("ProcesosComunes", "ObtenerNombreDeLaPC");
    p.run([&] {
        p.step(100);
        if (services().identity) result = services().identity->computerName();
    });
    return result;
}

QString EtiquetaDeEquipo() {
    QString result;
    Procedure p("ProcesosComunes", "EtiquetaDeEquipo");
    p.run([&] {
        p.step(100);
        if (services().identity) result = services().identity->workstationTag();
    });
    return result;
}

}  // namespace vx
