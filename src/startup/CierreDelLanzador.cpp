#include "startup/CierreDelLanzador.h"

#include "core/PlatformContext.h"
#include "login/Sesion.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/ProgramEnd.h"

namespace vx {
namespace {

void vaciaLaCarpeta(const QString& carpeta) {
    ignora([&] {
        if (files::folderExists(carpeta)) files::deleteFile(carpeta + QStringLiteral("/*"), true);
    });
}

}  // namespace

void CierraElLanzador() {
    if (ctx().iVersionPlataforma == 2) {
        ignora([] { CierraSesionCloudLogIn(); });
    } else {
        vaciaLaCarpeta(userDataFolder() + QStringLiteral("/Recursos/Visor"));
        vaciaLaCarpeta(userDataFolder() + QStringLiteral("/Recursos"));
    }
    End();
}

}  // namespace vx
