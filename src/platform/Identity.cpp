/*
 * LinuxIdentity reports the user, the host name, whether the process has administrator rights, and
 * a workstation tag, all read from the operating system. The tag is a digest of the first
 * non-empty machine id among a list of files, or of the host name when none is readable. The
 * default constructor takes that list from settings on every call; the other constructor fixes it.
 */
#include "platform/Identity.h"

#include "platform/Settings.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <vector>

namespace vx {
namespace {

bool isAdminGroup(gid_t gid) {
    const group* g = ::getgrgid(gid);
    if (!g || !g->gr_name) return false;
    const QByteArray name(g->gr_name);
    // Only these three group names count as administrator groups; a group with no entry or no name
    // does not.
    return name == "sudo" || name == "wheel" || name == "admin";
}

QByteArray readMachineId(const QStringList& files) {
    for (const QString& path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        // Only the first line, capped in length and trimmed, is read; an empty or unreadable file
        // moves on to the next one.
        const QByteArray id = f.readLine(256).trimmed();
        if (!id.isEmpty()) return id;
    }
    return {};
}

}  // namespace

LinuxIdentity::LinuxIdentity() : fromSettings_(true) {}

LinuxIdentity::LinuxIdentity(QStringList machineIdFiles) : machineIdFiles_(std::move(machineIdFiles)) {}

QStringList LinuxIdentity::machineIdFiles() const {
    if (!fromSettings_) return machineIdFiles_;
    // Read when asked, not when the services are made: the settings may not be loaded yet.
    const QString configured = Settings::instance().value(setting::MachineIdFile, QString());
    if (!configured.isEmpty()) return {configured};
    return {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
}

QString LinuxIdentity::userName() const {
    // Uses the account of the real user id; LOGNAME, then USER, is used only when that lookup
    // fails.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    for (const char* var : {"LOGNAME", "USER"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) return v;
    }
    return {};
}

QString LinuxIdentity::computerName() const { return QSysInfo::machineHostName(); }

QString LinuxIdentity::workstationTag() const {
    QByteArray id = readMachineId(machineIdFiles());
    // The prefix keeps a host-name fallback distinct from any machine id.
    if (id.isEmpty()) id = "host:" + computerName().toUtf8();
    // The label keeps the tag from matching any other digest of the same machine id.
    const QByteArray digest = QCryptographicHash::hash("Veltrano workstation tag\n" + id, QCryptographicHash::Sha256);
    // 8 digest bytes give 16 uppercase hexadecimal characters.
    return QString::fromLatin1(digest.left(8).toHex()).toUpper();
}

bool LinuxIdentity::isAdministrator() const {
    // Effective root, then the effective group, then the supplementary groups, which are counted
    // first and sized from that count.
    if (::geteuid() == 0) return true;
    if (isAdminGroup(::getegid())) return true;
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(n));
        const int got = ::getgroups(n, groups.data());
        for (int i = 0; i < got; ++i)
            if (isAdminGroup(groups[static_cast<size_t>(i)])) return true;
    }
    return false;
}

}  // namespace vx
