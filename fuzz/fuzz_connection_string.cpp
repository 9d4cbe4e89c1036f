// Connection strings come from settings files and from the connection registry. Any
// text must parse without harm, and a path, host, catalog or password must come back
// unchanged from the string built around it (a ';' or quote in a folder name included).
#include <cstdlib>

#include "FuzzInput.h"
#include "db/Connection.h"

using vx::db::ConnectionString;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QString> f = vx::fuzz::textFields(data, size, 3);

    const QString whole = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const ConnectionString any = ConnectionString::parse(whole);
    const int port = any.port();
    if (port < 0 || port > 65535) abort();
    (void)any.host();

    const ConnectionString jet = ConnectionString::parse(vx::db::jetConnectionString(f[0], f[1]));
    if (jet.provider != vx::db::Provider::Jet || jet.dataSource != f[0] || jet.password != f[1]) abort();

    const ConnectionString server =
        ConnectionString::parse(vx::db::serverConnectionString(f[0], f[1], f[2]));
    if (server.provider != vx::db::Provider::SqlServer || server.dataSource != f[0] ||
        server.initialCatalog != f[1] || server.userId != f[1] || server.password != f[2])
        abort();
    return 0;
}
