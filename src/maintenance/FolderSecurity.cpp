/*
 * Drives an external folder-security utility. It builds its quoted parameter text, starts it
 * through the shell service and then polls for the marker file "LogVX.txt" it writes when done.
 * The marker path is built from userDataFolder, and ElArchivoHaSidoCreado checks whatever folder
 * it is given.
 */
#include "maintenance/FolderSecurity.h"

#include "core/Procedure.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Services.h"

namespace vx {

namespace {
const QString kMarcador = QStringLiteral("LogVX.txt");
}

QString RutaDeLaUtileriaDeSeguridad() {
    return files::resolve(applicationFolder() + QStringLiteral("/Utilerías/SecurityFolder.exe"));
}

QString RutaDelArchivoMarcador() { return userDataFolder() + '/' + kMarcador; }

QString ParametrosDeLaUtileria(const QString& accion, const QString& carpeta) {
    QString texto = '"' + accion + "\" \"" + carpeta + "\" \"" + RutaDelArchivoMarcador() + '"';
    // A folder written with doubled backslashes, "C:\\Datos", is passed as "C:\Datos".
    return texto.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

bool IniciaLaUtileriaDeSeguridad(const QString& accion, const QString& carpeta) {
    const auto& shell = services().shell;
    // Without a shell service nothing starts and false is returned.
    return shell && shell->execute(RutaDeLaUtileriaDeSeguridad(), ParametrosDeLaUtileria(accion, carpeta), QString());
}

bool ElArchivoHaSidoCreado(const QString& Carpeta, long Segundos, const QString& Modulo) {
    bool result = false;
    Procedure p(Modulo, QStringLiteral("ElArchivoHaSidoCreado"));
    p.run([&] {
        p.step(100);
        IClock& clock = *services().clock;
        const qint64 inicio = clock.tickCount();
        const QString archivo = Carpeta + '/' + kMarcador;
        // The first check comes after one second, giving the utility time to start.
        clock.pause(1000);
        for (;;) {
            p.step(110);
            clock.doEvents();
            if (files::exists(archivo)) {
                result = true;
                return;
            }
            p.step(120);
            // Whole seconds by integer division: with Segundos 5 the wait ends once 6000 ms have
            // passed. A zero or negative Segundos waits without limit.
            if (Segundos > 0 && (clock.tickCount() - inicio) / 1000 > Segundos) return;
            clock.pause(1000);
        }
    });
    return result;
}

}  // namespace vx
