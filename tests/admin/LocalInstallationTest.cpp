// A Local installation made by vx-admin, opened by the launcher's own procedures and
// queried with the login's statements; and the command's error exits.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "AdminRun.h"
#include "FakeServices.h"
#include "InstallSettings.h"
#include "Platform.h"
#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "db/Connection.h"
#include "login/ConnLocalBD.h"
#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

// Three users under the CSV header. The student has no ID, so one is assigned. Its surname is
// quoted because it holds a comma, and its confirmed value is "no".
const QByteArray kUsersCsv =
    "kind,id,login,password,name,surname,confirmed\n"
    "coordinador,C00001,coord,Clave-C1,Carmen,Ruiz,si\n"
    "profesor,P00001,prof,Clave-P1,Pablo,Gil,si\n"
    "alumno,,ana,Clave-E1,Ana,\"López, María\",no\n";

// The login's look-up of a Local user, with bound values.
db::Recordset findUser(db::Connection& c, const QString& login, const QString& password, const QString& institution) {
    // Bound values keep quotes and symbols in logins and passwords out of the statement text. The
    // join returns a row only when the user belongs to the given institution.
    return c.execute(QStringLiteral(
                         "SELECT TOP 1 TBL_ALUMNOS.*, TBL_INSTITUCION.* FROM TBL_INSTITUCION INNER JOIN TBL_ALUMNOS "
                         "ON TBL_INSTITUCION.ins_ide = TBL_ALUMNOS.usu_ins_ide Where usu_usu=? AND usu_con=? AND "
                         "ins_ide=? ORDER BY usu_ide"),
                     {login, password, institution});
}

// Counts the rows of TBL_ALUMNOS, which holds users of every kind, in a Jet file opened with the
// given password. It proves that failing commands stored nobody.
int userCount(const QString& file, const QString& password) {
    db::Connection c;
    c.setConnectionString(db::jetConnectionString(file, password));
    c.open();
    auto rs = c.execute(QStringLiteral("SELECT COUNT(*) AS n FROM TBL_ALUMNOS"));
    return rs["n"].toInt();
}

class LocalInstallation : public ::testing::Test {
protected:
    // Each test gets the users file and an empty program folder.
    void SetUp() override {
        ASSERT_TRUE(writeText(dir.filePath("usuarios.csv"), kUsersCsv));
        app = QDir::cleanPath(dir.filePath("Lanzador"));
        ASSERT_TRUE(QDir().mkpath(app));
    }

    // Makes the station in local mode with any extra options, then the platform for institution
    // i00042 and ending 01xy from the users file. The tool stores them uppercased, as the first
    // test reads back.
    void install(const QStringList& settings = {}) {
        const AdminRun station = runAdmin(QStringList{"station", "--dir", app, "--mode", "local"} + settings);
        ASSERT_EQ(station.exitCode, 0) << station.err.toStdString();
        const AdminRun platform =
            runAdmin({"platform", "--dir", app, "--institution", "i00042", "--ending", "01xy", "--name",
                      "Escuela Norte", "--users", dir.filePath("usuarios.csv")});
        ASSERT_EQ(platform.exitCode, 0) << platform.err.toStdString();
        // The student without an ID was numbered E00001.
        EXPECT_TRUE(platform.out.contains("E00001  ana")) << platform.out.toStdString();
    }

    QTemporaryDir dir;
    QString app;
    // The default Jet password. Tests that change the password check that this one no longer opens
    // the files.
    const QString documentedPassword = vxadmin::InstallSettings::defaults().value(setting::JetPassword);
};

