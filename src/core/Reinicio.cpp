/*
 * Restarts the launcher program found in the application folder and ends the running instance.
 */
#include "core/Reinicio.h"

#include "core/Procedure.h"
#include "platform/AppPaths.h"
#include "platform/Services.h"

namespace vx {

QString RutaDelLanzador() { return applicationFolder() + QStringLiteral("/ORVXLogIn"); }

void ReiniciaElLanzador(const QString& modulo, const QString& procedimiento) {
    Procedure p(modulo, procedimiento);
    p.run([&] {
        p.step(900);
        IShell* shell = services().shell.get();
        // A missing shell service is treated like a launch that failed: both throw, so run logs
        // the failure at step 900 and returns.
        if (!shell || !shell->execute(RutaDelLanzador(), QString(), QString()))
            throw Error(err::FileNotFound, QStringLiteral("No se pudo iniciar ") + RutaDelLanzador());
    });
    // This line is reached whether or not the launch worked, because run catches the error.
    End();
}

}  // namespace vx
