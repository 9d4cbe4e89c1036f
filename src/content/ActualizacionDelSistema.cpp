#include "content/ActualizacionDelSistema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
constexpr qint64 kMotorMaximoPorDefecto = 268435456;
constexpr qint64 kPlazoDeLaActualizacionPorDefectoS = 3600;

// A refused engine is logged as access denied: the launcher will not run it.
constexpr int kErrorFirma = err::PermissionDenied;

QString rutaDeFirma(const QString& archivo) { return archivo + QStringLiteral(".sig"); }
QString rutaApartada(const QString& archivo) { return archivo + QStringLiteral(".rechazado"); }

qint64 ajusteNumerico(const char* clave, qint64 porDefecto) {
    bool ok = false;
    const qint64 v = Settings::instance().value(clave, QString::number(porDefecto)).trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : porDefecto;
}

// Clean-up: a file that cannot be deleted is left as it is.
void borraSinFallar(const QString& path) {
    try {
        if (files::exists(path)) files::deleteFile(files::resolve(path), true);
    } catch (const Error&) {
    }
}

// A .sig file, read without following a link and never beyond what a signature can be.
QByteArray leeFirma(const QString& path) {
    const int fd = ::open(QFile::encodeName(files::resolve(path)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    QByteArray bytes(int(kMaxSignatureBytes + 1), Qt::Uninitialized);
    qsizetype got = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got))) > 0;)
            got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

// Why a signed engine may not start although its signature is valid: it is older than
// what the directory offers, or does not say which it is.
QString motorAnterior(const EngineSignature& firma, const VersionOfrecida& ofrecida) {
    if (!ofrecida.conocida()) return {};
    if (!firma.bound)
        return QStringLiteral("la firma no indica la versión ni la compilación del Motor, y el directorio ofrece la "
                              "versión %1, compilación %2")
            .arg(ofrecida.version)
            .arg(ofrecida.compilacion);
    if (firma.version < ofrecida.version || firma.compilation < ofrecida.compilacion)
        return QStringLiteral("el Motor firmado es de la versión %1, compilación %2, anterior a la versión %3, "
                              "compilación %4 que ofrece el directorio")
            .arg(firma.version)
            .arg(firma.compilation)
            .arg(ofrecida.version)
            .arg(ofrecida.compilacion);
    return {};
}

// One engine file, opened once. Its checks and its start go through this descriptor, so
// the file checked is the file started, whatever the name points at meanwhile.
class MotorAbierto {
public:
    explicit MotorAbierto(const QString& ruta) {
        fd_ = ::open(QFile::encodeName(files::resolve(ruta)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) cierra();
        if (fd_ >= 0) modo_ = st.st_mode, dueno_ = st.st_uid;
    }
    ~MotorAbierto() { cierra(); }
    MotorAbierto(const MotorAbierto&) = delete;
    MotorAbierto& operator=(const MotorAbierto&) = delete;

    int fd() const { return fd_; }

    // Empty when the engine passes; otherwise which check failed. One that is to start
    // must also be out of everybody else's reach, so that nobody changes its content
    // between the check and the start.
    QString compruebaFirma(const QString& rutaFirma, const VersionOfrecida& ofrecida, bool paraIniciar) {
        if (fd_ < 0) return QStringLiteral("el Motor no es un archivo normal (un enlace, una carpeta u otro objeto)");
        if (paraIniciar && dueno_ != ::getuid() && dueno_ != 0)
            return QStringLiteral("el Motor pertenece a otro usuario del equipo");
        if (paraIniciar && (modo_ & (S_IWGRP | S_IWOTH))) {
            if (::fchmod(fd_, modo_ & ~mode_t(S_IWGRP | S_IWOTH)) != 0)
                return QStringLiteral("otros usuarios pueden modificar el Motor");
            modo_ &= ~mode_t(S_IWGRP | S_IWOTH);
        }
        const QByteArray firma = leeFirma(rutaFirma);
        if (firma.isEmpty()) return QStringLiteral("no hay firma (.sig) junto al Motor");
        EngineSignature datos;
        QString porque;
        if (!verifyEngineSignature(fd_, firma, Settings::instance().value(setting::UpdatePublicKey, QString()), &datos,
                                   &porque))
            return porque;
        return motorAnterior(datos, ofrecida);
    }

    // Whoever may read the engine may run it: a copied or downloaded file lacks the bit.
    void hazEjecutable() {
        mode_t m = modo_ & 07777;
        if (m & S_IRUSR) m |= S_IXUSR;
        if (m & S_IRGRP) m |= S_IXGRP;
        if (m & S_IROTH) m |= S_IXOTH;
        ::fchmod(fd_, m);
    }

private:
    int fd_ = -1;
    mode_t modo_ = 0;
    uid_t dueno_ = 0;
    void cierra() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
};

// Puts a file under another name in its folder; a failure keeps what was there.
void renombra(const QString& desde, const QString& hacia) {
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(files::resolve(desde)).toStdString(),
                            QFile::encodeName(hacia).toStdString(), ec);
    if (ec)
        throw Error(err::PathFileAccess,
                    QStringLiteral("No se pudo colocar el Motor de actualización (%1)").arg(hacia));
}

