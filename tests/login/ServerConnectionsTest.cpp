// The distributor and institution databases on a real PostgreSQL server: the
// reachability question, the distributor chosen by the ID ending and version, the
// Cloud branch of ConnLocalBD, the alternative password form and the server clock.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <memory>

#include "EndsProgram.h"
#include "LauncherFixture.h"
#include "MensajesDelServidor.h"
#include "PgServer.h"
#include "ScopedEnvironment.h"
#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Version.h"
#include "database/ConnectionRegistry.h"
#include "database/schema/Populate.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "login/ConnLocalBD.h"
#include "login/ServerConnections.h"
#include "platform/Convert.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

using namespace vx;
using namespace vx::test;
using vx::test::kTitulo;
using vx::test::LauncherFixture;
using vx::test::PgServer;

namespace {


// Every case is run twice. The second call must return its own input, so the rewrite is
// idempotent: "a@b@c" becomes "@abc", a password already starting with @ is kept, and a string
// without a Password key is left as is.
TEST(FormaAlternativaDeLaContrasena, MovesTheAtSignInFrontAndIsStable) {
    const struct {
        QString in, out;
    } cases[] = {
        {"Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; Password=Km72wQxe58@;",
         "Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; Password=@Km72wQxe58;"},
        {"Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; Password=@Km72wQxe58;",
         "Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; Password=@Km72wQxe58;"},
        {"Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; Password=a@b@c;",
         "Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001; User ID=ESC0001; Password=@abc;"},
        {"Provider=sqloledb; Data Source=dbhost; Initial Catalog=ESC0001", "Provider=sqloledb; Data Source=dbhost; "
                                                                           "Initial Catalog=ESC0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const QString once = FormaAlternativaDeLaContrasena(c.in);
        EXPECT_EQ(once, c.out);
        EXPECT_EQ(FormaAlternativaDeLaContrasena(once), once);
    }
}

class ServerConnections : public LauncherFixture {
protected:
    // Points the server settings at the PostgreSQL test server before the station and connection
    // objects are created. The VX database must open, or the test stops.
    void SetUp() override {
        VX_REQUIRE_PG();
        settings.set(setting::ServerHost, PgServer::host());
        settings.set(setting::ServerPort, QString::number(PgServer::port()));
        createStation();
        CreaInstansciasDeConexionABasesDeDatos();
        ASSERT_TRUE(ConectaVXDataBase());
        ctx().iVersionPlataforma = 2;
    }

    QString serverPassword() const { return Settings::instance().value(setting::ServerPassword); }

    // A database and login of the server, laid out as schema (or only the parameter table).
    std::unique_ptr<PgServer> database(const QString& prefix, const schema::DatabaseSchema& layout,
                                       const QString& password = QString()) {
        // Without an explicit password, the login gets the one in the settings, which is the one
        // the code under test will send.
        auto pg = std::make_unique<PgServer>(password.isEmpty() ? serverPassword() : password, prefix);
        db::Connection c;
        c.setConnectionString(pg->connectionString());
        c.open();
        schema::populate(c, layout);
        return pg;
    }
    std::unique_ptr<PgServer> institution(const QString& password = QString()) {
        const schema::DatabaseSchema& p = schema::platformSchema();
        // The institution database holds only the parameter table and its seed rows from the
        // platform schema.
        const schema::DatabaseSchema parameters{"parametros", {*p.table("TBL_PARAMETROS")}, {*p.rowsOf("TBL_PARAMETROS")}};
        return database("esc", parameters, password);
    }
    std::unique_ptr<PgServer> distributor() { return database("dist", schema::centralSchema()); }

    void registerDistributor(const QString& ending, const QString& version, const QString& base) {
        // Rows go into the station file, where the code under test looks up a distributor by ID
        // ending and version.
        execOn(stationPath(), "INSERT INTO TBL_Distribuidores (TerminacionDeID, Version, BaseDistribuidor) VALUES (?, ?, ?)",
               {ending, version, base});
    }

    static void execOnServer(const PgServer& pg, const QString& sql, const QVariantList& params) {
        db::Connection c;
        c.setConnectionString(pg.connectionString());
        c.open();
        c.execute(sql, params);
    }

    void expectBoxes(const QList<QPair<QString, int>>& expected) {
        // The count is checked first, and on a mismatch every shown text is printed. Each box must
        // then match in text, style and title, in order.
        ASSERT_EQ(fakes.dialogs->boxes.size(), expected.size()) << fakes.dialogs->texts().join(" | ").toStdString();
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(fakes.dialogs->boxes[i].text, expected[i].first) << i;
            EXPECT_EQ(fakes.dialogs->boxes[i].style, expected[i].second) << i;
            EXPECT_EQ(fakes.dialogs->boxes[i].title, kTitulo) << i;
        }
    }

    // The distributor rows of most tests carry this version, so they match the running program.
    const QString version = QString::number(kVersionMayor);
};

TEST_F(ServerConnections, DistributorWithoutInternetLeavesTheDecisionToTheCaller) {
    fakes.network->reachable = false;
    // Two answers are queued: Yes asks again and No gives up, so each answer leads to one
    // reachability check.
    fakes.dialogs->pushAnswers({vbYes, vbNo});
    EXPECT_FALSE(DBServer());  // and no program end
    expectBoxes({{kSinServidorWeb, 68}, {kSinServidorWeb, 68}});
    EXPECT_EQ(fakes.network->checkCalls, 2);
    EXPECT_EQ(fakes.network->lastCheckedUrl, Settings::instance().value(setting::WebCheckUrl));
    EXPECT_FALSE(ctx().cnServidor->isOpen());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ServerConnections, DistributorIsChosenByEndingAndVersionAndKeptOpen) {
    const auto dist = distributor();
    registerDistributor("77ZZ", version, dist->database());
    ctx().sTerminacionID = "77ZZ";

    ASSERT_TRUE(DBServer());
    // The catalog and the user ID are both the database name, the server is "host,port", and the
    // password comes from the settings.
    EXPECT_EQ(credenciales().cadenaDeConexionDistribuidor(),
              "Provider=sqloledb; Data Source=" + PgServer::host() + "," + QString::number(PgServer::port()) +
                  "; Initial Catalog=" + dist->database() + "; User ID=" + dist->database() +
                  "; Password=" + serverPassword() + ";");
    const auto opened = ctx().cnServidor;
    EXPECT_EQ(opened->mode(), db::adModeShareDenyNone);
    EXPECT_TRUE(DBServer());
    // A second call while the connection is alive keeps the same connection object instead of
    // opening a new one.
    EXPECT_EQ(ctx().cnServidor, opened);

    // The server dropped the session: the liveness query fails, "Yes" opens again.
    dist->terminateConnections();
    fakes.dialogs->pushAnswers({vbYes});
    EXPECT_TRUE(DBServer());
    expectBoxes({{kSinConexionDistribuidor, 68}});
    EXPECT_TRUE(ctx().cnServidor->isOpen());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ServerConnections, EndingServedOnlyForAnotherVersionIsUnknown) {
    const auto dist = distributor();
    registerDistributor("77ZZ", version, dist->database());
    registerDistributor("88YY", QString::number(kVersionMayor + 1), dist->database());

    // The ending is matched after trimming and without regard to case. An ending that is
    // registered only for the next version, or that carries a quote, is not valid.
    EXPECT_TRUE(LaTerminacionDelIDEsValida(" abc12377zz "));
    EXPECT_FALSE(LaTerminacionDelIDEsValida("ABC12388YY"));
    EXPECT_FALSE(LaTerminacionDelIDEsValida("ABC123'--"));

    // The station was read, nothing found: the previous text stays.
    ctx().sTerminacionID = "88YY";
    credenciales().setCadenaDeConexionDistribuidor("previa");
    // DistribuidorValido succeeds because the station was read. With no row for this version it
    // does not overwrite the existing string.
    EXPECT_TRUE(DistribuidorValido());
    EXPECT_EQ(credenciales().cadenaDeConexionDistribuidor(), "previa");

    // With no usable string the open fails: the question, then the end.
    credenciales().setCadenaDeConexionDistribuidor(QString());
    fakes.dialogs->pushAnswers({vbNo});
    // endsProgram is true when the call ends the program: No to the connection question shows the
    // closing message and logs DBServer once.
    EXPECT_TRUE(endsProgram([] { DBServer(); }));
    expectBoxes({{kSinConexionDistribuidor, 68}, {QStringLiteral("El sistema se cerrará."), 64}});
    EXPECT_EQ(loggedProcedures(), QStringList{"DBServer"});
}

// A member can make the station's distributor row name the real server's Unix-socket
// folder (where the login would travel without TLS) or the same server under a name the
// settings do not list: the launcher connects to neither, asks the server question, and
// the error log records each refused route even when the user tries again.
TEST_F(ServerConnections, ARowThatRedirectsTheServerIsRefusedAndRecorded) {
    const auto dist = distributor();
    // Clearing this variable leaves the settings host as the only allowed server name.
    ScopedEnvironment onlyTheSettingsHost("VX_SERVER_ALLOWED_HOSTS", nullptr);
    const QString port = QString::number(PgServer::port());
    const QString socketFolder = qEnvironmentVariable("VX_PG_DATA");
    ASSERT_FALSE(socketFolder.isEmpty());
    ctx().sTerminacionID = "77ZZ";
    // Three refused routes: the socket folder with a port, the bare folder, and localhost, a name
    // the settings do not list.
    for (const QString& servidor : {socketFolder + "," + port, socketFolder, "localhost," + port}) {
        SCOPED_TRACE(servidor.toStdString());
        // Dialogs, log file and distributor rows are reset, so each route is judged on its own.
        fakes.dialogs->clear();
        QFile::remove(app.databaseFolder() + "/LogVX.txt");
        execOn(stationPath(), "DELETE FROM TBL_Distribuidores");
        registerDistributor("77ZZ", version, "Data Source=" + servidor + "; Initial Catalog=" + dist->database());

        fakes.dialogs->pushAnswers({vbYes, vbNo});
        EXPECT_TRUE(endsProgram([] { DBServer(); }));

        expectBoxes({{kSinConexionDistribuidor, 68}, {kSinConexionDistribuidor, 68},
                     {QStringLiteral("El sistema se cerrará."), 64}});
        // One log entry per refused attempt, including the one before the user answered Yes.
        EXPECT_EQ(loggedProcedures(), (QStringList{"DBServer", "DBServer"}));
        const QString log = QString::fromUtf8(app.readFile("Base de datos/LogVX.txt"));
        EXPECT_TRUE(log.contains(servidor)) << log.toStdString();
        // The log names the route but never the server password.
        EXPECT_FALSE(log.contains(serverPassword()));
        EXPECT_FALSE(ctx().cnServidor->isOpen());
    }
    // The row naming the server the settings name opens.
    execOn(stationPath(), "DELETE FROM TBL_Distribuidores");
    registerDistributor("77ZZ", version, "Data Source=" + PgServer::host() + "," + port + "; Initial Catalog=" + dist->database());
    EXPECT_TRUE(DBServer());
}

TEST_F(ServerConnections, CloudBranchFindsTheInstitutionThroughItsDistributor) {
    const auto dist = distributor();
    const auto esc = institution();
    registerDistributor("77ZZ", version, dist->database());
    // The distributor's info row supplies the logo address and print flag. The institution row
    // links to it through ins_res and names the cloud database.
    execOnServer(*dist, "INSERT INTO TBL_DistribuidoresInfo (IdDistribuidor, UrlLogo, ImprimirLogoEnConstancias) VALUES (?, ?, ?)",
                 {"R00001", "https://logos.example/r1.png", true});
    execOnServer(*dist,
                 "INSERT INTO TBL_INSTITUCION (ins_ide, ins_res, CadenaDeConexionCloud, ObligarActualizarParametros) "
                 "VALUES (?, ?, ?, ?)",
                 {"I00002", "R00001", esc->database(), true});
    ctx().sIdInstitucion = "I00002";
    ctx().sTerminacionID = "77ZZ";
    ctx().sIdUsuario = "C00001";  // coordinators are not subject to the session check

    // ConnLocalBD looks up the institution in the distributor database and builds the cloud string
    // from the database name and the settings password. It copies the update and logo flags into
    // the context and opens the institution database without any dialog.
    EXPECT_TRUE(ConnLocalBD());
    EXPECT_EQ(credenciales().cadenaDeConexionCloud(), CadenaDeConexionServidor(esc->database()));
    EXPECT_EQ(credenciales().contrasenaCloud(), serverPassword());
    EXPECT_TRUE(ctx().bObligarActualizarParametros);
    EXPECT_TRUE(ctx().bImprimirLogoEnConstancias);
    EXPECT_EQ(ctx().sUrlLogo, "https://logos.example/r1.png");
    EXPECT_TRUE(ctx().cnLocalBD->isOpen());
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ServerConnections, StudentTakesTheHandedOverNameWithoutAskingTheDistributor) {
    const auto esc = institution();
    // The padded name checks that the handed-over value is trimmed before the connection string is
    // built from it.
    execOn(stationPath(), "UPDATE TBL_PARAMETROS SET CadenaDeConexion = ?", {" " + esc->database() + " "});
    ctx().sIdInstitucion = "MEMBER";  // the one institution left out of the session check
    ctx().sTerminacionID = "01KR";
    ctx().sIdUsuario = "E00010";

    EXPECT_TRUE(ConnLocalBD());
    EXPECT_EQ(credenciales().cadenaDeConexionCloud(), CadenaDeConexionServidor(esc->database()));
    EXPECT_FALSE(ctx().cnServidor->isOpen());
    // The handed-over name is consumed: the station column is emptied once it is used.
    EXPECT_EQ(valueOn(stationPath(), "SELECT CadenaDeConexion FROM TBL_PARAMETROS").text(), "");

    // A string already built goes straight to the institution database.
    ctx().cnLocalBD->close();
    execOn(stationPath(), "UPDATE TBL_PARAMETROS SET CadenaDeConexion = 'otra'");
    EXPECT_TRUE(ConnLocalBD());
    EXPECT_EQ(valueOn(stationPath(), "SELECT CadenaDeConexion FROM TBL_PARAMETROS").text(), "otra");
    EXPECT_FALSE(ctx().cnServidor->isOpen());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ServerConnections, RefusedLoginTriesTheAlternativePasswordForm) {
    // The test server's login is created with the alternative form, so the plain form is refused
    // first.
    const QString alternative = "@" + QString(serverPassword()).remove('@');
    const auto esc = institution(alternative);
    credenciales().setCadenaDeConexionCloud(CadenaDeConexionServidor(esc->database()));

    EXPECT_TRUE(DBServerCloud());
    EXPECT_TRUE(ctx().cnLocalBD->isOpen());
    // After the retry succeeds, both the stored connection string and the cloud password hold the
    // alternative form.
    EXPECT_TRUE(credenciales().cadenaDeConexionCloud().endsWith("Password=" + alternative + ";"));
    EXPECT_EQ(credenciales().contrasenaCloud(), alternative);
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());

