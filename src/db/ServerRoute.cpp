/*
 * Checks a Data Source text before any connection is tried and returns its host and optional port.
 * The port is the decimal text after the first comma, and the host must pass isServerHostName and
 * the policy's allows(). Every refusal throws RouteRefused with the route in a bounded, escaped
 * form.
 */
#include "db/ServerRoute.h"

#include "db/DbError.h"

namespace vx::db {

namespace {

// The route as the error log may show it: bounded, control characters escaped.
QString shown(const QString& text) {
    // Keeps at most 120 characters and writes control characters as \xNN, a newline as \x0a, so
    // the route cannot break the error text.
    QString out;
    for (const QChar ch : text.left(120)) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    if (text.size() > 120) out += QStringLiteral("…");
    return out;
}

[[noreturn]] void refuse(const QString& dataSource, const QString& why) {
    fail(dberr::RouteRefused,
         "No se intentó la conexión con el servidor de bases de datos '" + shown(dataSource) + "': " + why +
             "; no se le envió el usuario ni la contraseña.",
         ErrorClass::Unreachable);
}

}  // namespace

ServerRoute allowedRoute(const QString& dataSource, const ServerPolicy& policy) {
    ServerRoute route;
    QString host = dataSource.trimmed();
    // An IPv6 address holds ':' but never ','; the port follows the only comma.
    const qsizetype comma = host.indexOf(',');
    if (comma >= 0) {
        const QString port = host.mid(comma + 1).trimmed();
        bool ok = !port.isEmpty();
        for (const QChar ch : port) ok = ok && ch >= '0' && ch <= '9';
        // Digits only, at most five, before toInt: "0080" gives 80, while "", "+80" and "5432,1"
        // (a second comma) yield 0 and "70000" is out of range, so all of those are refused.
        const int n = ok && port.size() <= 5 ? port.toInt() : 0;
        if (n < 1 || n > 65535) refuse(dataSource, QStringLiteral("el puerto no es un número de 1 a 65535"));
        route.port = n;
        host = host.left(comma).trimmed();
    }
    if (host.isEmpty()) refuse(dataSource, QStringLiteral("no nombra ningún servidor"));
    if (!isServerHostName(host))
        refuse(dataSource, QStringLiteral("no es un servidor TCP (nombre o dirección, y el puerto tras una coma)"));
    if (!policy.allows(host))
        refuse(dataSource, QStringLiteral("el servidor no está entre los que permiten los ajustes (server/host, "
                                          "server/allowed_hosts)"));
    route.host = host;
    return route;
}

// Tells route refusals apart from other errors by error number alone.
bool isRefusedRoute(const vx::Error& e) { return e.number() == dberr::RouteRefused; }

}  // namespace vx::db
