// The demo installation: what it lays out, that its printed users can log in, that
// its stand-in panels record their command line, and that a second run keeps it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "AdminRun.h"
#include "InstallSettings.h"
#include "PgAdmin.h"
#include "PgServer.h"
#include "Platform.h"
#include "Station.h"
#include "db/Connection.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

// One account from the demo's printed summary: the login and password to try, and the user ID the
// login query must return for them.
struct Account {
    QString login, password, id;
};

// "  <login>  contraseña <password>  <id>  <role>" lines of the demo's summary.
QList<Account> accountsIn(const QString& out) {
    // The pattern is anchored at the start of a line (MultilineOption), so each summary line is
    // matched on its own. The ID must be one capital letter and five digits, so other indented
    // lines are skipped. Example: "  coord  contraseña abc  C00001  x" yields login coord,
    // password abc and ID C00001.
    static const QRegularExpression line(QStringLiteral("^  (\\S+)\\s+contraseña (\\S+)  ([A-Z]\\d{5})  "),
                                         QRegularExpression::MultilineOption);
    // Matches are kept in output order, and the first test's exact ID list relies on that order.
    QList<Account> found;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        found << Account{m.captured(1), m.captured(2), m.captured(3)};
    }
    return found;
}

// Runs the login's user look-up with bound values for the fixed institution I00001. It returns
// true only when a row comes back and its usu_ide equals the printed ID, so a right password on
// the wrong account still fails.
bool logsIn(db::Connection& c, const Account& a) {
    auto rs = c.execute("SELECT TOP 1 TBL_ALUMNOS.usu_ide FROM TBL_INSTITUCION INNER JOIN TBL_ALUMNOS ON "
                        "TBL_INSTITUCION.ins_ide = TBL_ALUMNOS.usu_ins_ide Where usu_usu=? AND usu_con=? AND ins_ide=? "
                        "ORDER BY usu_ide",
                        {a.login, a.password, "I00001"});
    // The eof check comes first, so no field is read from an empty result.
    return !rs.eof() && rs["usu_ide"].text() == a.id;
}

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        launcher = dir.filePath("ORVXLogIn-build");
        ASSERT_TRUE(writeText(launcher, "#!/bin/sh\nexit 0\n"));
        QFile::setPermissions(launcher, QFile::permissions(launcher) | QFileDevice::ExeOwner);
        // cleanPath gives a single spelling of the path. That matters where the folder the station
        // stores is compared as text with the demo path plus a suffix.
        demo = QDir::cleanPath(dir.filePath("demo"));
    }

    // Every run names the same demo folder and launcher, and any extra options are appended after
    // them.
    AdminRun runDemo(const QStringList& extra = {}) {
        return runAdmin(QStringList{"demo", "--dir", demo, "--launcher", launcher} + extra);
    }

    // Opens the demo's platform database with the default Jet password, so this works only for
    // demos made with default settings.
    void openPlatform(db::Connection& c) {
        vxadmin::openLocalPlatform(c, vxadmin::platformFile(demo),
                                   vxadmin::InstallSettings::defaults().value(setting::JetPassword));
    }

    // QTemporaryDir removes the folder, and everything the demo wrote into it, when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString launcher, demo;
};

