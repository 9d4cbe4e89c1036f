#include "maintenance/Publicidad.h"

#include "database/ConnLocalBD.h"
#include "maintenance/SincronizacionUSB.h"
#include "maintenance/UsbUnidades.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "ui/Procedure.h"

namespace vx {
namespace {

// Clean-up on the device: a write-protected memory only keeps its files.
template <class F>
void ignoraFallas(F&& f) {
    try {
        f();
    } catch (const Error&) {
    }
}

}  // namespace

QString CarpetaDePublicidad(const QString& rutaBD) {
    return QString(rutaBD).replace(QLatin1String(kArchivoBD), QStringLiteral("Publicidad"), Qt::CaseSensitive);
}

void CopiaArchivosDePublicidad(const QString& rutaBD) {
    Procedure p(QStringLiteral("FrmLogIn"), QStringLiteral("CopiaArchivosDePublicidad"));
    const QString origen = CarpetaDePublicidadUSB(estadoUSB().sUnidadUSB);
    const bool copiados = p.run([&] {
        p.step(100);
        if (!files::folderExists(origen)) return;
        p.step(110);
        const QString destino = CarpetaDePublicidad(rutaBD);
        if (!files::folderExists(destino)) files::createFolder(destino);
        p.step(120);
        for (const QString& nombre : files::listFiles(origen)) {
            doEvents();
            files::copyFile(origen + QLatin1Char('/') + nombre, destino + QLatin1Char('/') + nombre, true);
        }
    });
    if (!copiados || !files::folderExists(origen)) return;
    p.step(130);
    ignoraFallas([&] { files::deleteFile(origen + QStringLiteral("/*")); });
    ignoraFallas([&] { files::deleteFolder(origen); });
}

}  // namespace vx
