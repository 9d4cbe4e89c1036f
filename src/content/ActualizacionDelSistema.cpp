#include "content/ActualizacionDelSistema.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <system_error>

#include "content/SignatureCheck.h"
#include "content/jrDownload.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "database/BaseDeLaPlataforma.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "platform/AppPaths.h"
#include "platform/AtomicWrite.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/ProgramEnd.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace vx {
namespace {


constexpr int kModoServidorEscolar = 1;
constexpr int kModoDescarga = 2;
constexpr int kIntentosDeDescarga = 6;
constexpr int kPausaEntreIntentosMs = 250;
constexpr int kPausaTrasLaCopiaMs = 250;
constexpr int kPausaAntesDeTerminarMs = 500;

// A refused engine is logged as access denied: the launcher will not run it.
constexpr int kErrorFirma = err::PermissionDenied;

QString rutaDeFirma(const QString& archivo) { return archivo + QStringLiteral(".sig"); }

// Clean-up: a file that cannot be deleted is left as it is.
void borraSinFallar(const QString& path) {
    try {
        if (files::exists(path)) files::deleteFile(files::resolve(path), true);
    } catch (const Error&) {
    }
}

// A valid signature is 64 bytes; one byte more is enough to tell a longer file apart.
QByteArray leeFirma(const QString& path) {
    QFile f(files::resolve(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(65);
}

bool firmaValida(const QString& archivo, const QString& firma) {
    return verifyDetachedSignature(files::resolve(archivo), leeFirma(firma),
                                   Settings::instance().value(setting::UpdatePublicKey, QString()));
}

Error firmaRechazada(const QString& archivo) {
    return Error(kErrorFirma,
                 QStringLiteral("La firma del Motor de actualización no es válida (%1)").arg(archivo));
}

// A copied or downloaded file, or one an installer left, need not carry the execute
// bit a program needs here; whoever may read the engine may run it.
void hazEjecutable(const QString& path) {
    const QString real = files::resolve(path);
    QFile::Permissions p = QFile::permissions(real);
    if (p & QFile::ReadOwner) p |= QFile::ExeOwner;
    if (p & QFile::ReadUser) p |= QFile::ExeUser;
    if (p & QFile::ReadGroup) p |= QFile::ExeGroup;
    if (p & QFile::ReadOther) p |= QFile::ExeOther;
    QFile::setPermissions(real, p);
}

bool descarga(const QString& url, const QString& fichero) {
    jrDownload d;
    d.setFichero(fichero);
    d.setURL(url);
    d.Descargar(1);
    return !d.HuboError();
}

// Local mode: the server's engine replaces the program folder's copy only when its
// signature verifies; a missing signature is no better than a wrong one. The signature
// goes along, for the check right before the engine starts.
void copiaElMotorDelServidor(Procedure& p, const QString& carpeta, const QString& motor) {
    p.step(200);
    if (carpeta.isEmpty() || !files::folderExists(carpeta)) return;
    const QString delServidor = carpeta + '/' + QString::fromLatin1(kMotorDeActualizacion);
    if (!files::exists(delServidor)) return;
    p.step(210);
    if (!firmaValida(delServidor, rutaDeFirma(delServidor))) throw firmaRechazada(delServidor);
    p.step(220);
    // The copies keep the group and mode of those they replace, for the other members.
    files::copyFile(files::resolve(rutaDeFirma(delServidor)), rutaDeFirma(motor), true,
                    atomic::sharingOf(files::resolve(rutaDeFirma(motor))));
    files::copyFile(files::resolve(delServidor), motor, true, atomic::sharingOf(files::resolve(motor)));
    pause(kPausaTrasLaCopiaMs);
}

// Puts a checked download in its place; a failure keeps what was there.
void renombra(const QString& desde, const QString& hacia) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(files::resolve(desde)).toStdString(),
                            QFile::encodeName(files::resolve(hacia)).toStdString(), ec);
    if (ec)
        throw Error(err::PathFileAccess,
                    QStringLiteral("No se pudo colocar el Motor de actualización descargado (%1)").arg(hacia));
}

QString mensajeSinDescarga() {
    return "Veltrano no pudo descargar el nuevo Motor de actualización y suspendió el proceso de "
           "actualización." +
           kParrafo +
           "Intenta ejecutar este proceso más tarde. Si continúas experimentado esta situación contacta "
           "al Centro de Atención Veltrano. (" +
           Settings::instance().value(setting::SupportContact, QString()) + ")";
}

}  // namespace

QString RutaDelMotorDeActualizacion() {
    return applicationFolder() + '/' + QString::fromLatin1(kMotorDeActualizacion);
}

