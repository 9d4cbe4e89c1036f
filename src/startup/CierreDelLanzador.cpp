#include "startup/CierreDelLanzador.h"

#include "core/PlatformContext.h"
#include "login/Sesion.h"
#include "platform/AppPaths.h"
#include "platform/SafeDir.h"
#include "platform/ProgramEnd.h"

namespace vx {
namespace {

// Working folders that others may have written: each is opened below the user's data
// folder without following a link, and only its own entries go (a link, never what it
// names).
void vaciaLaCarpeta(const QString& relativa) {
    ignora([&] { files::SafeDir::open(userDataFolder()).below(relativa).removeFiles(); });
}

}  // namespace

void CierraElLanzador() {
    if (ctx().iVersionPlataforma == 2) {
        ignora([] { CierraSesionCloudLogIn(); });
    } else {
        vaciaLaCarpeta(QStringLiteral("Recursos/Visor"));
        vaciaLaCarpeta(QStringLiteral("Recursos"));
    }
    End();
}

}  // namespace vx
