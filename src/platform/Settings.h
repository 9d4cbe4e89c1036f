#pragma once
// Installation settings. Every password, key, host and support contact lives here,
// never as a literal in the code. The installer writes the file (owner-only) with
// the documented values; VX_<KEY> environment variables override single values.
#include <QHash>
#include <QString>
#include <QStringList>

namespace vx {

namespace setting {
inline constexpr const char* JetPassword = "jet/password";
inline constexpr const char* JetSecondPassword = "jet/second_password";
inline constexpr const char* ServerPassword = "server/password";
inline constexpr const char* ServerHost = "server/host";
inline constexpr const char* ServerPort = "server/port";
inline constexpr const char* ServerFailoverPartner = "server/failover_partner";
inline constexpr const char* ServerTlsMode = "server/tls_mode";
inline constexpr const char* ServerCaFile = "server/ca_file";
inline constexpr const char* ServerAllowedHosts = "server/allowed_hosts";
inline constexpr const char* ServerChannelBinding = "server/channel_binding";
inline constexpr const char* WebCheckUrl = "web/check_url";
inline constexpr const char* WebDownloadUrl = "web/download_url";
inline constexpr const char* NetworkCheckTimeoutMs = "web/check_timeout_ms";
inline constexpr const char* DownloadDeadlineS = "web/download_deadline_s";
inline constexpr const char* SupportContact = "support/contact";
inline constexpr const char* UpdatePublicKey = "update/public_key";
inline constexpr const char* UpdateEngineMaxBytes = "update/engine_max_bytes";
inline constexpr const char* UpdateDeadlineS = "update/deadline_s";
inline constexpr const char* ComponentFolder = "workstation/component_folder";
inline constexpr const char* FontFolder = "workstation/font_folder";
inline constexpr const char* MachineIdFile = "workstation/machine_id_file";
inline constexpr const char* UsbMaxDatabaseMb = "usb/max_database_mb";
}  // namespace setting

struct SettingDef {
    const char* key;
    const char* fallback;  // nullptr: must come from the file or the environment
    bool secret;
    const char* meaning;
};

// The table of every setting the launcher reads.
const QList<SettingDef>& settingDefinitions();

class Settings {
public:
    // The process-wide instance, loaded on first use from settingsFile().
    static Settings& instance();

    // VX_SETTINGS_FILE, else "launcher.ini" in the machine data folder.
    static QString settingsFile();

    // Reloads from a file; a missing file leaves only fallbacks and overrides.
    void load(const QString& file);

    // Why the program must not run with this settings file, "" when it may: the file is
    // missing, unreadable, empty or not a settings file, lacks a value that has no
    // fallback and no environment override, or users other than its owner may change
    // it (it names the update key and the download address). Group write is accepted
    // only for the owner's private group (the group of the owner's name, without
    // other members).
    static QString fileProblem(const QString& file);

    // Environment override, then file, then fallback; throws vx::Error when none.
    QString value(const char* key) const;
    QString value(const char* key, const QString& fallback) const;
    int intValue(const char* key) const;

    // For tests and the installer.
    void set(const QString& key, const QString& value);
    void clear();

    static QString environmentName(const QString& key);  // "jet/password" -> "VX_JET_PASSWORD"

private:
    QHash<QString, QString> values_;
    QString file_;
    bool loaded_ = false;
};

// How the connection to the platform's database server is protected. Verified TLS is the
// rule: the server must prove, with a certificate of a trusted authority, that it is the
// host the settings name, before the login is sent. Only an explicit "disable" (a
// server on this machine, the tests) speaks in the clear.
struct ServerTls {
    bool verify = true;
    QString caFile;  // the trusted authorities (PEM); never empty when verify is true
    bool operator==(const ServerTls&) const = default;
};

// The system's bundle of trusted authorities, used when no CA file is named.
inline constexpr const char* SystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// Reads server/tls_mode and server/ca_file. False, with the reason in Spanish, when the
// mode is unknown or a CA file is named together with "disable".
bool serverTls(const Settings& settings, ServerTls* out, QString* problem);

}  // namespace vx
