/*
 * Builds from the settings the set of servers the client may contact. TLS is read first, then the
 * program's own server host and the listed allowed hosts are turned into keys, then the channel
 * binding mode is checked against TLS. Any bad value stops with a message in problem and leaves
 * out unchanged.
 */
#include "platform/ServerPolicy.h"

#include <arpa/inet.h>

#include <QRegularExpression>

namespace vx {

namespace {

// Numeric IPv4 or IPv6 text, checked by inet_pton; the buffer is big enough for the 16 bytes of
// either form.
bool isAddress(const QString& host) {
    const QByteArray a = host.toLatin1();
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, a.constData(), buffer) == 1 || ::inet_pton(AF_INET6, a.constData(), buffer) == 1;
}

}  // namespace

// Trimmed, lower case and without a final dot, so " Srv.Example. " and "srv.example" give the same
// key.
QString serverHostKey(const QString& host) {
    QString k = host.trimmed().toLower();
    if (k.endsWith('.')) k.chop(1);
    return k;
}

bool isServerHostName(const QString& host) {
    // 253 characters is the length limit of a DNS name in text form.
    if (host.isEmpty() || host.size() > 253) return false;
    for (const QChar ch : host)
        if (ch.unicode() > 0x7e || ch.unicode() <= 0x20) return false;
    if (isAddress(host)) return true;
    // Letters, digits and '-' in labels of at most 63, '-' never at either end.
    static const QRegularExpression name(QStringLiteral(
        "^(?=.*[A-Za-z])[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"));
    return name.match(host).hasMatch();
}

bool ServerPolicy::allows(const QString& host) const { return allowedHosts.contains(serverHostKey(host)); }

bool serverPolicy(const Settings& settings, ServerPolicy* out, QString* problem) {
    ServerPolicy policy;
    // TLS is read first so that the channel binding check below can see policy.tls.verify.
    if (!serverTls(settings, &policy.tls, problem)) return false;

    const QString own = settings.value(setting::ServerHost, QString()).trimmed();
    if (!own.isEmpty()) policy.allowedHosts << serverHostKey(own);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QString listed = settings.value(setting::ServerAllowedHosts).trimmed();
    for (const QString& host : listed.split(separators, Qt::SkipEmptyParts)) {
        if (!isServerHostName(host)) {
            *problem = QStringLiteral("el ajuste server/allowed_hosts nombra '%1', que no es un nombre ni una "
                                      "dirección de servidor")
                           .arg(host);
            return false;
        }
        // A repeated host, including a repeat of the own host, is kept once.
        if (!policy.allowedHosts.contains(serverHostKey(host))) policy.allowedHosts << serverHostKey(host);
    }

    // An empty value and "prefer" both leave binding optional; any word other than these and
    // "require" is an error.
    const QString binding = settings.value(setting::ServerChannelBinding).trimmed().toLower();
    if (binding == QLatin1String("require")) {
        // Channel binding rides on TLS; without it every login would fail.
        if (!policy.tls.verify) {
            *problem = QStringLiteral("el ajuste server/channel_binding vale 'require', pero server/tls_mode es "
                                      "'disable'");
            return false;
        }
        policy.requireChannelBinding = true;
    } else if (binding != QLatin1String("prefer") && !binding.isEmpty()) {
        *problem = QStringLiteral("el ajuste server/channel_binding vale '%1'; los valores posibles son 'prefer' "
                                  "y 'require'")
                       .arg(binding);
        return false;
    }
    *out = policy;
    return true;
}

}  // namespace vx