TEST_F(LocalInstallation, TheLauncherFindsOpensAndLogsInItsUsers) {
    // ASSERT inside install returns only from install, so ASSERT_NO_FATAL_FAILURE is what stops
    // this test too.
    ASSERT_NO_FATAL_FAILURE(install());
    // The settings file and the database file are owner-only (0600), and so is their folder
    // (0700).
    EXPECT_EQ(modeOf(app + "/launcher.ini"), 0600u);
    EXPECT_EQ(modeOf(app + "/Base de datos"), 0700u);
    EXPECT_EQ(modeOf(app + "/Base de datos/VXDataBase.mdb"), 0600u);
    EXPECT_TRUE(QFile::exists(app + "/VXDBMSLocal.mdb"));

    // These steps follow the launcher's own start-up order: fake services, program folder,
    // settings, fresh context, database password, connection objects, connect, read the profile.
    ScopedFakeServices fakes;
    setApplicationFolder(app);
    Settings::instance().load(app + "/launcher.ini");
    resetContext();
    credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
    CreaInstansciasDeConexionABasesDeDatos();
    ASSERT_TRUE(ConectaVXDataBase());
    LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    // A Local installation reads as platform version 1.
    EXPECT_EQ(ctx().iVersionPlataforma, 1);
    ASSERT_TRUE(HayConexion());
    EXPECT_EQ(ctx().sRutaBDLocal, app + "/VXDBMSLocal.vxx");
    ASSERT_TRUE(ConnLocalBD());

    db::Connection& c = *ctx().cnLocalBD;
    // Newest first. After the one institution row there must be no other.
    auto ins = c.execute(QStringLiteral("SELECT ins_ide, ins_nom FROM TBL_INSTITUCION ORDER BY ins_fec_alta DESC"));
    ASSERT_FALSE(ins.eof());
    EXPECT_EQ(ins["ins_ide"].text(), "I00042");
    EXPECT_EQ(ins["ins_nom"].text(), "Escuela Norte");
    ins.moveNext();
    EXPECT_TRUE(ins.eof()) << "the template's placeholder institution must be gone";
    auto par = c.execute(QStringLiteral("SELECT IdSinc, Testo1, Plataforma FROM TBL_PARAMETROS"));
    // The ending given as 01xy is stored uppercased, and IdSinc starts at "0".
    EXPECT_EQ(par["Testo1"].text(), "01XY");
    EXPECT_EQ(par["IdSinc"].text(), "0");
    EXPECT_EQ(par["Plataforma"].toInt(), 2049);

    // Each user's expected ID, profile code and confirmed flag, taken from the users file.
    struct Expected {
        const char *login, *password, *id, *profile;
        bool confirmed;
    };
    for (const Expected& e : {Expected{"coord", "Clave-C1", "C00001", "07", true},
                              Expected{"prof", "Clave-P1", "P00001", "04", true},
                              Expected{"ana", "Clave-E1", "E00001", "03", false}}) {
        SCOPED_TRACE(e.login);
        auto u = findUser(c, e.login, e.password, "I00042");
        ASSERT_FALSE(u.eof());
        EXPECT_EQ(u["usu_ide"].text(), e.id);
        EXPECT_EQ(u["usu_per_ide"].text(), e.profile);
        // Every user is enabled.
        EXPECT_EQ(u["usu_hab"].text(), "1");
        EXPECT_EQ(u["usu_aut"].toBool(), e.confirmed);
        // Each user gets a membership end date.
        EXPECT_FALSE(u["usu_FechaVigencia"].isNull());
        // A wrong password finds no row.
        EXPECT_TRUE(findUser(c, e.login, "otra", "I00042").eof());
    }
    // The quoted surname kept its comma.
    EXPECT_EQ(findUser(c, "ana", "Clave-E1", "I00042")["usu_ape"].text(), QStringLiteral("López, María"));
    // The colour lookups of teachers and the built-in accounts, and the built-in
    // coordinator's other tables.
    EXPECT_FALSE(c.execute("SELECT cRojo FROM TBL_PROFESORES WHERE usu_ide = 'P00001'").eof());
    EXPECT_FALSE(c.execute("SELECT usu_ide FROM TBL_COORDINADORES WHERE usu_ide = 'C00001'").eof());
    EXPECT_FALSE(c.execute("SELECT usu_ide FROM TBL_ADMINISTRADORES WHERE usu_ide = 'C00001'").eof());

    // Resets the global context, settings and program folder that the launcher steps above set, so
    // later tests do not inherit them.
    resetContext();
    Settings::instance().clear();
    setApplicationFolder({});
}