    // Open again while the first pass of the run: only the liveness query, no session check.
    ctx().bPrimeraVez = true;
    ctx().sIdUsuario = "E00010";
    EXPECT_TRUE(DBServerCloud());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ServerConnections, LoginRefusedInBothFormsAsksThenEnds) {
    // A password that matches neither form is refused both times.
    const auto esc = institution(QStringLiteral("nada-que-ver"));
    credenciales().setCadenaDeConexionCloud(CadenaDeConexionServidor(esc->database()));
    // Yes leads to another attempt and No ends the program, giving two questions in all.
    fakes.dialogs->pushAnswers({vbYes, vbNo});

    EXPECT_TRUE(endsProgram([] { DBServerCloud(); }));
    // One alternative attempt per call, then the question on every refusal.
    expectBoxes({{kSinConexionCloud, 68}, {kSinConexionCloud, 68}});
    EXPECT_EQ(loggedProcedures(), QStringList{"DBServerCloud"});
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
}

TEST_F(ServerConnections, InstitutionWithoutInternetEndsOnNo) {
    fakes.network->reachable = false;
    // Only the reachability check runs. Its failure shows the cloud wording of the question, and
    // No ends the program without a log entry.
    credenciales().setCadenaDeConexionCloud(CadenaDeConexionServidor("esc0001"));
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_TRUE(endsProgram([] { DBServerCloud(); }));
    expectBoxes({{kSinServidorWebCloud, 68}});
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ServerConnections, ServerClockOrTheZeroDateWhenTheUserDeclines) {
    const auto dist = distributor();
    registerDistributor("77ZZ", version, dist->database());
    ctx().sTerminacionID = "77ZZ";

    const QDateTime server = ConsultaFechaYhoraDelServidor();
    // Not the PC's (fake) clock: the server's.
    EXPECT_LT(qAbs(server.secsTo(QDateTime::currentDateTime())), 120);
    // This check can tell the server's clock from the PC's only because the fake clock's date
    // differs from today's.
    EXPECT_NE(server.date(), fakes.clock->now().date());

    // With the connection closed and the network unreachable, No makes the query return the zero
    // date instead of a time.
    ctx().cnServidor->close();
    fakes.network->reachable = false;
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_EQ(ConsultaFechaYhoraDelServidor(), fechaCero());
    EXPECT_EQ(fechaCero(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));

    fakes.dialogs->pushAnswers({vbNo});
    // A preset value shows that FechaServer overwrites it with the zero date on No and still
    // returns true.
    ctx().dFechaServidor = QDateTime(QDate(2024, 1, 1), QTime(8, 0));
    EXPECT_TRUE(FechaServer());
    EXPECT_EQ(ctx().dFechaServidor, fechaCero());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

}  // namespace
