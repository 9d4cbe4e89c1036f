// Connection strings: the exact formats the system writes, and reading them back.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include "db/Connection.h"

using namespace vx::db;

// The builders must give these strings character for character, including the blank after each ';'
// in the server form and the closing ';'.
TEST(ConnectionString, BuildsTheExactFormats) {
    EXPECT_EQ(jetConnectionString("/opt/lanzador/Base de datos/VXDataBase.mdb", "pw1"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/lanzador/Base de "
              "datos/VXDataBase.mdb;Persist Security Info=False;JET OLEDB:DATABASE PASSWORD=pw1;");
    // The password comes from the settings in the program; the shape is what matters here.
    EXPECT_EQ(serverConnectionString("dbhost", "ESC0001", "Km72wQxe58@"),
              "Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; "
              "Password=Km72wQxe58@;");
    EXPECT_EQ(serverDataSource("dbhost", 5432), "dbhost");
    EXPECT_EQ(serverDataSource("dbhost", 0), "dbhost");
    EXPECT_EQ(serverDataSource("127.0.0.1", 54012), "127.0.0.1,54012");
}

TEST(ConnectionString, ParsesBothFormats) {
    // The password holds '@' and '=' yet comes back whole, so a key is split from its value only
    // at the first '='.
    const auto jet = ConnectionString::parse(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/escuela/VXDBMSLocal.vxx;Persist "
        "Security Info=False;JET OLEDB:DATABASE PASSWORD=a@b=c;");
    EXPECT_EQ(jet.provider, Provider::Jet);
    EXPECT_EQ(jet.dataSource, "/srv/escuela/VXDBMSLocal.vxx");
    EXPECT_EQ(jet.password, "a@b=c");

    const auto server = ConnectionString::parse(
        "Provider=sqloledb; Data Source=db.example,6543; Initial Catalog=ESC0001; User ID=ESC0001; "
        "Password=@Km72wQxe58;");
    EXPECT_EQ(server.provider, Provider::SqlServer);
    // host() and port() split Data Source at the comma: db.example and 6543.
    EXPECT_EQ(server.host(), "db.example");
    EXPECT_EQ(server.port(), 6543);
    EXPECT_EQ(server.initialCatalog, "ESC0001");
    EXPECT_EQ(server.userId, "ESC0001");
    EXPECT_EQ(server.password, "@Km72wQxe58");
}

TEST(ConnectionString, KeysIgnoreCaseAndBlanks) {
    // Keys match without regard to case. Blanks around keys and values are trimmed, but the inner
    // blank in "p w" is kept.
    const auto cs = ConnectionString::parse(
        "  provider = SQLOLEDB ;DATA SOURCE=  h  ;initial catalog=C;user id=U;PASSWORD= p w ;");
    EXPECT_EQ(cs.provider, Provider::SqlServer);
    EXPECT_EQ(cs.dataSource, "h");
    // A data source without a comma gives port 0.
    EXPECT_EQ(cs.port(), 0);
    EXPECT_EQ(cs.initialCatalog, "C");
    EXPECT_EQ(cs.userId, "U");
    EXPECT_EQ(cs.password, "p w");
    // A provider other than the two known ones, or an empty string, parses as Provider::None.
    EXPECT_EQ(ConnectionString::parse("Provider=Other.Thing;Data Source=x").provider, Provider::None);
    EXPECT_EQ(ConnectionString::parse("").provider, Provider::None);
}

TEST(ConnectionString, ValuesWithSeparatorsRoundTripQuoted) {
    // Each value holds a ';', quotes or edge blanks, and so does the path. The builders must quote
    // them so that parse gives back exactly what was put in.
    const QString tricky[] = {"a;b", "say \"hi\"", " padded ", "plain@1=2"};
    for (const QString& value : tricky) {
        const auto jet = ConnectionString::parse(jetConnectionString("/tmp/x;y.vxx", value));
        EXPECT_EQ(jet.dataSource, "/tmp/x;y.vxx");
        EXPECT_EQ(jet.password, value);
        const auto server = ConnectionString::parse(serverConnectionString("h", "C", value));
        EXPECT_EQ(server.password, value);
        EXPECT_EQ(server.initialCatalog, "C");
    }
}

// A highly available pair: the partner is tried after the data source; a string without
// one names a single server, as before.
TEST(ConnectionString, FailoverPartnerNamesTheSecondServer) {
    // The partner goes between Data Source and Initial Catalog.
    EXPECT_EQ(serverConnectionString("a,5433", "ESC0001", "pw", "b,5434"),
              "Provider=sqloledb; Data Source=a,5433; Failover Partner=b,5434; Initial Catalog=ESC0001; "
              "User ID=ESC0001; Password=pw;");
    // A blank partner is dropped, giving the same string as a call without one.
    EXPECT_EQ(serverConnectionString("a", "ESC0001", "pw", "  "), serverConnectionString("a", "ESC0001", "pw"));
    // servers() lists the data source first and the partner second, whatever their order in the
    // string. An empty partner adds nothing. A port of 99999 gives 0 while the host is kept.
    const struct {
        const char* string;
        QList<ServerAddress> servers;
    } cases[] = {
        {"Provider=sqloledb; Data Source=a,5432; Failover Partner=b,5432; Initial Catalog=C",
         {{"a", 5432}, {"b", 5432}}},
        {"Provider=sqloledb; failover partner = b ; Data Source=a; Initial Catalog=C", {{"a", 0}, {"b", 0}}},
        {"Provider=sqloledb; Data Source=a,6432; Failover Partner=; Initial Catalog=C", {{"a", 6432}}},
        {"Provider=sqloledb; Data Source=a; Failover Partner=b,99999", {{"a", 0}, {"b", 0}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectionString::parse(c.string).servers(), c.servers) << c.string;
}
