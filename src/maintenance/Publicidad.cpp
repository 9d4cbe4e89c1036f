#include "maintenance/Publicidad.h"

#include "core/Procedure.h"
#include "login/ConnLocalBD.h"
#include "maintenance/SincronizacionUSB.h"
#include "maintenance/UsbUnidades.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/SafeDir.h"

#include <QFile>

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
    const QString unidad = estadoUSB().sUnidadUSB;
    const QString origen = CarpetaDePublicidadUSB(unidad);
    // The device's folder below its root, walked without following a link and on the
    // device itself: a link on the stick never brings (nor removes) files from elsewhere.
    const QString relativa = origen.mid(unidad.size() + 1);
    auto delDispositivo = [&](const QString& carpeta) {
        return files::SafeDir::open(unidad).below(carpeta, true);
    };
    // A file that could not be copied keeps the device folder, so the next import
    // brings it again; links and special files are never copied and hold nothing back.
    bool completos = true;
    const bool copiados = p.run([&] {
        p.step(100);
        if (!files::folderExists(origen)) return;
        p.step(110);
        const QString destino = CarpetaDePublicidad(rutaBD);
        if (!files::folderExists(destino)) files::createFolder(destino);
        p.step(120);
        files::copyFolderFiles(
            delDispositivo(relativa), files::SafeDir::open(destino), [] { doEvents(); },
            [&](const QString&, const Error& motivo, bool datosSinCopiar) {
                p.log(motivo);
                if (datosSinCopiar) completos = false;
            });
    });
    if (!copiados || !completos || !files::folderExists(origen)) return;
    p.step(130);
    ignoraFallas([&] {
        delDispositivo(files::folderOf(relativa)).removeTree(QFile::encodeName(files::nameOf(relativa)));
    });
}

}  // namespace vx