TEST_F(Demo, LocalDemoIsCompleteAndItsPrintedUsersLogIn) {
    const AdminRun r = runDemo();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each path, relative to the demo folder, must be a regular file. The failure message names
    // the one that is missing.
    for (const char* file : {"ORVXLogIn", "launcher.ini", "Base de datos/VXDataBase.mdb", "VXDBMSLocal.vxx",
                                "VXDBMSLocal.mdb", "ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe",
                                "ORVXPanelMembresia.exe"})
        EXPECT_TRUE(QFileInfo(demo + "/" + file).isFile()) << file;
    EXPECT_TRUE(QFileInfo(demo + "/Utilerías/DLLs").isDir());
    EXPECT_TRUE(QFileInfo(demo + "/ORVXLogIn").isExecutable());
    // launcher.ini holds the Jet password (the cloud test reads it from there), and it must be
    // readable and writable by its owner only.
    EXPECT_EQ(modeOf(demo + "/launcher.ini"), 0600u);

    const QList<Account> accounts = accountsIn(r.out);
    // Exactly four accounts must be printed. The raw output is shown when the pattern finds a
    // different number.
    ASSERT_EQ(accounts.size(), 4) << r.out.toStdString();
    QStringList ids;
    db::Connection c;
    // One connection to the platform database serves all four look-ups.
    openPlatform(c);
    for (const Account& a : accounts) {
        ids << a.id;
        EXPECT_TRUE(logsIn(c, a)) << a.login.toStdString();
    }
    // The IDs must appear in exactly this printed order.
    EXPECT_EQ(ids, (QStringList{"C00001", "P00001", "E00001", "E00002"}));

    // The panels receive the session as one argument and append it to the log.
    for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe"})
        ASSERT_EQ(QProcess::execute(demo + "/" + panel, {"I0000100DM;E00001;/x/VXDBMSLocal.vxx;k;1;;1"}), 0);
    // The panels write to one log in the demo folder. After both runs it holds one line per
    // launch, in launch order: the panel's file name, a space, then the argument.
    QFile log(demo + "/panel-launches.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The comparison is exact, so a missing newline or an extra launch fails the test.
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              "ORVXPanelAlumno.exe I0000100DM;E00001;/x/VXDBMSLocal.vxx;k;1;;1\n"
              "ORVXPanelMaestro.exe I0000100DM;E00001;/x/VXDBMSLocal.vxx;k;1;;1\n");
}

