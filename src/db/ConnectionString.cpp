/*
 * Reads and writes the ADO-style connection strings. splitPairs cuts the text into upper-cased
 * keys and values, parse maps the recognised key aliases onto ConnectionString fields, and
 * ServerAddress::parse splits a host from its port. The builders quote any value that splitPairs
 * would otherwise cut short or trim, so strings built here read back unchanged.
 */
#include <QHash>

#include "db/Connection.h"

namespace vx::db {

namespace {

// Left out of the data source by serverDataSource.
constexpr int defaultServerPort = 5432;

// Splits "key=value;key=value;" into upper-cased keys and trimmed values.
QList<QPair<QString, QString>> splitPairs(const QString& s) {
    // Example: "Provider=sqloledb; Data Source = h,1433 ;" gives ("PROVIDER", "sqloledb") and
    // ("DATA SOURCE", "h,1433"). Repeated keys all appear in order.
    QList<QPair<QString, QString>> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = s.indexOf('=', i);
        const qsizetype semi = s.indexOf(';', i);
        // A segment that reaches ';' before any '=' is skipped; for example "x;A=1" yields only
        // ("A", "1"), and text with no '=' left ends the loop.
        if (eq < 0 || (semi >= 0 && semi < eq)) {  // a part without '=' carries nothing
            if (semi < 0) break;
            i = semi + 1;
            continue;
        }
        const QString key = s.mid(i, eq - i).trimmed().toUpper();
        i = eq + 1;
        while (i < n && s[i].isSpace()) ++i;
        QString value;
        // Either quote character opens a quoted value that is kept exactly, blanks included.
        // Anything after the closing quote up to the next ';' is discarded, and an unterminated
        // quote takes the rest of the string.
        if (i < n && (s[i] == '"' || s[i] == '\'')) {
            const QChar quote = s[i++];
            while (i < n) {
                if (s[i] == quote) {
                    if (i + 1 < n && s[i + 1] == quote) {  // doubled quote: one literal quote
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            const qsizetype next = s.indexOf(';', i);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = s.indexOf(';', i);
            value = s.mid(i, (next < 0 ? n : next) - i).trimmed();
            i = next < 0 ? n : next + 1;
        }
        // A pair with an empty key, such as "=v", is dropped.
        if (!key.isEmpty()) out.append({key, value});
    }
    return out;
}

Provider providerOf(const QString& name) {
    const QString p = name.trimmed().toLower();
    // Matched by prefix and case-insensitively, so any version suffix after these names still
    // selects the engine.
    if (p.startsWith("microsoft.jet.oledb") || p.startsWith("microsoft.ace.oledb"))
        return Provider::Jet;
    if (p.startsWith("sqloledb") || p.startsWith("sqlncli") || p.startsWith("msoledbsql"))
        return Provider::SqlServer;
    return Provider::None;
}

// A value that would end the pair early or lose its blanks travels quoted.
QString quoted(const QString& v) {
    // A leading single quote is quoted as well, because splitPairs would take it as an opening
    // quote. Examples: "a;b" becomes "\"a;b\"", and " x" becomes "\" x\"", keeping its blank.
    if (!v.contains(';') && !v.contains('"') && v == v.trimmed() &&
        !(v.startsWith('\'')))
        return v;
    QString q = v;
    // Only '"' needs doubling, since the value is wrapped in '"'.
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& s) {
    ConnectionString cs;
    // Several aliases feed each field; when a key repeats, the last value wins, and unknown keys
    // are ignored.
    for (const auto& [key, value] : splitPairs(s)) {
        if (key == "PROVIDER") cs.provider = providerOf(value);
        else if (key == "DATA SOURCE" || key == "SERVER" || key == "ADDRESS") cs.dataSource = value;
        else if (key == "FAILOVER PARTNER") cs.failoverPartner = value;
        else if (key == "INITIAL CATALOG" || key == "DATABASE") cs.initialCatalog = value;
        else if (key == "USER ID" || key == "UID") cs.userId = value;
        else if (key == "PASSWORD" || key == "PWD" || key == "JET OLEDB:DATABASE PASSWORD")
            cs.password = value;
    }
    return cs;
}

ServerAddress ServerAddress::parse(const QString& dataSource) {
    // Only the last comma splits: "db1,5433" gives host db1 and port 5433, "db1,abc" gives port 0,
    // and "db1" gives port 0.
    const qsizetype comma = dataSource.lastIndexOf(',');
    if (comma < 0) return {dataSource.trimmed(), 0};
    bool ok = false;
    const int p = dataSource.mid(comma + 1).trimmed().toInt(&ok);
    return {dataSource.left(comma).trimmed(), ok && p > 0 && p < 65536 ? p : 0};
}

QString ConnectionString::host() const { return ServerAddress::parse(dataSource).host; }

int ConnectionString::port() const { return ServerAddress::parse(dataSource).port; }

QList<ServerAddress> ConnectionString::servers() const {
    QList<ServerAddress> out{ServerAddress::parse(dataSource)};
    // A blank partner adds nothing, so the list always holds the data source's entry, even when
    // that entry is empty.
    if (!failoverPartner.trimmed().isEmpty()) out.append(ServerAddress::parse(failoverPartner));
    return out;
}

QString jetConnectionString(const QString& path, const QString& password) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + quoted(path) +
           ";Persist Security Info=False;JET OLEDB:DATABASE PASSWORD=" + quoted(password) + ";";
}

QString serverConnectionString(const QString& host, const QString& catalog,
                               const QString& password, const QString& failoverPartner) {
    // The partner is trimmed before quoting. The "; " separators leave blanks before keys, which
    // splitPairs trims away.
    const QString partner =
        failoverPartner.trimmed().isEmpty() ? QString() : "; Failover Partner=" + quoted(failoverPartner.trimmed());
    // The catalog name is written twice, as Initial Catalog and as User ID.
    return "Provider=sqloledb; Data Source=" + quoted(host) + partner + "; Initial Catalog=" +
           quoted(catalog) + "; User ID=" + quoted(catalog) + "; Password=" + quoted(password) +
           ";";
}

QString serverDataSource(const QString& host, int port) {
    // Example: ("h", 5432) gives "h", ("h", 0) gives "h", and ("h", 5433) gives "h,5433".
    if (port <= 0 || port == defaultServerPort) return host;
    return host + ',' + QString::number(port);
}

}  // namespace vx::db
