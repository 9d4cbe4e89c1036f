// The "Entrar" click in Local mode, on real station and platform databases.
#include <gtest/gtest.h>

#include "LoginFixture.h"
#include "core/Credenciales.h"
#include "login/LoginFlow.h"
#include "login/Recordar.h"
#include "workstation/Cifrado.h"

using namespace vx;
using namespace vx::test;

namespace {

// Every refused pair of credentials is expected to show exactly this box, whether the password is
// wrong, has extra characters or is an injection attempt, so the text never tells which field
// failed.
const QString kIncorrectos = QStringLiteral(
    "Nombre de Usuario o Contraseña incorrectos. \r\n\r\nVerifica que tus claves de acceso son correctas.");
// Expected when the IdSinc parameter marks a parameter update as under way and the user is not one
// of those allowed to import.
const QString kEnProceso = QStringLiteral(
    "El sistema Veltrano Local se encuentra en proceso de Actualización de parámetros.\r\n\r\n"
    "Comenta con el Administrador Veltrano de tu Institución que finalice el proceso para que el sistema esté "
    "disponible.");
// Shown to a student when the database and program versions do not match; in both the older and
// the newer case the program ends after it.
const QString kNoDisponible = QStringLiteral(
    "Veltrano no está disponible en este momento.\r\n\r\n"
    "Comenta a tu Profesor que es necesario que se actualicen los parámetros de funcionamiento del sistema.");

// Adds three users whose ids start with E, P and C, writes the three panel executables as tiny
// shell scripts so that their existence checks pass, and replaces the overdue-sync check with a
// counter whose answer each test can set.
class LoginFlowTest : public LoginFixture {
protected:
    LoginFlowTest() {
        // Until the USB subsystem lands the app installs nothing here; the flow tests
        // stand in for it.
        enlacesDelLogin().validaFechaDeUltimaSincronizacion = [this] {
            ++validaFechaCalls;
            return validaFecha;
        };
        // The cRojo of 255 reappears as the seventh and last field of the student command line.
        db.addUsers({{.id = "E00123", .userName = "ana", .password = "clave1", .cRojo = 255},
                     {.id = "P00002", .userName = "pedro", .password = "clave2", .firstName = "Pedro"},
                     {.id = "C00002", .userName = "carla", .password = "clave3", .firstName = "Carla"}});
        for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe", "ORVXPanelMembresia.exe"})
            db.app().writeFile(panel, "#!/bin/sh\n");
    }

    // Types and clicks "Entrar"; true when the program ended.
    bool entra(const QString& usuario, const QString& contrasena) {
        // A normal return means the window stayed open; ProgramEnd thrown out of the click means
        // the program ended, which is how every successful panel start finishes.
        view.user = usuario;
        view.pass = contrasena;
        try {
            cmdAceptar_Click();
        } catch (const ProgramEnd&) {
            return true;
        }
        return false;
    }

    // Texts of the message boxes in the order they were shown.
    QStringList boxes() const { return fakes.dialogs->texts(); }
    // The access log only gets rows when GrabarBitacoraDeAccesos is set, so tests that expect a
    // row turn it on first.
    int accessRows() { return db.platformValue("SELECT COUNT(*) FROM TBL_BitacoraDeAccesos").toInt(); }
    // Any shell launch counts as a started panel.
    bool panelStarted() const { return !fakes.shell->calls.isEmpty(); }

    // The window is back on the login panel, ready for another try.
    void expectBackOnThePanel() {
        // Checks the whole restored state: panel visible, window unlocked, no starting indicator,
        // animation stopped, logo back at 480 and the last division value at 0.
        EXPECT_TRUE(view.loginPanelShown);
        EXPECT_FALSE(view.locked);
        EXPECT_FALSE(view.iniciandoShown);
        EXPECT_FALSE(view.animation);
        EXPECT_EQ(view.logoTop, 480);
        // ASSERT rather than EXPECT, because last() on an empty list must not run.
        ASSERT_FALSE(view.division.isEmpty());
        EXPECT_EQ(view.division.last(), 0);
    }

