#include "platform/Settings.h"

#include <QFileInfo>
#include <QSettings>

#include "platform/AppPaths.h"
#include "platform/Error.h"

namespace vx {

const QList<SettingDef>& settingDefinitions() {
    static const QList<SettingDef> defs = {
        {setting::JetPassword, nullptr, true, "password of the Access-format database files"},
        {setting::JetSecondPassword, nullptr, true, "second password tried on a file that refuses the first"},
        {setting::ServerPassword, nullptr, true, "password shared by the logins of the platform's database server"},
        {setting::ServerHost, nullptr, false, "host name of the platform's database server"},
        {setting::ServerPort, "5432", false, "port of the platform's database server"},
        {setting::WebCheckUrl, nullptr, false, "secure address of the platform's web server (connection check)"},
        {setting::WebDownloadUrl, nullptr, false, "base address of the platform's web server for downloads"},
        {setting::NetworkCheckTimeoutMs, "5000", false, "time-out of the forced connection check"},
        {setting::DownloadDeadlineS, "1800", false, "longest time in seconds one download may take in all"},
        {setting::SupportContact, nullptr, false, "support contact shown in messages"},
        {setting::UpdatePublicKey, "", false, "Ed25519 public key (hex) that signs the update engine"},
        {setting::ComponentFolder, "", false, "folder for shared components (empty: per-user library folder)"},
        {setting::FontFolder, "", false, "folder for fonts (empty: the user font folder)"},
        {setting::MachineIdFile, "", false,
         "file whose first line identifies this machine (empty: the system's machine id)"},
    };
    return defs;
}

Settings& Settings::instance() {
    static Settings s;
    if (!s.loaded_) s.load(settingsFile());
    return s;
}

QString Settings::settingsFile() {
    const QString env = qEnvironmentVariable("VX_SETTINGS_FILE");
    if (!env.isEmpty()) return env;
    return applicationFolder() + "/launcher.ini";
}

void Settings::load(const QString& file) {
    values_.clear();
    file_ = file;
    loaded_ = true;
    if (file.isEmpty() || !QFileInfo::exists(file)) return;
    QSettings ini(file, QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) values_.insert(key, ini.value(key).toString());
}

QString Settings::environmentName(const QString& key) {
    QString name = key.toUpper();
    name.replace('/', '_').replace('.', '_');
    return "VX_" + name;
}

QString Settings::value(const char* key) const {
    const QString k = QString::fromLatin1(key);
    const QByteArray env = qgetenv(environmentName(k).toLatin1().constData());
    if (!env.isNull()) return QString::fromUtf8(env);
    auto it = values_.constFind(k);
    if (it != values_.constEnd()) return *it;
    for (const SettingDef& d : settingDefinitions())
        if (k == QLatin1String(d.key) && d.fallback) return QString::fromUtf8(d.fallback);
    throw Error(err::InvalidProcedureCall,
                QStringLiteral("Falta el ajuste '%1' en %2").arg(k, file_.isEmpty() ? settingsFile() : file_));
}

QString Settings::value(const char* key, const QString& fallback) const {
    try {
        return value(key);
    } catch (const Error&) {
        return fallback;
    }
}

int Settings::intValue(const char* key) const {
    bool ok = false;
    const int v = value(key).trimmed().toInt(&ok);
    if (!ok) throw Error(err::TypeMismatch, QStringLiteral("El ajuste '%1' no es un número").arg(key));
    return v;
}

void Settings::set(const QString& key, const QString& value) {
    loaded_ = true;
    values_.insert(key, value);
}

void Settings::clear() {
    values_.clear();
    loaded_ = true;
}

}  // namespace vx