// Installed, vx-admin is given the program folder as before; the layout file there sends the
// station and the settings to the machine's state folder, where the launcher looks for them.
TEST_F(LocalInstallation, TheLayoutFileSendsTheStationToTheMachineFolder) {
    const QString state = QDir::cleanPath(dir.filePath("var/lib/veltrano"));
    ASSERT_TRUE(QDir().mkpath(state));
    // The layout file's single line names the state folder for the machine's files.
    ASSERT_TRUE(writeText(app + "/" + kLayoutFile, "equipo=" + state.toUtf8() + "\n"));

    const AdminRun station = runAdmin({"station", "--dir", app, "--mode", "local"});
    ASSERT_EQ(station.exitCode, 0) << station.err.toStdString();
    // The program folder holds only the layout file afterwards: nothing else was written there.
    EXPECT_EQ(QDir(app).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{kLayoutFile});
    EXPECT_TRUE(station.out.contains(state + "/Base de datos/VXDataBase.mdb")) << station.out.toStdString();
    EXPECT_TRUE(station.out.contains(state + "/launcher.ini")) << station.out.toStdString();

    ScopedFakeServices fakes;
    setApplicationFolder(app);
    // Once the program folder is set, the launcher itself resolves the settings file to the state
    // folder.
    EXPECT_EQ(Settings::settingsFile(), state + "/launcher.ini");
    Settings::instance().load(Settings::settingsFile());
    resetContext();
    credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
    CreaInstansciasDeConexionABasesDeDatos();
    EXPECT_TRUE(ConectaVXDataBase());
    // The connection is closed before the context that holds it is reset.
    ctx().cnVXDataBase->close();
    resetContext();
    Settings::instance().clear();
    setApplicationFolder({});
}

TEST_F(LocalInstallation, ChangedDatabasePasswordKeysBothFilesAndReachesTheSettingsFile) {
    // --set changes the Jet password for both database files and for launcher.ini.
    ASSERT_NO_FATAL_FAILURE(install({"--set", "jet/password=Otra-Clave_9"}));
    for (const QString& file : {app + "/Base de datos/VXDataBase.mdb", app + "/VXDBMSLocal.vxx"}) {
        SCOPED_TRACE(file.toStdString());
        {
            db::Connection c;
            c.setConnectionString(db::jetConnectionString(file, "Otra-Clave_9"));
            EXPECT_NO_THROW({
                c.open();
                c.execute("SELECT * FROM TBL_PARAMETROS");
            });
        }
        db::Connection c;
        c.setConnectionString(db::jetConnectionString(file, documentedPassword));
        // The documented password must be refused with ErrorClass::WrongPassword. Opening the file
        // successfully adds a failure, and an Error of another class fails the comparison.
        try {
            c.open();
            c.execute("SELECT * FROM TBL_PARAMETROS");
            ADD_FAILURE() << "the documented password still opens the file";
        } catch (const Error& e) {
            EXPECT_EQ(e.errorClass(), ErrorClass::WrongPassword);
        }
    }
    EXPECT_EQ(vxadmin::InstallSettings::fromFile(app + "/launcher.ini").value(setting::JetPassword), "Otra-Clave_9");
}

