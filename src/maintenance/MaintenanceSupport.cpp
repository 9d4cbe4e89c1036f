/*
 * Shared repair and upgrade helpers: ContrasenaJet picks the database password, the close
 * functions shut the two context connections, and ReiniciaElLanzador starts a new launcher and
 * ends the program.
 */
#include "maintenance/MaintenanceSupport.h"

#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace vx {

QString ContrasenaJet() {
    const QString enUso = credenciales().passwordBD();
    // An empty password from the credentials falls back to the installed JetPassword setting.
    return enUso.isEmpty() ? Settings::instance().value(setting::JetPassword, QString()) : enUso;
}

void CierraLasConexiones() {
    PlatformContext& c = ctx();
    for (auto* cn : {&c.cnVXDataBase, &c.cnLocalBD})
        if (*cn && (*cn)->isOpen()) SinImportarFallas([&] { (*cn)->close(); });
}

void CierraYLiberaLasConexiones() {
    CierraLasConexiones();
    ctx().cnVXDataBase.reset();
    ctx().cnLocalBD.reset();
}

void ReiniciaElLanzador() {
    SinImportarFallas([] {
        if (services().shell)
            services().shell->execute(files::resolve(applicationFolder() + QStringLiteral("/ORVXLogIn")), QString(),
                                      QString());
    });
    // End runs even when the shell is missing or the launcher fails to start.
    End();
}

}  // namespace vx
