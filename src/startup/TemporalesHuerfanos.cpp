#include "startup/TemporalesHuerfanos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>

#include "content/ActualizacionDelSistema.h"
#include "login/ConnLocalBD.h"
#include "maintenance/Publicidad.h"
#include "platform/AppPaths.h"
#include "platform/AtomicWrite.h"
#include "platform/Files.h"
#include "platform/SafeDir.h"
#include "workstation/RegistryStore.h"

namespace vx {

bool EsTemporalDelLanzador(const QString& nombre) {
    // The downloader's QTemporaryFile ("VXLXXXXXX.tmp") and the USB import's hidden
    // ".<database>.usb-<12 hex digits>".
    static const QRegularExpression descarga(QStringLiteral("^VXL[A-Za-z0-9]{6}\\.tmp$"));
    static const QRegularExpression importacion(QStringLiteral("^\\..+\\.usb-[0-9a-f]{12}$"));
    // The update engine and its signature as downloaded, before they were checked.
    static const QRegularExpression motor(
        QStringLiteral("^") + QRegularExpression::escape(QString::fromLatin1(kMotorDeActualizacion)) +
            QStringLiteral("(\\.sig)?\\.descarga$"),
        QRegularExpression::CaseInsensitiveOption);
    return atomic::isTemporaryName(nombre) || descarga.match(nombre).hasMatch() ||
           importacion.match(nombre).hasMatch() || motor.match(nombre).hasMatch();
}

int BorraTemporalesHuerfanos(const QStringList& carpetas, const QDateTime& ahora) {
    const qint64 limite = ahora.toSecsSinceEpoch() - qint64(kMinutosDeGraciaDeTemporales) * 60;
    QStringList vistas;
    int borrados = 0;
    for (const QString& carpeta : carpetas) {
        if (carpeta.isEmpty()) continue;
        const QString real = files::resolve(carpeta);
        if (vistas.contains(real)) continue;
        vistas << real;
        // Shared folders: looked at and cleaned through one handle, never through a link.
        files::SafeDir dir;
        QList<QByteArray> nombres;
        try {
            dir = files::SafeDir::open(real);
            nombres = dir.names();
        } catch (const Error&) {
            continue;
        }
        for (const QByteArray& nombre : nombres) {
            if (!EsTemporalDelLanzador(QFile::decodeName(nombre))) continue;
            struct stat st;
            // Never a link or a folder of that name, and nothing still being written.
            if (!dir.entryInfo(nombre, st) || !S_ISREG(st.st_mode)) continue;
            if (qMax(st.st_mtim.tv_sec, st.st_ctim.tv_sec) >= limite) continue;
            if (::unlinkat(dir.fd(), nombre.constData(), 0) == 0) ++borrados;
        }
    }
    return borrados;
}

QStringList CarpetasConTemporales(const QString& rutaBD) {
    const QString equipo = machineDataFolder();
    QStringList carpetas{applicationFolder(), equipo, equipo + QStringLiteral("/Base de datos"), userDataFolder(),
                         files::folderOf(RegistryStore::defaultFile())};
    // "cloud" stands for the server database; there is no folder of ours then.
    if (!rutaBD.isEmpty() && rutaBD.contains(QLatin1Char('/'))) {
        carpetas << CarpetaDeLaBD(rutaBD) << CarpetaDePublicidad(rutaBD);
    }
    return carpetas;
}

}  // namespace vx
