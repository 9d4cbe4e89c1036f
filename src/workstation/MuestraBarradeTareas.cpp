#include <QDir>

#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "startup/PlatformContext.h"
#include "ui/Dialogs.h"
#include "ui/Procedure.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {
namespace {

template <class F>
void ignoraFallas(F&& f) {
    try {
        f();
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
    }
}

void vaciaCarpeta(const QString& carpeta) {
    for (const QString& archivo : files::listFiles(carpeta))
        ignoraFallas([&] { files::deleteFile(carpeta + "/" + archivo); });
}

}  // namespace

void MuestraBarradeTareasDeWindows() {
    Procedure p("ProcesosComunes", "MuestraBarradeTareasDeWindows");
    p.run([&] {
        // The taskbar is never hidden on Linux: nothing to show again.
        p.step(100);
        const QString recursos = files::resolve(applicationFolder() + "/Recursos");
        if (!files::folderExists(recursos)) ignoraFallas([&] { files::createFolder(recursos); });
        else vaciaCarpeta(recursos);
        p.step(110);
        if (!files::folderExists(recursos)) {
            MsgBox("No se puede iniciar Veltrano porque la ubicación\r\n" + applicationFolder() +
                       "\r\n\r\nNO tiene permisos de escritura.",
                   64);
            End();
        }
        // The desktop folders of older Windows versions do not exist here.
        p.step(120);
        const QString app = applicationFolder();
        for (const QString& archivo : files::listFiles(app)) {
            if (archivo.endsWith(QLatin1String(".PDF"), Qt::CaseInsensitive))
                ignoraFallas([&] { files::deleteFile(app + "/" + archivo); });
        }
    });
}

}  // namespace vx
