#include "core/ErrorLog.h"

#include "core/DateFormats.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <QLocale>

#include "core/ApplicationTitle.h"
#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/SafeDir.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace vx {
namespace {

// Failures of the network itself are expected on the workstations and would flood
// the log; they are left out on purpose.
bool isNetworkFailure(const QString& description) {
    const QString text = description.toUpper().trimmed();
    const QString generalError = QStringLiteral("Error general de red").toUpper().trimmed();
    const QString connectionError = QStringLiteral("Error en la conexión").toUpper().trimmed();
    return text.contains(generalError) || text.contains(connectionError);
}

// "" when the folder of the station database is absent: the log never creates it.
// The installation may come from a case-insensitive file system: names are resolved.
QString logFilePath() {
    const QString folder = files::resolve(machineDataFolder() + QStringLiteral("/Base de datos"));
    if (!files::folderExists(folder)) return QString();
    return files::resolve(folder + QStringLiteral("/LogVX.txt"));
}

bool internetAvailable() {
    const INetwork* network = services().network.get();
    if (!network) return false;
    const Settings& settings = Settings::instance();
    QString url;
    int timeoutMs = 0;
    try {
        url = settings.value(setting::WebCheckUrl);
        timeoutMs = settings.intValue(setting::NetworkCheckTimeoutMs);
    } catch (const Error&) {
        return false;  // no address to check against
    }
    return network->checkConnection(url, timeoutMs);
}

QString composeRecord(const QDateTime& moment, const QString& computer, const QString& user,
                      const QString& Modulo, const QString& Procedimiento, const QString& IDVeltranoApp,
                      const QString& IDUsuarioVeltranoApp, int NumeroDeLinea, int NumeroDelError,
                      const QString& DescripcionDelError, const QString& Observaciones, bool internet) {
    const QLocale locale;
    const QString when = fechaLarga(moment, locale) + QLatin1Char(' ') + horaLarga(moment, locale);
    const QString crlf = QStringLiteral("\r\n");
    QString r;
    r += QStringLiteral("Fecha y hora: ") + when + crlf;
    r += QStringLiteral("ID VX: ") + IDVeltranoApp + crlf;
    r += QStringLiteral("Usuario VX: ") + IDUsuarioVeltranoApp + crlf;
    r += QStringLiteral("Nombre del equipo: ") + computer + crlf;
    r += QStringLiteral("Usuario en sesión: ") + user + crlf;
    r += QStringLiteral("Panel: ") + applicationTitle() + crlf;
    r += QStringLiteral("Módulo: ") + Modulo + crlf;
    r += QStringLiteral("Procedimiento: ") + Procedimiento + crlf;
    r += QStringLiteral("Número de línea: ") + QString::number(NumeroDeLinea) + crlf;
    r += QStringLiteral("Número del error: ") + QString::number(NumeroDelError) + crlf;
    r += QStringLiteral("Descripción del error: ") + DescripcionDelError + crlf;
    r += QStringLiteral("Observaciones: ") + Observaciones + crlf;
    r += QStringLiteral("Conexión as internet: ") + (internet ? QStringLiteral("Sí") : QStringLiteral("No")) + crlf;
    r += crlf;
    return r;
}

void writeRecord(const QString& Modulo, const QString& Procedimiento, const QString& IDVeltranoApp,
                 const QString& IDUsuarioVeltranoApp, int NumeroDeLinea, int NumeroDelError,
                 const QString& DescripcionDelError, const QString& Observaciones) {
    if (isNetworkFailure(DescripcionDelError)) return;

    const QString path = logFilePath();
    if (path.isEmpty()) return;
    const Services& s = services();
    const QDateTime moment = s.clock ? s.clock->now() : QDateTime::currentDateTime();
    const QString computer = s.identity ? s.identity->computerName() : QString();
    const QString user = s.identity ? s.identity->userName() : QString();

    const bool internet = internetAvailable();
    const QByteArray bytes = (composeRecord(moment, computer, user, Modulo, Procedimiento, IDVeltranoApp,
                                            IDUsuarioVeltranoApp, NumeroDeLinea, NumeroDelError,
                                            DescripcionDelError, Observaciones, internet) +
                              QStringLiteral("\r\n"))
                                 .toUtf8();
    // The folder is shared by every member: the log is appended to only when it is a
    // regular file in that very folder, never through a link planted in its place.
    const files::SafeDir folder = files::SafeDir::open(files::folderOf(path));
    const QByteArray name = QFile::encodeName(files::nameOf(path));
    bool created = false;
    const files::UniqueFd file = folder.openAppend(name, &created);
    if (!file.valid()) return;
    // One write call when the disk allows: records of two users do not interleave.
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file.get(), data, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data += n;
        left -= n;
    }
    // A log this call made and could not fill would only hide the next record's cause.
    if (left == bytes.size() && created) ::unlinkat(folder.fd(), name.constData(), 0);
}

}  // namespace

void GrabaErrorEnLog(const QString& Modulo, const QString& Procedimiento, const QString& IDVeltranoApp,
                     const QString& IDUsuarioVeltranoApp, int NumeroDeLinea, int NumeroDelError,
                     const QString& DescripcionDelError, const QString& Observaciones) {
    // The log is the last resort of every failure path: nothing may escape from it.
    try {
        writeRecord(Modulo, Procedimiento, IDVeltranoApp, IDUsuarioVeltranoApp, NumeroDeLinea, NumeroDelError,
                    DescripcionDelError, Observaciones);
    } catch (...) {
    }
}

}  // namespace vx