QString URLDelMotorDeActualizacion() {
    QString base = Settings::instance().value(setting::WebDownloadUrl).trimmed();
    while (base.endsWith('/')) base.chop(1);
    // Plain http only when the setting spells it out.
    if (!base.contains(QStringLiteral("://"))) base.prepend(QStringLiteral("https://"));
    return base + "/instaladores" + QString::number(kVersionMayor) + "/Sistema/Estacion/" +
           QString::fromLatin1(kMotorDeActualizacion);
}

QString CarpetaDeActualizacionesDelServidor() {
    const QString carpeta = CarpetaDeLaBD(ctx().sRutaBDLocal);
    if (carpeta.isEmpty() || !QDir::isAbsolutePath(carpeta)) return {};
    return (carpeta.endsWith('/') ? carpeta : carpeta + '/') + QStringLiteral("Actualizaciones");
}

bool DownExe() {
    bool result = false;
    Procedure p("ProcesosComunes", "DownExe");
    // Both files arrive under names of their own and take the engine's names only once
    // checked: a download stopped halfway leaves nothing that could be started.
    const QString motor = RutaDelMotorDeActualizacion();
    const QString firma = rutaDeFirma(motor);
    const QString motorNuevo = motor + QStringLiteral(".descarga");
    const QString firmaNueva = firma + QStringLiteral(".descarga");
    p.run([&] {
        p.step(100);
        const QString url = URLDelMotorDeActualizacion();
        doEvents();
        // The small signature comes first: without it the engine is not worth fetching.
        p.step(110);
        const bool conFirma = descarga(url + QStringLiteral(".sig"), firmaNueva);
        p.step(120);
        const bool descargado = conFirma && descarga(url, motorNuevo);
        p.step(130);
        const bool valido = descargado && firmaValida(motorNuevo, firmaNueva);
        if (valido) {
            renombra(firmaNueva, firma);
            renombra(motorNuevo, motor);
        }
        doEvents();
        if (descargado && !valido) {
            p.step(140);
            throw firmaRechazada(url);
        }
        result = descargado;
    });
    borraSinFallar(motorNuevo);
    borraSinFallar(firmaNueva);
    return result;
}

void cmdActualizaElSistemaClick() {
    Procedure p("ProcesosComunes", "cmdActualizaElSistemaClick");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        if (MsgBox("Para actualizar el sistema es necesario cerrar esta aplicación" + kParrafo +
                       "¿Deseas continuar?", vbYesNo | vbInformation | vbDefaultButton2) != vbYes)
            return;

        p.step(110);
        if (ConectaVXDataBase()) LeePerfilDeLaInstitucionYVersionDeLaPlataforma();

        const QString motor = RutaDelMotorDeActualizacion();
        int modo = kModoServidorEscolar;
        QString carpeta;
        if (c.iVersionPlataforma != 2) {
            p.step(120);
            carpeta = CarpetaDeActualizacionesDelServidor();
            // An unreadable server folder is not reported by itself: an engine already in
            // the program folder is started instead.
            p.run([&] { copiaElMotorDelServidor(p, carpeta, motor); });
        } else {
            p.step(130);
            modo = kModoDescarga;
            for (int intento = 1;; ++intento) {
                p.step(140);
                borraSinFallar(motor);
                borraSinFallar(rutaDeFirma(motor));
                if (DownExe()) break;
                p.step(150);
                if (intento == kIntentosDeDescarga) {
                    MsgBox(mensajeSinDescarga(), vbInformation);
                    return;
                }
                doEvents();
                pause(kPausaEntreIntentosMs);
            }
        }

        p.step(160);
        // Whatever put an engine here (this update, an earlier one, a download cut short,
        // anyone with access to the folder), it starts only with a valid signature; one
        // without ends like a refused download: logged, removed, and reported as missing.
        if (files::exists(motor) && !firmaValida(motor, rutaDeFirma(motor))) {
            p.run([&] { throw firmaRechazada(motor); });
            p.step(165);
            borraSinFallar(motor);
            borraSinFallar(rutaDeFirma(motor));
        }
        if (!files::exists(motor)) {
            MsgBox("No es posible actualizar el sistema en este equipo porque no se encontró el Motor de "
                   "actualizaciones Veltrano.", vbInformation);
            return;
        }
        p.step(170);
        hazEjecutable(motor);
        const QString linea = QString::number(modo) + ';' + carpeta + ';' + c.sIdInstitucion + c.sTerminacionID;
        // Ending without a running engine would leave the user with neither program.
        if (!services().shell || !services().shell->execute(motor, linea, QString()))
            throw Error(err::PathFileAccess,
                        QStringLiteral("No se pudo iniciar el Motor de actualización (%1)").arg(motor));
        p.step(180);
        pause(kPausaAntesDeTerminarMs);
        End();
    });
}

}  // namespace vx
