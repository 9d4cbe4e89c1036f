/*
 * Keeps the table of known settings and their fallbacks, loads an INI file into a key-to-text map,
 * and answers each lookup from the environment variable first, then the file, then the table's
 * fallback, throwing when none has it. fileProblem gates a run: it checks the file type and who
 * may write it, explains a denied read, rejects empty or malformed content, requires every setting
 * that has no fallback, and finally validates the server policy on a separate Settings. serverTls
 * turns the mode and CA file into a ServerTls.
 */
#include "platform/Settings.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/ServerPolicy.h"

namespace vx {

// Built once on first call. A nullptr fallback marks a required setting, while "" is an allowed
// empty default. fileProblem reports missing required keys in this table's order.
const QList<SettingDef>& settingDefinitions() {
    static const QList<SettingDef> defs = {
        {setting::JetPassword, nullptr, true, "password of the Access-format database files"},
        {setting::JetSecondPassword, nullptr, true, "second password tried on a file that refuses the first"},
        {setting::ServerPassword, nullptr, true, "password shared by the logins of the platform's database server"},
        {setting::ServerHost, nullptr, false, "host name of the platform's database server"},
        {setting::ServerPort, "5432", false, "port of the platform's database server"},
        {setting::ServerFailoverPartner, "", false,
         "host[,port] of the standby that takes over from the database server (empty: none)"},
        {setting::ServerTlsMode, "verify-full", false,
         "TLS to the database server: verify-full (certificate and host name checked) or disable"},
        {setting::ServerCaFile, "", false,
         "PEM file of the authorities that sign the database server's certificate (empty: the system's)"},
        {setting::ServerAllowedHosts, "", false,
         "further database servers (names or addresses, separated by commas or blanks) that a database row "
         "may name; server/host is always allowed (empty: only server/host)"},
        {setting::ServerChannelBinding, "prefer", false,
         "SCRAM channel binding towards the database server: prefer (PgBouncer does not offer it) or "
         "require (a server reached directly)"},
        {setting::WebCheckUrl, nullptr, false, "secure address of the platform's web server (connection check)"},
        {setting::WebDownloadUrl, nullptr, false, "base address of the platform's web server for downloads"},
        {setting::NetworkCheckTimeoutMs, "5000", false, "time-out of the forced connection check"},
        {setting::DownloadDeadlineS, "1800", false, "longest time in seconds one download may take in all"},
        {setting::SupportContact, nullptr, false, "support contact shown in messages"},
        {setting::UpdatePublicKey, "", false, "Ed25519 public key (hex) that signs the update engine"},
        {setting::UpdateEngineMaxBytes, "268435456", false,
         "longest update engine accepted for download, in bytes (a longer body is refused)"},
        {setting::UpdateDeadlineS, "3600", false,
         "longest time in seconds all the download attempts of one update may take together"},
        {setting::ComponentFolder, "", false, "folder for shared components (empty: per-user library folder)"},
        {setting::FontFolder, "", false, "folder for fonts (empty: the user font folder)"},
        {setting::MachineIdFile, "", false,
         "file whose first line identifies this machine (empty: the system's machine id)"},
        {setting::UsbMaxDatabaseMb, "1024", false,
         "largest database in MB that the import from a USB device accepts"},
    };
    return defs;
}

// Loads the file at most once. A later load() replaces the values, and set() or clear() mark the
// instance as loaded.
Settings& Settings::instance() {
    static Settings s;
    if (!s.loaded_) s.load(settingsFile());
    return s;
}

QString Settings::settingsFile() {
    // An empty VX_SETTINGS_FILE counts as unset and falls through to the machine data folder.
    const QString env = qEnvironmentVariable("VX_SETTINGS_FILE");
    if (!env.isEmpty()) return env;
    return machineDataFolder() + "/launcher.ini";
}

void Settings::load(const QString& file) {
    // Old values are dropped first. A missing or empty path still records file_ and loaded_, so
    // value() then serves only overrides and fallbacks and names this path in its error.
    values_.clear();
    file_ = file;
    loaded_ = true;
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    QSettings ini(file, QSettings::IniFormat);
    // QSettings reports INI keys as "section/key", which matches the names in settingDefinitions.
    for (const QString& key : ini.allKeys()) values_.insert(key, ini.value(key).toString());
}

namespace {

QString systemReason(int errnum) { return QString::fromLocal8Bit(std::strerror(errnum)); }

// The file's group is the owner's own: the owner's primary group, named like the
// owner and with no other members (the private group a user gets on Debian).
bool isOwnersPrivateGroup(uid_t owner, gid_t group) {
    // Any lookup failure, including an entry larger than the fixed 16 KB buffer, returns false, so
    // the group-write bit is then refused.
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* pwFound = nullptr;
    if (::getpwuid_r(owner, &pw, buffer.data(), buffer.size(), &pwFound) != 0 || !pwFound) return false;
    if (pw.pw_gid != group) return false;
    const QByteArray ownerName(pw.pw_name);
    std::vector<char> groupBuffer(16384);
    struct group gr {};
    struct group* grFound = nullptr;
    if (::getgrgid_r(group, &gr, groupBuffer.data(), groupBuffer.size(), &grFound) != 0 || !grFound) return false;
    // For example, group "alice" owned by alice with members {} or {alice} passes. Members {alice,
    // bob} fails at the loop below.
    if (ownerName != QByteArray(gr.gr_name)) return false;
    for (char** member = gr.gr_mem; member && *member; ++member)
        if (ownerName != QByteArray(*member)) return false;
    return true;
}

}  // namespace

QString Settings::fileProblem(const QString& file) {
    const QByteArray native = QFile::encodeName(file);
    struct stat st;
    // An empty path is reported as ENOENT without consulting errno, which stat would not have set
    // meaningfully.
    if (file.isEmpty() || ::stat(native.constData(), &st) != 0) {
        const int e = file.isEmpty() ? ENOENT : errno;
        if (e == ENOENT) return QStringLiteral("no existe el archivo %1").arg(file);
        return QStringLiteral("%1: %2").arg(file, systemReason(e));
    }
    if (!S_ISREG(st.st_mode)) return QStringLiteral("%1 no es un archivo").arg(file);
    // World-write is refused outright. Group-write is tolerated only for the owner's private
    // group.
    if (st.st_mode & S_IWOTH) return QStringLiteral("cualquier usuario puede modificar el archivo %1").arg(file);
    if ((st.st_mode & S_IWGRP) && !isOwnersPrivateGroup(st.st_uid, st.st_gid))
        return QStringLiteral("otros usuarios del grupo del archivo pueden modificar %1").arg(file);

    // On a shared workstation the settings are readable by one group only: tell an
    // account outside it what to ask for.
    if (::access(native.constData(), R_OK) != 0 && errno == EACCES) {
        // Only EACCES gets the explanation. Other access errors fall through to the open below,
        // which reports them with Qt's message.
        std::vector<char> buffer(16384);
        struct group gr {};
        struct group* found = nullptr;
        const bool named = ::getgrgid_r(st.st_gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found;
        std::vector<char> pwBuffer(16384);
        passwd pw{};
        passwd* me = nullptr;
        const QString account = ::getpwuid_r(::getuid(), &pw, pwBuffer.data(), pwBuffer.size(), &me) == 0 && me
                                    ? QString::fromLocal8Bit(pw.pw_name)
                                    : QString::number(::getuid());
        // The group is named only when it resolves and has the read bit, since otherwise joining
        // it would not help.
        if (named && (st.st_mode & S_IRGRP))
            return QStringLiteral("tu cuenta (%1) no pertenece al grupo «%2», el único que puede leer %3. "
                                  "Pide al administrador del equipo que agregue tu cuenta a ese grupo y "
                                  "vuelve a iniciar tu sesión")
                .arg(account, QString::fromLocal8Bit(gr.gr_name), file);
        return QStringLiteral("tu cuenta (%1) no tiene permiso para leer %2").arg(account, file);
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("no se puede leer el archivo %1: %2").arg(file, f.errorString());
    const QByteArray content = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("no se puede leer el archivo %1: %2").arg(file, f.errorString());
    // Content of only whitespace counts as empty.
    if (content.trimmed().isEmpty()) return QStringLiteral("el archivo %1 está vacío").arg(file);

    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return QStringLiteral("el archivo %1 no tiene el formato de un archivo de ajustes").arg(file);
    for (const SettingDef& d : settingDefinitions()) {
        const QString key = QString::fromLatin1(d.key);
        // The environment check uses isNull, not isEmpty, so a variable set to an empty value
        // still satisfies a required key, for example VX_JET_PASSWORD= .
        if (!d.fallback && !ini.contains(key) && qgetenv(environmentName(key).toLatin1().constData()).isNull())
            return QStringLiteral("falta el ajuste '%1' en %2").arg(key, file);
    }
    // A separate instance keeps the process-wide settings untouched. Environment overrides still
    // apply through value().
    Settings read;
    read.load(file);
    ServerPolicy policy;
    QString policyProblem;
    // The policy's reason gets the file name appended in parentheses.
    if (!serverPolicy(read, &policy, &policyProblem)) return QStringLiteral("%1 (%2)").arg(policyProblem, file);
    return {};
}

bool serverTls(const Settings& settings, ServerTls* out, QString* problem) {
    // Trimming and lower-casing make " Disable " equal to "disable".
    const QString mode = settings.value(setting::ServerTlsMode).trimmed().toLower();
    const QString ca = settings.value(setting::ServerCaFile).trimmed();
    if (mode == QLatin1String("disable")) {
        // A named authority says the installation expects a verified server.
        if (!ca.isEmpty()) {
            *problem = QStringLiteral("el ajuste server/ca_file nombra una autoridad de certificación, "
                                      "pero server/tls_mode es 'disable'");
            return false;
        }
        *out = {false, {}};
        return true;
    }
    // An empty mode means verify-full. Without a named CA the system bundle is used, so caFile is
    // never empty when verify is true.
    if (mode == QLatin1String("verify-full") || mode.isEmpty()) {
        *out = {true, ca.isEmpty() ? QString::fromLatin1(SystemCaBundle) : ca};
        return true;
    }
    *problem = QStringLiteral("el ajuste server/tls_mode vale '%1'; los valores posibles son "
                              "'verify-full' y 'disable'").arg(mode);
    // Reached for any other mode, for example "require", whose lower-cased text is quoted back.
    return false;
}

// Upper-cases the key and turns both '/' and '.' into '_': "server/tls_mode" becomes
// "VX_SERVER_TLS_MODE".
QString Settings::environmentName(const QString& key) {
    QString name = key.toUpper();
    name.replace('/', '_').replace('.', '_');
    return "VX_" + name;
}

QString Settings::value(const char* key) const {
    const QString k = QString::fromLatin1(key);
    // isNull, not isEmpty: a variable set to "" overrides the file with an empty value.
    const QByteArray env = qgetenv(environmentName(k).toLatin1().constData());
    if (!env.isNull()) return QString::fromUtf8(env);
    auto it = values_.constFind(k);
    if (it != values_.constEnd()) return *it;
    for (const SettingDef& d : settingDefinitions())
        if (k == QLatin1String(d.key) && d.fallback) return QString::fromUtf8(d.fallback);
    // The error names the loaded file, or settingsFile() when nothing was loaded with a path.
    throw Error(err::InvalidProcedureCall,
                QStringLiteral("Falta el ajuste '%1' en %2").arg(k, file_.isEmpty() ? settingsFile() : file_));
}

QString Settings::value(const char* key, const QString& fallback) const {
    // Only vx::Error is swallowed, which is what the one-argument value throws for a missing key.
    try {
        return value(key);
    } catch (const Error&) {
        return fallback;
    }
}

int Settings::intValue(const char* key) const {
    bool ok = false;
    // Surrounding blanks are allowed, so " 5000" gives 5000. "5k" throws TypeMismatch. A missing
    // key still throws from value().
    const int v = value(key).trimmed().toInt(&ok);
    if (!ok) throw Error(err::TypeMismatch, QStringLiteral("El ajuste '%1' no es un número").arg(key));
    return v;
}

void Settings::set(const QString& key, const QString& value) {
    // Marks the settings loaded, so instance() will not later replace test or installer values
    // with the file.
    loaded_ = true;
    values_.insert(key, value);
}

void Settings::clear() {
    values_.clear();
    loaded_ = true;
}

}  // namespace vx