// A refused engine and its signature stay for the administrator under names nothing
// starts. Returns where the engine went.
QString apartaElMotor(const QString& motor, const QString& firma, const QString& nombre) {
    const QString aparte = rutaApartada(nombre);
    try {
        if (files::exists(firma)) renombra(firma, rutaApartada(rutaDeFirma(nombre)));
        renombra(motor, aparte);
    } catch (const Error&) {
        return QString();
    }
    return aparte;
}

Error firmaRechazada(const QString& archivo, const QString& porque, const QString& aparte = QString()) {
    return Error(kErrorFirma, QStringLiteral("El Motor de actualización no pasó la comprobación de su firma: %1 (%2)%3")
                                  .arg(porque, archivo,
                                       aparte.isEmpty() ? QString()
                                                        : QStringLiteral("; se guardó aparte en %1").arg(aparte)));
}

bool descarga(const QString& url, const QString& fichero, qint64 limite, qint64 plazoMs) {
    jrDownload d;
    d.setFichero(fichero);
    d.setURL(url);
    d.setLimiteDeBytes(limite);
    d.setPlazoMs(plazoMs);
    d.Descargar(1);
    return !d.HuboError();
}

// Local mode: the server's engine replaces the engines folder's copy only when its
// signature verifies; a missing signature is no better than a wrong one. The signature
// goes along, for the check right before the engine starts.
void copiaElMotorDelServidor(Procedure& p, const QString& carpeta, const QString& motor,
                             const VersionOfrecida& ofrecida) {
    p.step(200);
    if (carpeta.isEmpty() || !files::folderExists(carpeta)) return;
    const QString delServidor = carpeta + '/' + QString::fromLatin1(kMotorDeActualizacion);
    if (!files::exists(delServidor)) return;
    p.step(210);
    MotorAbierto abierto(delServidor);
    const QString porque = abierto.compruebaFirma(rutaDeFirma(delServidor), ofrecida, false);
    if (!porque.isEmpty()) throw firmaRechazada(delServidor, porque);
    p.step(220);
    // The copies keep the group and mode of those they replace, for the other members.
    files::copyFile(files::resolve(rutaDeFirma(delServidor)), rutaDeFirma(motor), true,
                    atomic::sharingOf(files::resolve(rutaDeFirma(motor))));
    files::copyFile(files::resolve(delServidor), motor, true, atomic::sharingOf(files::resolve(motor)));
    pause(kPausaTrasLaCopiaMs);
}

QString contactoDeSoporte() { return Settings::instance().value(setting::SupportContact, QString()); }

QString mensajeSinDescarga() {
    return "Veltrano no pudo descargar el nuevo Motor de actualización y suspendió el proceso de "
           "actualización." +
           kParrafo +
           "Intenta ejecutar este proceso más tarde. Si continúas experimentado esta situación contacta "
           "al Centro de Atención Veltrano. (" +
           contactoDeSoporte() + ")";
}

QString mensajeSinVerificar() {
    return "No es posible actualizar el sistema en este equipo porque no se pudo verificar que el Motor de "
           "actualizaciones Veltrano sea auténtico. No se inició; se guardó aparte para que lo revise el "
           "administrador del equipo." +
           kParrafo + "Si es necesario contacta al Centro de Atención Veltrano. (" + contactoDeSoporte() + ")";
}

}  // namespace

