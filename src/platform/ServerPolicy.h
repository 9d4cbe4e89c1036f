#pragma once
// Which database servers may receive a login, and how it travels. A member of the
// workstation's group can change the station database and the rows that name servers,
// so a server name counts only when the settings (owner-written) allow it.
#include <QString>
#include <QStringList>

#include "platform/Settings.h"

namespace vx {

struct ServerPolicy {
    ServerTls tls;
    QStringList allowedHosts;  // normalized (serverHostKey); server/host first
    bool requireChannelBinding = false;
    bool operator==(const ServerPolicy&) const = default;

    bool allows(const QString& host) const;
};

// Reads server/tls_mode, server/ca_file, server/host, server/allowed_hosts and
// server/channel_binding. False, with the reason in Spanish, when one is malformed.
bool serverPolicy(const Settings& settings, ServerPolicy* out, QString* problem);

// A host as a TCP server is named: a DNS name or an IPv4 or IPv6 address. Not a path
// (a Unix-socket folder), not a list, no blanks or other characters.
bool isServerHostName(const QString& host);

// The form in which hosts are compared: lower case, without a final dot.
QString serverHostKey(const QString& host);

}  // namespace vx
