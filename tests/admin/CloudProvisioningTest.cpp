// Distributor and institution databases made by vx-admin on the private PostgreSQL
// cluster, reached the way the launcher reaches them in Cloud mode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "AdminRun.h"
#include "FakeServices.h"
#include "InstallSettings.h"
#include "PgAdmin.h"
#include "PgServer.h"
#include "Server.h"
#include "AdminError.h"
#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "db/Connection.h"
#include "login/ServerConnections.h"
#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace vx::test {

// What the directory row says of where an institution is: the name alone on the
// directory's own server, its server's (or its pooler's) address otherwise.
TEST(CloudRouting, DirectoryEntryNamesTheInstitutionsServerWhenItIsAnotherOne) {
    const vxadmin::PgAdminOptions server{QStringLiteral("10.0.0.5"), 5433, QStringLiteral("postgres"), QString()};
    // partner defaults to empty, so only the last two cases set a failover partner.
    const struct {
        const char* directoryHost;
        int directoryPort;
        const char* route;
        const char* expected;
        const char* partner = "";
    } cases[] = {
        {"", 0, "", "vx_i00002"},
        {"10.0.0.1", 5432, "", "Data Source=10.0.0.5,5433; Initial Catalog=vx_i00002"},
        {"10.0.0.1", 5432, "10.0.0.5,6432", "Data Source=10.0.0.5,6432; Initial Catalog=vx_i00002"},
        {"", 0, "pooler.example", "Data Source=pooler.example; Initial Catalog=vx_i00002"},
        {"", 0, "10.0.0.5,6432", "Data Source=10.0.0.5,6432; Failover Partner=10.0.0.6,6432; Initial Catalog=vx_i00002",
         "10.0.0.6,6432"},
        {"", 0, "", "Data Source=10.0.0.5,5433; Failover Partner=10.0.0.6; Initial Catalog=vx_i00002", "10.0.0.6"},
    };
    for (const auto& c : cases) {
        vxadmin::CloudInstitutionSpec plan;
        plan.database = QStringLiteral("vx_i00002");
        plan.directoryHost = c.directoryHost;
        plan.directoryPort = c.directoryPort;
        plan.route = c.route;
        plan.routePartner = c.partner;
        // The route is streamed so a failure names its case.
        EXPECT_EQ(vxadmin::directoryEntry(plan, server), c.expected) << c.route;
    }
    // An address that would add keys of its own to the launcher's connection string.
    for (const auto& [route, partner] : {std::pair{"db; User ID=sa", ""}, std::pair{"db", "db2; User ID=sa"}}) {
        vxadmin::CloudInstitutionSpec plan;
        plan.database = QStringLiteral("vx_i00002");
        plan.route = QString::fromLatin1(route);
        plan.routePartner = QString::fromLatin1(partner);
        // Each address carries a semicolon and a key, so directoryEntry must throw rather than
        // build a string with an extra User ID; the first pair puts it in the route, the second in
        // the partner.
        EXPECT_THROW(vxadmin::directoryEntry(plan, server), vxadmin::AdminError) << partner;
    }
}
namespace {

// Fixture for tests against a live PostgreSQL server: it picks fresh distributor and institution
// database names, writes two user CSV files into a temporary folder, and drops the databases on
// teardown.
class CloudProvisioning : public ::testing::Test {
protected:
    void SetUp() override {
        VX_REQUIRE_PG();
        // A process id and a random number below 1000000 keep names apart when several runs share
        // one cluster, giving for example vxa_4211_38017_dist.
        const QString prefix = QStringLiteral("vxa_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000000));
        distributor = prefix + "_dist";
        institution = prefix + "_ins";
        ASSERT_TRUE(writeText(dir.filePath("usuarios.csv"), "kind,login,password,name\n"
                                                            "coordinador,coord,Clave-C1,Carmen\n"
                                                            "alumno,ana,Clave-E1,Ana\n"));
        // Its third line repeats login uno and lacks the name column; the bad users file case
        // expects an error pointing at malo.csv:3:.
        ASSERT_TRUE(writeText(dir.filePath("malo.csv"), "kind,login,password,name\nalumno,uno,Clave-1,Uno\n"
                                                        "alumno,uno,Clave-2\n"));
        // Set only after the server check and both files succeed, so TearDown drops nothing when
        // setup stopped early.
        provisioned = true;
    }

    void TearDown() override {
        if (!provisioned) return;
        vxadmin::PgAdmin admin(vxadmin::PgAdminOptions::fromEnvironment());
        // institution_b is included because BadRequestsFailAndLeaveTheServerAsItWas asks vx-admin
        // to create it.
        for (const QString& name : {institution, distributor, institution + "_b"}) admin.dropLoginDatabase(name);
    }

    // Creates the distributor database, then an institution in it with ID i00003, ending 01qa and
    // the users of usuarios.csv; both runs must exit 0.
    void provision() {
        AdminRun r = runAdmin({"distributor", "--database", distributor, "--reseller", "R00007", "--logo-url",
                               "https://logo.example/d.png"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = runAdmin({"institution", "--distributor", distributor, "--database", institution, "--institution", "i00003",
                      "--ending", "01qa", "--name", "Colegio Sur", "--reseller", "R00007", "--distribution", "Norte",
                      "--users", dir.filePath("usuarios.csv")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The reported ID is the institution ID followed by the ending, in upper case.
        EXPECT_TRUE(r.out.contains("ID I0000301QA")) << r.out.toStdString();
    }

    QString dataSource() const { return db::serverDataSource(PgServer::host(), PgServer::port()); }
    // Every direct connection in these tests uses the default server password from
    // InstallSettings.
    QString password() const { return vxadmin::InstallSettings::defaults().value(setting::ServerPassword); }

    // Counts the rows of the distributor's directory table; the bad-requests test expects only the
    // one institution provisioned.
    int directoryRows() {
        db::Connection c;
        c.setConnectionString(db::serverConnectionString(dataSource(), distributor, password()));
        c.open();
        return c.execute("SELECT COUNT(*) AS n FROM TBL_INSTITUCION")["n"].toInt();
    }

    QTemporaryDir dir;
    QString distributor, institution;
    bool provisioned = false;
};

// End to end: vx-admin writes a Cloud-mode station, then the launcher's own startup calls read its
// settings, reach the distributor and open the institution's database.
TEST_F(CloudProvisioning, TheStationFindsTheDistributorAndTheInstitutionAnswersTheLogin) {
    ASSERT_NO_FATAL_FAILURE(provision());
    const QString app = QDir::cleanPath(dir.filePath("Lanzador"));
    ASSERT_TRUE(QDir().mkpath(app));
    // The station points at the test server and maps ending 01qa to the distributor database.
    const AdminRun st = runAdmin({"station", "--dir", app, "--mode", "cloud", "--distributor", "01qa=" + distributor,
                                  "--set", "server/host=" + PgServer::host(), "--set",
                                  "server/port=" + QString::number(PgServer::port())});
    ASSERT_EQ(st.exitCode, 0) << st.err.toStdString();

    // Services are faked, and the global settings, application folder and context are pointed at
    // the new station; the end of the test clears them again.
    ScopedFakeServices fakes;
    setApplicationFolder(app);
    Settings::instance().load(app + "/launcher.ini");
    resetContext();
    credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
    // Connection instances are created before ConectaVXDataBase, and the institution profile is
    // read only after the connection is made.
    CreaInstansciasDeConexionABasesDeDatos();
    ASSERT_TRUE(ConectaVXDataBase());
    LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    EXPECT_EQ(ctx().iVersionPlataforma, 2);
    // The ending check ignores letter case and rejects an ending that was never provisioned.
    EXPECT_TRUE(LaTerminacionDelIDEsValida("i0000301qa"));
    EXPECT_FALSE(LaTerminacionDelIDEsValida("I0000301ZZ"));
    // Set in the context before DistribuidorValido, which the test expects to find the distributor
    // from it.
    ctx().sTerminacionID = "01QA";
    ASSERT_TRUE(DistribuidorValido());
    // The distributor's connection string must equal the one built for the same database name by
    // CadenaDeConexionServidor.
    EXPECT_EQ(credenciales().cadenaDeConexionDistribuidor(), CadenaDeConexionServidor(distributor));

    // The distributor's directory, as the Cloud login reads and writes it.
    db::Connection server;
    server.setConnectionString(credenciales().cadenaDeConexionDistribuidor());
    server.open();
    auto row = server.execute(
        "SELECT CadenaDeConexionCloud, ObligarActualizarParametros, UrlLogo, ImprimirLogoEnConstancias "
        "FROM TBL_INSTITUCION INNER JOIN TBL_DistribuidoresInfo ON TBL_Institucion.ins_res = "
        "TBL_DistribuidoresInfo.IdDistribuidor WHERE ins_ide = ?",
        {"I00003"});
    ASSERT_FALSE(row.eof());
    // The directory holds the bare database name, the form directoryEntry gives when the directory
    // is on the institution's own server.
    EXPECT_EQ(row["CadenaDeConexionCloud"].text(), institution);
    EXPECT_EQ(row["UrlLogo"].text(), "https://logo.example/d.png");
    auto ins = server.execute("SELECT Cloud, Distribucion, ins_DiasDeVigenciaDeAlumnos FROM TBL_INSTITUCION "
                              "WHERE ins_ide = ?",
                              {"I00003"});
    EXPECT_TRUE(ins["Cloud"].toBool());
    EXPECT_EQ(ins["Distribucion"].text(), "Norte");
    // No validity period was passed to vx-admin, so the row shows 365 days.
    EXPECT_EQ(ins["ins_DiasDeVigenciaDeAlumnos"].toInt(), 365);
    // These statements check that TBL_PARAMETROS and the access log table exist with the columns
    // the Cloud login reads and writes.
    EXPECT_NO_THROW(server.execute("SELECT Entero3 FROM TBL_PARAMETROS;"));
    EXPECT_NO_THROW(server.execute(
        "INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, Compilacion, Resolucion, MAC, NombreDeLaPC, "
        "NombreDeLaSesion ) VALUES(?,?,?, ?,?,?,?,?)",
        {"I0000301QA", "E00001", "2", "1.0", "1366x768", "tag", "pc", "user"}));

    // The institution's own database, opened with the string the login builds.
    db::Connection cloud;
    // Opened with the same string builder the login uses for an institution database.
    cloud.setConnectionString(CadenaDeConexionServidor(institution));
    cloud.open();
    // ana is the only student in usuarios.csv, so she gets E00001 and is enabled.
    auto user = cloud.execute("SELECT usu_ide, usu_hab, usu_sta_reg FROM TBL_ALUMNOS WHERE usu_usu = ? AND "
                              "usu_con = ? ORDER BY usu_ide",
                              {"ana", "Clave-E1"});
    ASSERT_FALSE(user.eof());
    EXPECT_EQ(user["usu_ide"].text(), "E00001");
    EXPECT_EQ(user["usu_hab"].toInt(), 1);
    // Testo1 holds the ending in upper case, from --ending 01qa.
    EXPECT_EQ(cloud.execute("SELECT Testo1 FROM TBL_PARAMETROS")["Testo1"].text(), "01QA");
    EXPECT_EQ(cloud.execute("SELECT CadenaDeConexionCloud FROM TBL_INSTITUCION")["CadenaDeConexionCloud"].text(),
              institution);

    // An institution's login reaches its own database only.
    db::Connection foreign;
    // Logs in as the institution's role to the distributor database; opening must fail because
    // that role may reach its own database only.
    foreign.setConnectionString(QStringLiteral("Provider=sqloledb; Data Source=%1; Initial Catalog=%2; User ID=%3; "
                                               "Password=%4;")
                                    .arg(dataSource(), distributor, institution, password()));
    EXPECT_THROW(foreign.open(), Error);

    // Restores the global context, settings and application folder for later tests.
    resetContext();
    Settings::instance().clear();
    setApplicationFolder({});
}

// Each bad request must exit 1 with a message naming the problem; afterwards no _b database or
// role may exist and the directory must still hold one row.
TEST_F(CloudProvisioning, BadRequestsFailAndLeaveTheServerAsItWas) {
    ASSERT_NO_FATAL_FAILURE(provision());
    QProcessEnvironment wrongAdmin = QProcessEnvironment::systemEnvironment();
    // A wrong admin password in the environment makes the superuser connection fail.
    wrongAdmin.insert("VX_PG_ADMIN_PASSWORD", "no-es-la-clave");
    struct Case {
        const char* what;
        QStringList args;
        QString message;
        // Cases run with the normal environment unless they give their own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    };
    // Shared tail naming a second institution database that no case may leave behind.
    const QStringList second = {"--database", institution + "_b", "--ending", "01qa", "--name", "Otra"};
    // Messages are vx-admin's Spanish texts; the injected name holds a quote and a DROP ROLE
    // statement and must be refused as a database name.
    const Case cases[] = {
        {"distributor twice", {"distributor", "--database", distributor}, "ya existe en el servidor"},
        {"institution listed twice",
         QStringList{"institution", "--distributor", distributor, "--institution", "I00003"} + second,
         "ya está en el directorio"},
        {"unknown distributor database",
         QStringList{"institution", "--distributor", distributor + "_x", "--institution", "I00004"} + second,
         "no existe la base del distribuidor"},
        {"name that is no plain identifier", {"distributor", "--database", "Mala\"; DROP ROLE x; --"},
         "no es un nombre de base válido"},
        {"bad users file",
         QStringList{"institution", "--distributor", distributor, "--institution", "I00004", "--users",
                     dir.filePath("malo.csv")} +
             second,
         dir.filePath("malo.csv") + ":3:"},
        {"duplicate user on the server",
         {"add-user", "--server-db", institution, "--kind", "alumno", "--login", "ana", "--name", "Ana", "--password",
          "Clave-9"},
         "ya está en uso"},
        {"superuser refused", {"distributor", "--database", distributor + "_y"}, "no se puede conectar al servidor",
         wrongAdmin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AdminRun r = runAdmin(c.args, {}, c.env);
        // Every case, whatever its cause, must end with exit code 1.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    vxadmin::PgAdmin admin(vxadmin::PgAdminOptions::fromEnvironment());
    // None of the failures may leave partial work: no _b database or role, and the directory
    // unchanged.
    EXPECT_FALSE(admin.databaseExists(institution + "_b"));
    EXPECT_FALSE(admin.roleExists(institution + "_b"));
    EXPECT_EQ(directoryRows(), 1);
}

}  // namespace
}  // namespace vx::test