TEST_F(Demo, ASecondRunKeepsTheDemoUnlessForced) {
    const AdminRun first = runDemo();
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QList<Account> before = accountsIn(first.out);
    // At least one account is needed, because before[0] is used below.
    ASSERT_FALSE(before.isEmpty());

    const AdminRun again = runDemo();
    // Without --force the second run exits with 1, and its error text points to the option.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("--force")) << again.err.toStdString();
    {
        // This connection lives only in the enclosing block, so it is gone before the forced run
        // rebuilds the demo.
        db::Connection c;
        openPlatform(c);
        // The refused run left the first demo's accounts working.
        EXPECT_TRUE(logsIn(c, before[0]));
    }

    // With --force the demo is made again and prints the same number of accounts.
    const AdminRun forced = runDemo({"--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    const QList<Account> after = accountsIn(forced.out);
    ASSERT_EQ(after.size(), before.size());
    db::Connection c;
    openPlatform(c);
    // Both checks use the same connection: the new first account logs in and the old one does not.
    EXPECT_TRUE(logsIn(c, after[0]));
    EXPECT_FALSE(logsIn(c, before[0])) << "the replaced demo starts with fresh passwords";
}

// Opens the station database with the default Jet password and reads sRutaAlServidorLocal from the
// first row of TBL_PARAMETROS. There is no eof check, so the parameters table is expected to hold
// a row.
QString storedFolder(const QString& demo) {
    db::Connection station;
    station.setConnectionString(db::jetConnectionString(
        vxadmin::stationFile(demo), vxadmin::InstallSettings::defaults().value(setting::JetPassword)));
    station.open();
    return station.execute("SELECT sRutaAlServidorLocal FROM TBL_PARAMETROS")["sRutaAlServidorLocal"].text();
}

// Where the platform database lands and what the station remembers of it.
TEST_F(Demo, LocalLayoutsPlaceThePlatformDatabaseAndTellTheStation) {
    struct Case {
        QStringList options;
        QString platformFolder;  // after the demo folder's path
        // Whether the station is expected to remember the folder. When false, the stored value
        // must be empty text.
        bool stored;
    };
    // There are three layouts. The defaults put the platform in the demo folder. --db-folder puts
    // it in a subfolder. sin-ruta puts it in a sibling folder whose name extends the demo path,
    // and stores nothing. For example, ".../demo" gives ".../demo-servidor/Servidor Veltrano".
    const QList<Case> cases{{{}, "", true},
                            {{"--db-folder", "@/Servidor"}, "/Servidor", true},
                            {{"--mode", "sin-ruta"}, "-servidor/Servidor Veltrano", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // Each case starts with no demo folder, since a second run without --force would be
        // refused.
        QDir(demo).removeRecursively();
        QStringList options = c.options;
        // "@" stands for the demo folder, which is known only at run time. For example,
        // "@/Servidor" becomes "<tmp>/demo/Servidor".
        options.replaceInStrings("@", demo);
        const AdminRun r = runDemo(options);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString folder = demo + c.platformFolder;
        EXPECT_TRUE(QFileInfo(vxadmin::platformFile(folder)).isFile());
        // The companion file must sit next to the platform database in the same expected folder.
        EXPECT_TRUE(QFileInfo(vxadmin::companionFile(folder)).isFile());
        EXPECT_EQ(storedFolder(demo), c.stored ? folder : QString());
        const QList<Account> accounts = accountsIn(r.out);
        ASSERT_FALSE(accounts.isEmpty());
        db::Connection platform;
        // The database is opened where this case expects it, not through openPlatform, which looks
        // only in the demo folder.
        vxadmin::openLocalPlatform(platform, vxadmin::platformFile(folder),
                                   vxadmin::InstallSettings::defaults().value(setting::JetPassword));
        EXPECT_TRUE(logsIn(platform, accounts[0]));
    }
}

TEST_F(Demo, WithoutALauncherNothingIsCreated) {
    // The launcher path names a file that does not exist in the temporary folder.
    const AdminRun r = runAdmin({"demo", "--dir", demo, "--launcher", dir.filePath("no-existe")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no existe el programa")) << r.err.toStdString();
    // The check happens before anything is written: the demo folder is not even created.
    EXPECT_FALSE(QFileInfo::exists(demo));
}

TEST_F(Demo, CloudDemoProvisionsTheServerAndPointsTheStationAtIt) {
    VX_REQUIRE_PG();
    // The process ID plus a random number below 1000000 gives distinct server database names
    // across repeated or parallel runs, e.g. "vxd_4321_57".
    const QString prefix = QStringLiteral("vxd_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000000));
    // The destructor drops both databases the run creates. Because it belongs to a local, it also
    // runs when an ASSERT below ends the test early.
    struct Cleanup {
        QString prefix;
        ~Cleanup() {
            vxadmin::PgAdmin admin(vxadmin::PgAdminOptions::fromEnvironment());
            admin.dropLoginDatabase(prefix + "_i00001");
            admin.dropLoginDatabase(prefix + "_distribuidor");
        }
    } cleanup{prefix};

    const AdminRun r = runDemo({"--mode", "cloud", "--server-prefix", prefix});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("ID de la institución: I0000100DM")) << r.out.toStdString();
    // Cloud mode makes no local platform database file.
    EXPECT_FALSE(QFileInfo::exists(demo + "/VXDBMSLocal.vxx"));

    const auto settings = vxadmin::InstallSettings::fromFile(demo + "/launcher.ini");
    // The settings must point at the same host and port that the test server uses.
    EXPECT_EQ(settings.value(setting::ServerHost), PgServer::host());
    EXPECT_EQ(settings.value(setting::ServerPort), QString::number(PgServer::port()));

    db::Connection station;
    station.setConnectionString(
        db::jetConnectionString(vxadmin::stationFile(demo), settings.value(setting::JetPassword)));
    station.open();
    // In cloud mode the station records platform version 2, whereas a Local installation reads as
    // version 1.
    EXPECT_EQ(station.execute("SELECT VersionPlataforma FROM TBL_PARAMETROS")["VersionPlataforma"].text(), "2");
    // The distributor row for the ending 00DM must name the distributor database made under this
    // run's prefix.
    EXPECT_EQ(station.execute("SELECT BaseDistribuidor FROM TBL_Distribuidores WHERE TerminacionDeID = '00DM'")
                  ["BaseDistribuidor"]
                      .text(),
              prefix + "_distribuidor");

    db::Connection cloud;
    // Connects with the server password saved in launcher.ini, so a wrong saved password fails
    // here.
    cloud.setConnectionString(db::serverConnectionString(db::serverDataSource(PgServer::host(), PgServer::port()),
                                                         prefix + "_i00001", settings.value(setting::ServerPassword)));
    cloud.open();
    const QList<Account> accounts = accountsIn(r.out);
    ASSERT_EQ(accounts.size(), 4);
    // All four printed users log in on the server database with the same query used for Local.
    for (const Account& a : accounts) EXPECT_TRUE(logsIn(cloud, a)) << a.login.toStdString();

    const AdminRun again = runDemo({"--mode", "cloud", "--server-prefix", prefix});
    // A second cloud run with the same prefix is refused as well.
    EXPECT_EQ(again.exitCode, 1);
}

}  // namespace
}  // namespace vx::test