TEST_F(LocalInstallation, BadInputFailsWithItsReasonAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(install());
    const QString missing = dir.filePath("no-existe");
    const QString db = app + "/VXDBMSLocal.vxx";
    // Name and password shared by the add-user cases. Each case adds the kind, the login and
    // sometimes an ID.
    const QStringList user = {"--name", "Nuevo", "--password", "Clave-N1"};
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        QString message;
    };
    // Refused input exits with 1 and usage mistakes (a missing option, an unknown command) exit
    // with 2. Messages are matched as substrings of the error text.
    const Case cases[] = {
        {"station in a missing folder", {"station", "--dir", missing, "--mode", "local"}, 1, "no existe la carpeta"},
        {"platform in a missing folder",
         {"platform", "--dir", missing, "--institution", "I00001", "--ending", "00XX", "--name", "N"}, 1,
         "no existe la carpeta"},
        {"user of a missing database",
         QStringList{"add-user", "--db", missing + "/VXDBMSLocal.vxx", "--kind", "alumno", "--login", "n"} + user, 1,
         "no existe la base de datos"},
        {"duplicate user ID",
         QStringList{"add-user", "--db", db, "--kind", "alumno", "--id", "E00001", "--login", "n"} + user, 1,
         "el ID de usuario E00001 ya existe"},
        {"duplicate login name in another case",
         QStringList{"add-user", "--db", db, "--kind", "profesor", "--login", "ANA"} + user, 1, "ya está en uso"},
        {"ID of another kind",
         QStringList{"add-user", "--db", db, "--kind", "alumno", "--id", "P00009", "--login", "n"} + user, 1,
         "no empieza con E"},
        {"password the login cannot type back",
         {"add-user", "--db", db, "--kind", "alumno", "--login", "n", "--name", "N", "--password", "a*b"}, 1,
         "la contraseña contiene"},
        {"second station", {"station", "--dir", app, "--mode", "local"}, 1, "--force"},
        {"second platform", {"platform", "--dir", app, "--institution", "I00001", "--ending", "00XX", "--name", "N"}, 1,
         "--force"},
        {"unknown mode", {"station", "--dir", missing, "--mode", "web"}, 1, "modo desconocido"},
        {"wrong database password",
         QStringList{"add-user", "--db", db, "--set", "jet/password=otra", "--kind", "alumno", "--login", "n"} + user,
         1, "rechaza la contraseña"},
        {"missing option", {"platform", "--dir", app}, 2, "falta --institution"},
        {"unknown command", {"instalar"}, 2, "orden desconocida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AdminRun r = runAdmin(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // No case created the missing folder.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The three users from install remain, so none of the add-user cases stored anyone.
    EXPECT_EQ(userCount(db, documentedPassword), 3);
}

TEST_F(LocalInstallation, AUserFromStandardInputIsStoredUnderTheNextFreeId) {
    ASSERT_NO_FATAL_FAILURE(install());
    // The password arrives on standard input, passed as the second argument. The kind "teacher" is
    // accepted and printed as profesor.
    const AdminRun r = runAdmin({"add-user", "--db", app + "/VXDBMSLocal.vxx", "--kind", "teacher", "--login", "maria",
                                 "--name", "María", "--password-stdin"},
                                "Secreto-9\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // P00001 is taken by the users file, so the next free teacher ID is P00002.
    EXPECT_EQ(r.out.trimmed(), "P00002  maria  (profesor)");
    // The password is never echoed to the output.
    EXPECT_FALSE(r.out.contains("Secreto-9"));
    db::Connection c;
    vxadmin::openLocalPlatform(c, app + "/VXDBMSLocal.vxx", documentedPassword);
    EXPECT_EQ(findUser(c, "maria", "Secreto-9", "I00042")["usu_ide"].text(), "P00002");
}

TEST_F(LocalInstallation, ABadUsersFileNamesItsLineAndLeavesNoDatabase) {
    ASSERT_TRUE(writeText(dir.filePath("malo.csv"), "kind,login,password,name\n"
                                                    "alumno,uno,Clave-1,Uno\n"
                                                    "\n"
                                                    "alumnx,dos,Clave-2,Dos\n"));
    const AdminRun r = runAdmin({"platform", "--dir", app, "--institution", "I00001", "--ending", "00XX", "--name",
                                 "N", "--users", dir.filePath("malo.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(dir.filePath("malo.csv") + ":4: tipo desconocido 'alumnx'")) << r.err.toStdString();
    // Neither database file exists after the failure.
    EXPECT_FALSE(QFileInfo::exists(app + "/VXDBMSLocal.vxx"));
    EXPECT_FALSE(QFileInfo::exists(app + "/VXDBMSLocal.mdb"));
}

}  // namespace
}  // namespace vx::test
