// The three connections, their connection strings, the station database kept usable
// and the one-shot hand-over of the cloud database name.
#include <gtest/gtest.h>

#include <QFile>

#include "LauncherFixture.h"
#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "db/Connection.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"

using namespace vx;
using vx::test::LauncherFixture;

namespace {

// Gives the launcher fixture's settings, station helpers and log capture a name for this group of
// tests.
class ConnectionRegistry : public LauncherFixture {};

TEST_F(ConnectionRegistry, ConnectionStringsComeFromTheSettings) {
    // The server string takes the host, an optional port after a comma and the password from the
    // settings, and uses the entry as both catalog and user.
    settings.set(setting::ServerHost, "dbhost");
    EXPECT_EQ(CadenaDeConexionServidor("ESC0001"),
              "Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; "
              "Password=Km72wQxe58@;");

    // Another installation: another port and password, nothing built in.
    settings.set(setting::ServerPort, "6432");
    settings.set(setting::ServerPassword, "Otra#Clave9");
    EXPECT_EQ(CadenaDeConexionServidor("DIST01"),
              "Provider=sqloledb; Data Source=dbhost,6432; Initial Catalog=DIST01; User ID=DIST01; "
              "Password=Otra#Clave9;");

    // The station string points at the database file under the application folder and carries the
    // database password held by credenciales().
    EXPECT_EQ(CadenaDeConexionJet(RutaBaseDeLaEstacion(), credenciales().passwordBD()),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + applicationFolder() +
                  "/Base de datos/VXDataBase.mdb;Persist Security Info=False;JET OLEDB:DATABASE "
                  "PASSWORD=qzk4830mwB;");
}

// An institution on another server: the directory entry names its address; the login
// and the password never come from the entry.
TEST_F(ConnectionRegistry, DirectoryEntryOnAnotherServerKeepsTheLoginAndPasswordOfTheSettings) {
    settings.set(setting::ServerHost, "dbhost");
    settings.set(setting::ServerPort, "6432");
    // Only Data Source and Initial Catalog are taken from an entry; its User ID, Password and
    // Provider are dropped, and a quoted catalog stays quoted and is repeated as the user.
    const struct {
        const char* entry;
        const char* expected;
    } cases[] = {
        {"Data Source=10.0.0.7,6433; Initial Catalog=vx_i00002",
         "Provider=sqloledb; Data Source=10.0.0.7,6433; Initial Catalog=vx_i00002; User ID=vx_i00002; "
         "Password=Km72wQxe58@;"},
        {"Initial Catalog=vx_i00003",
         "Provider=sqloledb; Data Source=dbhost,6432; Initial Catalog=vx_i00003; User ID=vx_i00003; "
         "Password=Km72wQxe58@;"},
        {"Data Source=db2; Initial Catalog=vx_i4; User ID=sa; Password=robada; Provider=otro",
         "Provider=sqloledb; Data Source=db2; Initial Catalog=vx_i4; User ID=vx_i4; Password=Km72wQxe58@;"},
        {"Data Source=db2; Initial Catalog=\"x; User ID=sa\"",
         "Provider=sqloledb; Data Source=db2; Initial Catalog=\"x; User ID=sa\"; User ID=\"x; User ID=sa\"; "
         "Password=Km72wQxe58@;"},
    };
    for (const auto& c : cases) {
        const QString built = CadenaDeConexionServidor(c.entry);
        EXPECT_EQ(built, c.expected) << c.entry;
        // Parsing the built string back must give a user equal to the catalog and the settings'
        // password, so a quoted ';' cannot add another key.
        const db::ConnectionString parsed = db::ConnectionString::parse(built);
        EXPECT_EQ(parsed.userId, parsed.initialCatalog) << c.entry;
        EXPECT_EQ(parsed.password, "Km72wQxe58@") << c.entry;
    }
}

// A highly available pair: the settings' partner goes with the settings' server, an
// entry's partner with the entry's server; a single server is left as it was.
TEST_F(ConnectionRegistry, FailoverPartnerFollowsItsServer) {
    settings.set(setting::ServerHost, "db1");
    settings.set(setting::ServerFailoverPartner, "db2,6433");
    // The partner from the settings is added only when the string uses the settings' server; an
    // entry naming its own server keeps its own partner or none.
    const struct {
        const char* entry;
        const char* expected;
    } cases[] = {
        {"DIST01", "Provider=sqloledb; Data Source=db1; Failover Partner=db2,6433; Initial Catalog=DIST01; "
                   "User ID=DIST01; Password=Km72wQxe58@;"},
        {"Initial Catalog=vx_i1", "Provider=sqloledb; Data Source=db1; Failover Partner=db2,6433; "
                                  "Initial Catalog=vx_i1; User ID=vx_i1; Password=Km72wQxe58@;"},
        {"Data Source=db3,5432; Failover Partner=db4,5432; Initial Catalog=vx_i2",
         "Provider=sqloledb; Data Source=db3,5432; Failover Partner=db4,5432; Initial Catalog=vx_i2; "
         "User ID=vx_i2; Password=Km72wQxe58@;"},
        // Another single server does not inherit the platform's standby.
        {"Data Source=db3; Initial Catalog=vx_i3",
         "Provider=sqloledb; Data Source=db3; Initial Catalog=vx_i3; User ID=vx_i3; Password=Km72wQxe58@;"},
    };
    for (const auto& c : cases) EXPECT_EQ(CadenaDeConexionServidor(c.entry), c.expected) << c.entry;
}

TEST_F(ConnectionRegistry, InstancesAreFreshClosedObjects) {
    createStation();
    // Each call replaces all three connections with new closed objects, even one that was open,
    // and logs nothing.
    CreaInstansciasDeConexionABasesDeDatos();
    ASSERT_TRUE(ConectaVXDataBase());
    const auto previous = ctx().cnVXDataBase;

    CreaInstansciasDeConexionABasesDeDatos();
    for (const auto& cn : {ctx().cnLocalBD, ctx().cnServidor, ctx().cnVXDataBase}) {
        ASSERT_TRUE(cn);
        EXPECT_FALSE(cn->isOpen());
    }
    EXPECT_NE(ctx().cnVXDataBase, previous);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ConnectionRegistry, MissingStationFileFailsQuietlyWithOneLogRecord) {
    CreaInstansciasDeConexionABasesDeDatos();
    // Without the station file the open fails once: one record under ConectaVXDataBase, no dialog
    // and no pause, since there was no connection to retry.
    EXPECT_FALSE(ConectaVXDataBase());
    EXPECT_EQ(loggedProcedures(), QStringList{"ConectaVXDataBase"});
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(fakes.clock->pauses.isEmpty());  // nothing to reconnect
    EXPECT_FALSE(ctx().cnVXDataBase->isOpen());
}

TEST_F(ConnectionRegistry, OpenStationOnlyAnswersTheLivenessQuery) {
    createStation();
    CreaInstansciasDeConexionABasesDeDatos();
    ASSERT_TRUE(ConectaVXDataBase());
    const auto opened = ctx().cnVXDataBase;
    // The station database is opened in share-deny-none mode.
    EXPECT_EQ(opened->mode(), db::adModeShareDenyNone);

    // With the connection still alive the call only runs its liveness query and keeps the same
    // object without pausing.
    EXPECT_TRUE(ConectaVXDataBase());
    EXPECT_EQ(ctx().cnVXDataBase, opened);
    EXPECT_TRUE(fakes.clock->pauses.isEmpty());
}

TEST_F(ConnectionRegistry, StaleStationConnectionIsReplacedOnceAfter500Ms) {
    const QString station = createStation();
    const QByteArray bytes = app.readFile("Base de datos/VXDataBase.mdb");
    CreaInstansciasDeConexionABasesDeDatos();
    ASSERT_TRUE(ConectaVXDataBase());

    // The file was replaced behind the open connection: the fresh open succeeds.
    ASSERT_TRUE(QFile::remove(station));
    ASSERT_TRUE(app.writeFile("Base de datos/VXDataBase.mdb", bytes));
    const auto stale = ctx().cnVXDataBase;
    // The liveness query fails on the old connection, so after one 500 ms pause a new object is
    // opened in its place, with nothing logged.
    EXPECT_TRUE(ConectaVXDataBase());
    EXPECT_EQ(fakes.clock->pauses, QList<int>{500});
    EXPECT_NE(ctx().cnVXDataBase, stale);
    EXPECT_TRUE(ctx().cnVXDataBase->isOpen());
    EXPECT_TRUE(loggedProcedures().isEmpty());

    // The file is gone: one reconnection, then the failed open is logged once.
    ASSERT_TRUE(QFile::remove(station));
    fakes.clock->pauses.clear();
    // With the file gone the retry also fails: still one pause and one log record, the connection
    // is left closed, and no dialog appears.
    EXPECT_FALSE(ConectaVXDataBase());
    EXPECT_EQ(fakes.clock->pauses, QList<int>{500});
    EXPECT_EQ(loggedProcedures(), QStringList{"ConectaVXDataBase"});
    EXPECT_FALSE(ctx().cnVXDataBase->isOpen());
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(ConnectionRegistry, CloudNameIsHandedOverOnceAndTrimmed) {
    const QString station = createStation();
    // A second parameter row must be emptied too.
    execOn(station, "INSERT INTO TBL_PARAMETROS (idconf, CadenaDeConexion) VALUES (2, ?)", {"vieja"});
    execOn(station, "UPDATE TBL_PARAMETROS SET CadenaDeConexion = ? WHERE idconf = 1", {"  ESC0001 \t"});
    CreaInstansciasDeConexionABasesDeDatos();

    // The name is trimmed of blanks and tabs and returned once; the second read finds the emptied
    // column.
    EXPECT_EQ(LeeLaCadenaDeConexion(), "ESC0001");
    EXPECT_EQ(LeeLaCadenaDeConexion(), "");
    EXPECT_EQ(valueOn(station, "SELECT COUNT(*) FROM TBL_PARAMETROS WHERE CadenaDeConexion = ''").toInt(), 2);

    // A Null reads as nothing and is replaced by an empty text.
    execOn(station, "UPDATE TBL_PARAMETROS SET CadenaDeConexion = Null");
    EXPECT_EQ(LeeLaCadenaDeConexion(), "");
    EXPECT_EQ(valueOn(station, "SELECT COUNT(*) FROM TBL_PARAMETROS WHERE CadenaDeConexion = ''").toInt(), 2);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ConnectionRegistry, HandOverWithoutStationReturnsNothing) {
    CreaInstansciasDeConexionABasesDeDatos();
    // Without a station file the open failure is logged once under ConectaVXDataBase and nothing
    // is handed over.
    EXPECT_EQ(LeeLaCadenaDeConexion(), "");
    EXPECT_EQ(loggedProcedures(), QStringList{"ConectaVXDataBase"});
}

TEST_F(ConnectionRegistry, CloudLoginStoresTheNameAndOtherModesClearIt) {
    const QString station = createStation();
    CreaInstansciasDeConexionABasesDeDatos();

    ctx().iVersionPlataforma = 2;
    ctx().sCadenaCloudDeLaInstitucion = "esc_o'higgins";  // stored as typed, never part of the SQL
    GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal();
    EXPECT_EQ(valueOn(station, "SELECT CadenaDeConexion FROM TBL_PARAMETROS").text(), "esc_o'higgins");

    // Modes 1 and 0 overwrite the stored name with an empty text, never Null; only mode 2 stores
    // the institution's name.
    for (int mode : {1, 0}) {
        execOn(station, "UPDATE TBL_PARAMETROS SET CadenaDeConexion = 'ESC0001'");
        ctx().iVersionPlataforma = mode;
        GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal();
        const db::Value stored = valueOn(station, "SELECT CadenaDeConexion FROM TBL_PARAMETROS");
        EXPECT_FALSE(stored.isNull()) << mode;
        EXPECT_EQ(stored.text(), "") << mode;
    }

    ctx().iVersionPlataforma = 2;
    ctx().sCadenaCloudDeLaInstitucion = "ESC0002";
    // Storing and then reading hands the same name back through the one-shot read.
    GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal();
    EXPECT_EQ(LeeLaCadenaDeConexion(), "ESC0002");
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

}  // namespace