QString CarpetaDelMotorDeActualizacion() {
    const QString programa = applicationFolder();
    if (::access(QFile::encodeName(programa).constData(), W_OK) == 0) return programa;
    // An installed program folder belongs to root: each user keeps the engine among
    // their own state.
    return userDataFolder();
}

QString RutaDelMotorDeActualizacion() {
    return CarpetaDelMotorDeActualizacion() + '/' + QString::fromLatin1(kMotorDeActualizacion);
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

bool DownExe(const VersionOfrecida& ofrecida, qint64 plazoMs) {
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
        QElapsedTimer reloj;
        reloj.start();
        auto resta = [&] { return plazoMs > 0 ? qMax<qint64>(1, plazoMs - reloj.elapsed()) : 0; };
        doEvents();
        // The small signature comes first: without it the engine is not worth fetching.
        p.step(110);
        const bool conFirma = descarga(url + QStringLiteral(".sig"), firmaNueva, kMaxSignatureBytes, resta());
        p.step(120);
        const bool descargado =
            conFirma && descarga(url, motorNuevo, ajusteNumerico(setting::UpdateEngineMaxBytes, kMotorMaximoPorDefecto),
                                 resta());
        doEvents();
        if (!descargado) return;
        p.step(130);
        QString porque;
        {
            MotorAbierto abierto(motorNuevo);
            porque = abierto.compruebaFirma(firmaNueva, ofrecida, false);
        }
        if (porque.isEmpty()) {
            renombra(firmaNueva, firma);
            renombra(motorNuevo, motor);
            result = true;
            return;
        }
        p.step(140);
        throw firmaRechazada(url, porque, apartaElMotor(motorNuevo, firmaNueva, motor));
    });
    borraSinFallar(motorNuevo);
    borraSinFallar(firmaNueva);
    return result;
}

void cmdActualizaElSistemaClick(const VersionOfrecida& ofrecida) {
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
            // the engines folder is started instead.
            p.run([&] { copiaElMotorDelServidor(p, carpeta, motor, ofrecida); });
        } else {
            p.step(130);
            modo = kModoDescarga;
            // Each attempt is bounded by the download setting, all of them together by this.
            const qint64 plazoMs = ajusteNumerico(setting::UpdateDeadlineS, kPlazoDeLaActualizacionPorDefectoS) * 1000;
            QElapsedTimer reloj;
            reloj.start();
            for (int intento = 1;; ++intento) {
                p.step(140);
                borraSinFallar(motor);
                borraSinFallar(rutaDeFirma(motor));
                if (DownExe(ofrecida, plazoMs - reloj.elapsed())) break;
                p.step(150);
                if (intento == kIntentosDeDescarga || reloj.elapsed() >= plazoMs) {
                    MsgBox(mensajeSinDescarga(), vbInformation);
                    return;
                }
                doEvents();
                pause(kPausaEntreIntentosMs);
            }
        }

        p.step(160);
        if (!files::exists(motor)) {
            MsgBox("No es posible actualizar el sistema en este equipo porque no se encontró el Motor de "
                   "actualizaciones Veltrano.", vbInformation);
            return;
        }
        // Whatever put an engine here (this update, an earlier one, anyone with access to
        // the folder), it starts only when the file opened now passes every check.
        MotorAbierto abierto(motor);
        const QString porque = abierto.compruebaFirma(rutaDeFirma(motor), ofrecida, true);
        if (!porque.isEmpty()) {
            p.step(165);
            const QString aparte = apartaElMotor(motor, rutaDeFirma(motor), motor);
            p.run([&] { throw firmaRechazada(motor, porque, aparte); });
            MsgBox(mensajeSinVerificar(), vbInformation);
            return;
        }
        p.step(170);
        abierto.hazEjecutable();
        // The institution's 10-character ID: its 6 characters and the ending.
        const QString linea =
            QString::number(modo) + ';' + carpeta + ';' + c.sIdInstitucion.left(6) + c.sTerminacionID;
        // Ending without a running engine would leave the user with neither program.
        if (!services().shell || !services().shell->executeOpenFile(abierto.fd(), motor, linea))
            throw Error(err::PathFileAccess,
                        QStringLiteral("No se pudo iniciar el Motor de actualización (%1)").arg(motor));
        p.step(180);
        pause(kPausaAntesDeTerminarMs);
        End();
    });
}

}  // namespace vx