    bool validaFecha = true;
    int validaFechaCalls = 0;
};

TEST_F(LoginFlowTest, EmptyFieldsReturnToThePanelWithoutAMessage) {
    // Blanks-only fields count as empty, so the values are trimmed before the emptiness check.
    const QList<QPair<QString, QString>> cases = {{"", "clave1"}, {"ana", ""}, {"  ", " "}};
    for (const auto& [usuario, contrasena] : cases) {
        EXPECT_FALSE(entra(usuario, contrasena));
        expectBackOnThePanel();
    }
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(panelStarted());
    // The connection stays closed, so the emptiness check runs before any attempt to open the
    // database.
    EXPECT_FALSE(ctx().cnLocalBD->isOpen()) << "no connection is tried";
    // The window locks, hides the panel and shows the starting indicator before the fields are
    // checked, so these three events lead even for empty input.
    EXPECT_EQ(view.events.mid(0, 3), QStringList({"lock", "panel off", "MuestraIniciandoSesion"}));
}

TEST_F(LoginFlowTest, StudentLoginStartsThePanelWithTheSevenFieldCommandLine) {
    db.setPlatformParameter("GrabarBitacoraDeAccesos", true);
    view.recordarUsuario = 1;
    // Both fields carry surrounding spaces that must be trimmed before the user is found.
    EXPECT_TRUE(entra(" ana ", " clave1 "));

    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    const ShellCall& call = fakes.shell->calls.first();
    // The started name ".EXE" is found in the spelling on disk.
    EXPECT_EQ(call.program, db.app().filePath("ORVXPanelAlumno.exe"));
    // Seven semicolon-separated fields: institution id with its ending, user id, platform path,
    // encrypted database password, remember flag 1, an empty field and the cRojo value 255.
    EXPECT_EQ(call.parameters, "ABCDEF01XY;E00123;" + db.platformPath() + ";" + Cifrar(db.password()) + ";1;;255");
    EXPECT_EQ(call.workingFolder, "");
    // Guards the previous check: if Cifrar returned its input unchanged, the command line would
    // carry the plain password.
    EXPECT_NE(Cifrar(db.password()), db.password());

    const PlatformContext& c = ctx();
    // An id starting with E gives level "3".
    EXPECT_EQ(c.sNivel, "3");
    EXPECT_EQ(c.sIdInstitucion, "ABCDEF01XY");
    EXPECT_TRUE(credenciales().contrasena().isEmpty());
    // The connection is closed before the final 1000 ms pause, so the started panel does not find
    // it held.
    EXPECT_FALSE(c.cnLocalBD->isOpen()) << "closed before the wait";
    EXPECT_EQ(fakes.clock->pauses.last(), 1000);
    // Progress steps: the division runs 10 to 95, and the bar goes from 22 to 38 in steps of 2,
    // nine values in all.
    EXPECT_EQ(view.division, QList<int>({10, 20, 60, 70, 80, 90, 95}));
    EXPECT_EQ(view.progress, QList<int>({22, 24, 26, 28, 30, 32, 34, 36, 38}));
    EXPECT_EQ(validaFechaCalls, 1);

    EXPECT_EQ(accessRows(), 1);
    // The log stores the institution id with its ending.
    EXPECT_EQ(db.platformValue("SELECT ins_ide FROM TBL_BitacoraDeAccesos").text(), "ABCDEF01XY");
    // The user is remembered; the password only in the keyring.
    EXPECT_EQ(db.stationValue("SELECT UsuarioAnterior FROM TBL_PARAMETROS").text(), "ana");
    // The station keeps only a marker; the password itself sits in the keyring under the key
    // derived from the user name.
    EXPECT_EQ(db.stationValue("SELECT ContrasenaAnterior FROM TBL_PARAMETROS").text(), kContrasenaEnLlavero);
    EXPECT_EQ(fakes.secrets->values.value(LlaveDeLaContrasenaRecordada("ana")), "clave1");
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(LoginFlowTest, AnIdOfUnknownKindNeverStartsThePanelOfAnEarlierLogin) {
    // A teacher's login earlier in this run leaves level 4 behind.
    EXPECT_TRUE(entra("pedro", "clave2"));
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    ASSERT_EQ(ctx().sNivel, "4");

    fakes.shell->calls.clear();
    // Puts the database password back, because the started panel wiped it.
    credenciales().setPasswordBD(db.password());  // a started panel took the secrets with it
    // Profile "07" with an X id is a kind the level mapping does not know.
    db.addUsers({{.id = "X00009", .userName = "xavi", .password = "clave9", .profile = "07"}});
    EXPECT_FALSE(entra("xavi", "clave9"));
    EXPECT_EQ(ctx().sIdUsuario, "X00009");
    // The level is cleared rather than left at "4", so no panel of an earlier login can be
    // started.
    EXPECT_TRUE(ctx().sNivel.isEmpty());
    EXPECT_FALSE(panelStarted());
    expectBackOnThePanel();
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(LoginFlowTest, PanelByRoleAndInstitution) {
    struct Case {
        QString institution, ending, id, user, panel;
    };
    const QList<Case> cases = {
        {"ABCDEF", "01XY", "P00002", "pedro", "ORVXPanelMaestro.exe"},
        {"ABCDEF", "01XY", "C00002", "carla", "ORVXPanelMaestro.exe"},
        {"MEMBER", "01KR", "E00123", "ana", "ORVXPanelMembresia.exe"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id.toStdString());
        fakes.shell->calls.clear();
        // Each login is a run of its own: a started panel has taken the secrets with it.
        credenciales().setPasswordBD(db.password());
        // The institution id is changed in both tables so the user still belongs to it.
        db.platform("UPDATE TBL_INSTITUCION SET ins_ide = ?", {k.institution});
        db.platform("UPDATE TBL_ALUMNOS SET usu_ins_ide = ?", {k.institution});
        db.setPlatformParameter("Testo1", k.ending);
        // A known value in the station lets the test see whether the login clears the stored cloud
        // string.
        db.setStationParameter("CadenaDeConexion", "anterior");
        db.platform("UPDATE TBL_ALUMNOS SET usu_fec_alta = ?", {QDateTime(QDate(2024, 1, 10), QTime())});
        // Picks each user's own password from its id.
        EXPECT_TRUE(entra(k.user, k.id == "P00002" ? "clave2" : k.id == "C00002" ? "clave3" : "clave1"));
        ASSERT_EQ(fakes.shell->calls.size(), 1);
        EXPECT_EQ(fakes.shell->calls[0].program, db.app().filePath(k.panel));
        // The command line starts with institution plus ending, then the user id, for every role.
        EXPECT_TRUE(fakes.shell->calls[0].parameters.startsWith(k.institution + k.ending + ";" + k.id + ";"));
        // Only students of a school institution clear the stored cloud string.
        EXPECT_EQ(db.stationValue("SELECT CadenaDeConexion FROM TBL_PARAMETROS").text(), "anterior");
    }
}

TEST_F(LoginFlowTest, WrongCredentialsSayOnlyIncorrectAndWriteNothing) {
    db.setPlatformParameter("GrabarBitacoraDeAccesos", true);
    view.recordarUsuario = 1;
    // Preset id that a refused attempt must leave untouched, checked further down.
    ctx().sIdUsuario = "E00999";
    // Injection attempts are only ever values; their quotes, "*" and "=" are dropped.
    for (const QString& contrasena : {QString("clave2"), QString("' OR '1'='1"), QString("*"), QString("clave1x")}) {
        fakes.dialogs->clear();
        view.focus.clear();
        EXPECT_FALSE(entra("ana", contrasena));
        EXPECT_EQ(boxes(), QStringList{kIncorrectos}) << contrasena.toStdString();
        // Each refusal puts the focus back on the user field, once per attempt.
        EXPECT_EQ(view.focus, QList<ILoginView::Field>{ILoginView::Field::User});
        expectBackOnThePanel();
    }
    fakes.dialogs->clear();
    // The injection text in both fields must still match no user.
    EXPECT_FALSE(entra("' OR ''='", "' OR ''='"));
    EXPECT_EQ(boxes(), QStringList{kIncorrectos});
    EXPECT_EQ(ctx().sIdUsuario, "E00999");
    EXPECT_FALSE(ctx().bAccesoValido);
    EXPECT_EQ(accessRows(), 0);
    // Nothing is remembered although recordarUsuario would ask for it, because no login succeeded.
    EXPECT_EQ(db.stationValue("SELECT UsuarioAnterior FROM TBL_PARAMETROS").text(), "");
    EXPECT_TRUE(fakes.secrets->values.isEmpty());
    EXPECT_FALSE(panelStarted());
}

// The secrets of a run go when they are no longer needed: the typed password after a
// refused attempt (the database password stays for the next one), everything once the
// panel has been started.
TEST_F(LoginFlowTest, CredentialsAreWipedAfterARefusedAttemptAndWhenTheLoginIsOver) {
    // The database password is present before any attempt; it must survive a refusal.
    const QString jet = credenciales().passwordBD();
    ASSERT_FALSE(jet.isEmpty());

    EXPECT_FALSE(entra("ana", "clave2"));
    EXPECT_TRUE(credenciales().contrasena().isEmpty());
    EXPECT_EQ(credenciales().passwordBD(), jet);

    EXPECT_TRUE(entra("ana", "clave1"));
    ASSERT_TRUE(panelStarted());
    // Field 3 (the fourth) still carries the password taken before the wipe, so the wipe comes
    // after the launch.
    EXPECT_EQ(fakes.shell->calls.first().parameters.section(';', 3, 3), Cifrar(jet));
    EXPECT_TRUE(credenciales().contrasena().isEmpty());
    EXPECT_TRUE(credenciales().passwordBD().isEmpty());
    EXPECT_TRUE(credenciales().cadenaDeConexionCloud().isEmpty());
    EXPECT_TRUE(credenciales().cadenaDeConexionDistribuidor().isEmpty());
}

TEST_F(LoginFlowTest, QuotesStarsAndEqualSignsAreDroppedBeforeTheComparison) {
    db.addUser({.id = "E00124", .userName = "oneil", .password = "abc"});
    // Dropping quotes, stars and equal signs turns "o'ne*il=" into "oneil" and "a'b*c=" into
    // "abc", which match the stored account.
    EXPECT_TRUE(entra("o'ne*il=", "a'b*c="));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(ctx().sIdUsuario, "E00124");
}

TEST_F(LoginFlowTest, ValidityNotSetIsRefusedUnlessMaster) {
    // Neither account has a validity date; only profile "08" is let through without one.
    db.addUsers({{.id = "E00300", .userName = "sinfecha", .password = "x", .validUntil = std::nullopt},
                 {.id = "C00300", .userName = "master", .password = "x", .profile = "08", .validUntil = std::nullopt}});
    EXPECT_FALSE(entra("sinfecha", "x"));
    // The support contact in the text comes from the settings, not from a fixed string.
    EXPECT_EQ(boxes(), QStringList{"Tu periodo de vigencia en el Sistema Veltrano no ha sido establecido.\r\n\r\n"
                                   "Si requieres ayuda, consulta al Centro de Atención Veltrano. (Correo electrónico: " +
                                   supportContact() + ")"});
    EXPECT_EQ(view.focus.last(), ILoginView::Field::User);
    EXPECT_FALSE(panelStarted());

    fakes.dialogs->clear();
    EXPECT_TRUE(entra("master", "x"));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(panelStarted());
}

TEST_F(LoginFlowTest, ExpiredMembershipIsRenewedFromTheRegistrationDate) {
    // Today is 2024-03-05; 30 days of membership; registered 2024-01-10.
    db.platform("UPDATE TBL_INSTITUCION SET ins_DiasDeVigenciaDeAlumnos = 30");
    // Renewal adds the institution's 30 days to the registration date: 2024-01-10 + 30 =
    // 2024-02-09, the date stored for both users.
    const QDateTime alta(QDate(2024, 1, 10), QTime());
    db.addUsers({{.id = "E00401", .userName = "ayer", .password = "x", .validUntil = QDateTime(QDate(2024, 3, 4), QTime()),
                  .registered = alta},
                 {.id = "E00402", .userName = "viejo", .password = "x", .validUntil = QDateTime(QDate(2024, 1, 1), QTime()),
                  .registered = alta}});
    auto vigencia = [&](const char* id) {
        return db.platformValue("SELECT usu_FechaVigencia FROM TBL_ALUMNOS WHERE usu_ide = ?", {id}).toDateTime().date();
    };

    // Yesterday + 30 days lies ahead: the login goes on, while the stored date counts from registration.
    EXPECT_TRUE(entra("ayer", "x"));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(panelStarted());
    EXPECT_EQ(vigencia("E00401"), QDate(2024, 2, 9));

    // 2024-01-01 + 30 days is still past: refused.
    fakes.shell->calls.clear();
    // The earlier start wiped the secrets and closed the connection, so the context is rebuilt
    // before the next attempt.
    resetContext();
    db.prepareLocalContext();
    // 2024-01-01 + 30 = 2024-01-31 lies before today, so the login is refused, yet the stored date
    // is still rewritten from registration.
    EXPECT_FALSE(entra("viejo", "x"));
    EXPECT_EQ(boxes(), QStringList{"Tu periodo de vigencia en el Sistema Veltrano ha terminado.\r\n\r\n"
                                   "Consulta con tu Profesor o ponte en contacto con el Centro de Atención Veltrano. "
                                   "(Correo electrónico: " +
                                   supportContact() + ")"});
    EXPECT_EQ(vigencia("E00402"), QDate(2024, 2, 9));
    // The refused renewal also sets cAzul to 0.
    EXPECT_EQ(db.platformValue("SELECT cAzul FROM TBL_ALUMNOS WHERE usu_ide = 'E00402'").toInt(), 0);
    EXPECT_FALSE(panelStarted());
}

TEST_F(LoginFlowTest, InactiveAccountIsToldWhomToAskByLevel) {
    struct Case {
        QString id, nivelPrevio, tail;
    };
    // The advice after the inactive notice depends on the id's first letter; the A case starts
    // with level "5" left over to prove it is not reused.
    const QList<Case> cases = {
        {"E00501", "", "Consulta con tu Profesor. "},
        {"P00501", "", "Solicita apoyo al Administrador Veltrano de tu Institución. "},
        // A kind of its own never keeps the level an earlier login of the run left behind.
        {"A00501", "5", "Solicita la ayuda del Centro de Atención Veltrano. (Correo electrónico: " + supportContact() + ")"},
        {"C00501", "", "Solicita la ayuda del Centro de Atención Veltrano. (Correo electrónico: " + supportContact() + ")"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id.toStdString());
        // enabled 0 marks the account inactive; every case gets its own user name built from its
        // id.
        db.addUser({.id = k.id, .userName = "u" + k.id, .password = "x", .enabled = 0});
        fakes.dialogs->clear();
        ctx().sNivel = k.nivelPrevio;
        EXPECT_FALSE(entra("u" + k.id, "x"));
        // The notice opens with the fixture's default full name for added users.
        EXPECT_EQ(boxes(), QStringList{"Ana López, tu cuenta se encuentra inactiva.\r\n\r\n" + k.tail});
        EXPECT_FALSE(panelStarted());
    }
}

TEST_F(LoginFlowTest, DeactivatedAccountIsRefused) {
    // Status 3 gives the deactivated refusal, a different text from the inactive one.
    db.addUser({.id = "E00601", .userName = "baja", .password = "x", .status = 3});
    EXPECT_FALSE(entra("baja", "x"));
    EXPECT_EQ(boxes(), QStringList{"Lo sentimos  Ana López, tu cuenta se encuentra inactiva en el sistema.\r\n\r\n"
                                   "Consulta con tu Profesor o con el Administrador Veltrano de tu Institución"});
    EXPECT_FALSE(panelStarted());
}

// ---- database version

class OlderDatabaseTest : public LoginFlowTest {
protected:
    OlderDatabaseTest() {
        // The platform's stored version is set to 2048 for every test of this fixture, and the
        // upgrade hook only counts its calls.
        db.setPlatformParameter("Plataforma", 2048);
        enlacesDelLogin().procesoDeActualizacionDeBaseDeDatos = [this] { ++upgrades; };
    }
    int upgrades = 0;
};

TEST_F(OlderDatabaseTest, StudentIsToldAndTheProgramEnds) {
    EXPECT_TRUE(entra("ana", "clave1"));
    EXPECT_EQ(boxes(), QStringList{kNoDisponible});
    // A student never triggers the upgrade; the program ends after the box.
    EXPECT_EQ(upgrades, 0);
    EXPECT_FALSE(panelStarted());
}

TEST_F(OlderDatabaseTest, TeacherWithoutPermissionIsToldAndTheProgramEnds) {
    EXPECT_TRUE(entra("pedro", "clave2"));
    // The teacher's name appears in capitals at the head of the text.
    EXPECT_EQ(boxes(), QStringList{"PEDRO LÓPEZ\r\n\r\nEl Sistema Veltrano requiere que la Base de datos del Servidor "
                                   "al cual está conectado este equipo sea actualizada.\r\n\r\nConsulta con el "
                                   "Administrador Veltrano de tu Institución para saber cuándo estará disponible el "
                                   "acceso al sistema."});
    EXPECT_EQ(upgrades, 0);
    // Both connections are closed before the program ends.
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    EXPECT_FALSE(ctx().cnVXDataBase->isOpen());
}

TEST_F(OlderDatabaseTest, TeacherWithPermissionRunsTheUpgradeThenTheProgramEnds) {
    db.setPlatformParameter("ElProfesorPuedeActualizarParametros", true);
    // With the permission the upgrade runs once and the program ends without a box.
    EXPECT_TRUE(entra("pedro", "clave2"));
    EXPECT_EQ(upgrades, 1);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(panelStarted());
}

TEST_F(OlderDatabaseTest, CoordinatorMarksTheDatabaseOutdatedAndTheRerunRefuses) {
    EXPECT_FALSE(entra("carla", "clave3"));
    EXPECT_TRUE(ctx().bBDDesactualizada);
    // The click runs twice within one entra call, as the two starting-indicator events below
    // confirm, so the upgrade counts two.
    EXPECT_EQ(upgrades, 2) << "once per run of the click";
    EXPECT_EQ(boxes(), QStringList{"Estás utilizando una versión del Sistema Veltrano más actual a la versión de tu "
                                   "Base de datos local.\r\n\r\nPonte en contacto con el Centro de Atención Veltrano "
                                   "para recibir orientaciones de cómo actualizar tu Base de datos"});
    EXPECT_FALSE(panelStarted());
    expectBackOnThePanel();
    EXPECT_EQ(view.events.count("MuestraIniciandoSesion"), 2);

    // Later attempts of the run stay refused.
    fakes.dialogs->clear();
    // Once marked outdated, a later attempt shows just one box again and starts nothing.
    EXPECT_FALSE(entra("carla", "clave3"));
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_FALSE(panelStarted());
}

TEST_F(OlderDatabaseTest, MissingUpgradeIsLoggedAndNeverLetsTheUserIn) {
    // Without an upgrade hook the failure is recorded in the error log under that procedure's
    // name.
    enlacesDelLogin().procesoDeActualizacionDeBaseDeDatos = nullptr;
    EXPECT_FALSE(entra("carla", "clave3"));
    EXPECT_TRUE(loggedProcedures().contains("ProcesoDeActualizacionDeBaseDeDatos"));
    EXPECT_FALSE(panelStarted());
}

TEST_F(LoginFlowTest, NewerDatabaseStopsStaffAndEndsForStudents) {
    // 2050 for the stored version: staff get a box and the window stays; a student gets
    // kNoDisponible and the program ends.
    db.setPlatformParameter("Plataforma", 2050);
    EXPECT_FALSE(entra("carla", "clave3"));
    EXPECT_EQ(boxes(), QStringList{"El Sistema Veltrano instalado en este equipo necesita actualizarse a la versión "
                                   "más reciente."});
    EXPECT_FALSE(panelStarted());

    fakes.dialogs->clear();
    EXPECT_TRUE(entra("ana", "clave1"));
    EXPECT_EQ(boxes(), QStringList{kNoDisponible});
    EXPECT_FALSE(panelStarted());
}

// ---- parameter update under way

TEST_F(LoginFlowTest, ParameterUpdateUnderWayLetsOnlyItsOperatorsImport) {
    // A further teacher account with id P00001, which imports even without the permission.
    db.addUser({.id = "P00001", .userName = "maestro", .password = "x"});
    int usb = 0;
    // The USB import hook counts its calls and reports success.
    enlacesDelLogin().sincronizarDesdeUSB = [&] {
        ++usb;
        return true;
    };
    struct Case {
        QString idSinc, user, password;
        bool profesorPuede;
        bool importa;
    };
    const QList<Case> cases = {
        {"1", "ana", "clave1", true, false},      // students are refused by the validation
        {"", "ana", "clave1", true, false},       // no state read counts as under way
        {"1", "pedro", "clave2", false, false},   // teacher without permission
        {"1", "pedro", "clave2", true, true},     // teacher with permission
        {"1", "maestro", "x", false, true},       // built-in teacher account
    };
    for (const Case& k : cases) {
        SCOPED_TRACE((k.user + " " + k.idSinc + (k.profesorPuede ? " puede" : "")).toStdString());
        db.setPlatformParameter("IdSinc", k.idSinc);
        db.setPlatformParameter("ElProfesorPuedeActualizarParametros", k.profesorPuede);
        fakes.dialogs->clear();
        view.events.clear();
        usb = 0;
        EXPECT_FALSE(entra(k.user, k.password));
        EXPECT_EQ(usb, k.importa ? 1 : 0);
        EXPECT_EQ(boxes(), k.importa ? QStringList() : QStringList{kEnProceso});
        // The Entrar button is hidden exactly when the import runs.
        EXPECT_EQ(view.events.contains("Entrar hidden"), k.importa);
        EXPECT_FALSE(panelStarted());
    }
}

// ---- profile confirmation

TEST_F(LoginFlowTest, UnconfirmedProfileCancelledOpensNoSessionAndLogsNothing) {
    db.setPlatformParameter("GrabarBitacoraDeAccesos", true);
    // This parameter must be copied into the context before the profile form shows, as the hook
    // checks.
    db.setPlatformParameter("PermitirAlumnoCambiarContrasena", false);
    db.addUser({.id = "E00700", .userName = "nueva", .password = "x", .confirmed = false});
    bool entrarDuranteElFormulario = true;
    // The hook records whether Entrar was enabled while the form was open, checks the calling form
    // name, and returns false as a cancel.
    enlacesDelLogin().muestraFrmAutentificar = [&] {
        entrarDuranteElFormulario = view.entrarEnabled;
        EXPECT_EQ(ctx().sFormularioQueLlama, "FRMLOGIN");
        EXPECT_FALSE(ctx().bPermitirAlumnoCambiarContrasena);
        return false;
    };
    EXPECT_FALSE(entra("nueva", "x"));
    // Entrar is disabled while the form is open and enabled again afterwards.
    EXPECT_FALSE(entrarDuranteElFormulario);
    EXPECT_TRUE(view.entrarEnabled);
    EXPECT_FALSE(ctx().bAccesoValido);
    EXPECT_EQ(accessRows(), 0);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(panelStarted());
    expectBackOnThePanel();
}

TEST_F(LoginFlowTest, UnconfirmedProfileConfirmedStartsThePanel) {
    db.setPlatformParameter("GrabarBitacoraDeAccesos", true);
    db.addUser({.id = "E00701", .userName = "nuevo", .password = "x", .confirmed = false});
    // Confirming sets the authenticated flag and returns true, after which the access row is
    // written and the panel starts.
    enlacesDelLogin().muestraFrmAutentificar = [] {
        ctx().bAutentificado = true;
        return true;
    };
    EXPECT_TRUE(entra("nuevo", "x"));
    EXPECT_EQ(accessRows(), 1);
    EXPECT_TRUE(panelStarted());
}

TEST_F(LoginFlowTest, MissingProfileFormIsLoggedAndLetsNobodyIn) {
    db.addUser({.id = "E00702", .userName = "otra", .password = "x", .confirmed = false});
    // No form hook is installed: the failure is recorded under Form_Load and nobody gets in.
    EXPECT_FALSE(entra("otra", "x"));
    EXPECT_TRUE(loggedProcedures().contains("Form_Load"));
    EXPECT_FALSE(ctx().bAccesoValido);
    EXPECT_FALSE(panelStarted());
}

// ---- after the validation

TEST_F(LoginFlowTest, MissingPanelFileKeepsTheLauncherRunning) {
    struct Case {
        QString user, password, message;
        // Only the teacher case finds the user field already emptied when its box appears.
        bool fieldsEmptied;
    };
    const QList<Case> cases = {
        {"ana", "clave1", "No está disponible el ingreso de un Alumno desde esta PC.", false},
        {"pedro", "clave2", "No está disponible el ingreso de un Profesor desde esta PC.", true},
        {"carla", "clave3", "No está disponible el ingreso de un Administrador desde esta PC.", false},
    };
    // Removes the student and teacher panels; the C user still gets its own administrator message
    // although the membership file remains.
    for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe"}) QFile::remove(db.app().filePath(panel));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.user.toStdString());
        fakes.dialogs->clear();
        QString userWhenTold;
        // Captures the user field at the moment the box is shown, before the window restores its
        // state.
        fakes.dialogs->onBox = [&](const ShownBox&) { userWhenTold = view.user; };
        EXPECT_FALSE(entra(k.user, k.password));
        EXPECT_EQ(boxes(), QStringList{k.message});
        EXPECT_EQ(userWhenTold.isEmpty(), k.fieldsEmptied);
        expectBackOnThePanel();
        ctx().sIdInstitucion = "ABCDEF";
    }
    EXPECT_FALSE(panelStarted());
}

TEST_F(LoginFlowTest, OverdueImportStopsTheLoginAndReArmsEntrarForCoordinators) {
    // With the overdue check failing, the coordinator's run re-arms Entrar through the Tmr1 event,
    // while the student's run does not.
    validaFecha = false;
    EXPECT_FALSE(entra("carla", "clave3"));
    EXPECT_TRUE(view.events.contains("Tmr1"));
    view.events.clear();
    EXPECT_FALSE(entra("ana", "clave1"));
    EXPECT_FALSE(view.events.contains("Tmr1"));
    EXPECT_FALSE(panelStarted());
    expectBackOnThePanel();
}

TEST_F(LoginFlowTest, MissingOverdueCheckIsLoggedAndStartsNoPanel) {
    // Without the hook the failure is recorded under ValidaFechaDeUltimaSincronizacion and no
    // panel starts.
    enlacesDelLogin().validaFechaDeUltimaSincronizacion = nullptr;
    EXPECT_FALSE(entra("ana", "clave1"));
    EXPECT_TRUE(loggedProcedures().contains("ValidaFechaDeUltimaSincronizacion"));
    EXPECT_FALSE(panelStarted());
}

TEST_F(LoginFlowTest, PanelThatCannotBeStartedIsLoggedAndTheWindowComesBack) {
    // A failed launch is recorded under cmdAceptar_Click and the window returns to the panel.
    fakes.shell->result = false;
    EXPECT_FALSE(entra("ana", "clave1"));
    EXPECT_TRUE(loggedProcedures().contains("cmdAceptar_Click"));
    expectBackOnThePanel();
}

// ---- without a usable database

TEST_F(LoginFlowTest, NoDatabaseFolderOpensTheFolderDialog) {
    // With no database path the flag for a missing path is raised and the folder dialog is started
    // through the Timer2 event, silently.
    ctx().sRutaBDLocal.clear();
    EXPECT_FALSE(entra("ana", "clave1"));
    EXPECT_TRUE(ctx().bSinRutaBD);
    EXPECT_TRUE(view.events.contains("Timer2"));
    EXPECT_TRUE(boxes().isEmpty());
    expectBackOnThePanel();
}

TEST_F(LoginFlowTest, DamagedDatabaseShowsTheRepairPanelOnlyOnThisPc) {
    // Connections are closed first so the file can be overwritten with 1000 bytes that are no
    // database.
    db.closeConnections();
    db.app().writeFile("Servidor/VXDBMSLocal.vxx", QByteArray(1000, 'x'));
    EXPECT_FALSE(entra("ana", "clave1"));
    EXPECT_TRUE(view.repairPanelShown);
    EXPECT_EQ(view.statusText, "Haz clic en 'Intentar Reparar la Base de Datos ahora'");
    EXPECT_TRUE(boxes().isEmpty());

    view.repairPanelShown = false;
    // After the drive list changes to include the platform folder, the repair panel is no longer
    // offered and a box sends the user to the PC holding the database.
    fakes.drives->list = {DriveInfo{db.platformFolder(), "red", false, true}};
    EXPECT_FALSE(entra("ana", "clave1"));
    EXPECT_FALSE(view.repairPanelShown);
    EXPECT_EQ(boxes(), QStringList{"El sistema detectó que la Base de datos Veltrano está dañada y requiere ser "
                                   "reparada.\r\n\r\nPara hacerlo, dirígete al equipo que contiene la Base de datos "
                                   "Veltrano e ingrese al sistema con claves de Administrador Veltrano o ponte en "
                                   "contacto con el Centro de Atención Veltrano."});
}

// ---- Cloud checks before any connection

TEST_F(LoginFlowTest, CloudIdIsCheckedBeforeAnyConnection) {
    ctx().iVersionPlataforma = 2;
    // A nine-character id fails the length rule; the next, with ten characters, fails validity
    // instead.
    view.id = "ABCDEF01X";
    EXPECT_FALSE(entra("ana", "clave1"));
    view.id = "ABCDEF01ZZ";
    EXPECT_FALSE(entra("ana", "clave1"));
    EXPECT_EQ(boxes(), QStringList({"El ID de tu Institución debe ser de 10 caracteres.",
                                    "El ID proporcionado no es válido."}));
    EXPECT_EQ(view.focus, QList<ILoginView::Field>({ILoginView::Field::Id, ILoginView::Field::Id}));
    // Neither check calls the network, so both run before any connection is tried.
    EXPECT_EQ(fakes.network->checkCalls, 0);
    expectBackOnThePanel();
}

}  // namespace
