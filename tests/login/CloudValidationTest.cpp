// ValUserPassWeb and UsuarioCloudValido against a distributor and an institution
// database on the private PostgreSQL cluster.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "../content/HttpTestServers.h"
#include "CloudFixture.h"
#include "EndsProgram.h"
#include "Signing.h"
#include "core/Credenciales.h"
#include "db/CommitFault.h"
#include "login/Enlaces.h"
#include "login/ServerConnections.h"
#include "login/Sesion.h"

using namespace vx;
using namespace vx::test;

namespace {

const QString kIdNoValido = QStringLiteral("El ID no es válido.");
const QString kNuevaVersion = QStringLiteral(
    "Hay una nueva versión de la Plataforma Veltrano disponible.\r\n\r\n"
    "¿Deseas actualizar el sistema instalado en esta PC en este momento?");
const QString kCerrarParaActualizar =
    QStringLiteral("Para actualizar el sistema es necesario cerrar esta aplicación\r\n\r\n¿Deseas continuar?");
const QString kNoValidos = QStringLiteral("El Nombre de usuario o la Contraseña no son válidos.");
const QString kOtroEquipo =
    QStringLiteral("El sistema detectó que ya existe una sesión iniciada con tus claves de acceso en otro equipo.");
const QString kPreguntaDeSesion = kOtroEquipo + "\r\n\r\n¿Quieres cerrar la sesión y trabajar en este equipo?";
const QString kAvisoDeSesion =
    kOtroEquipo + "\r\n\r\nTu sesión en esta PC se cerrará y será necesario que vuelvas a ingresar.";
const QString kSinConexionCloud = QStringLiteral(
    "El Sistema no puede establecer conexión con el Servidor Web Veltrano. Verifica tu conexión de Internet.\r\n\r\n"
    "¿Deseas intentar nuevamente?");

TEST(HayUnaVersionMasNueva, VersionFirstThenCompilation) {
    const struct {
        int version, compilacion;
        bool nueva;
    } cases[] = {
        {kVersionMayor + 1, 0, true},
        {kVersionMayor, kRevision + 1, true},
        {kVersionMayor, kRevision, false},
        // The compilation number counts across versions: a higher one is on offer even
        // under a lower version number.
        {kVersionMayor - 1, kRevision + 7, true},
        {kVersionMayor - 1, kRevision, false},
        {0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << "." << c.compilacion);
        EXPECT_EQ(HayUnaVersionMasNueva(c.version, c.compilacion), c.nueva);
    }
}

class CloudValidation : public CloudFixture {
protected:
    void holdSessionElsewhere(const QString& id) {
        onInstitution("UPDATE TBL_ALUMNOS SET sesion = 1, MAC = 'otra-pc' WHERE usu_ide = ?", {id});
    }
    QString sessionMac(const QString& id) { return institutionValue("SELECT MAC FROM TBL_ALUMNOS WHERE usu_ide = ?", {id}).text(); }
    void logAccesses() { onInstitution("UPDATE TBL_PARAMETROS SET GrabarBitacoraDeAccesos = ?", {true}); }

    // The profile form: records how it was opened and answers as told.
    void installProfileForm(bool confirm) {
        enlacesDelLogin().muestraFrmAutentificar = [this, confirm] {
            formCalls << ctx().sFormularioQueLlama;
            entrarEnabledDuringForm = view.entrarEnabled;
            return confirm;
        };
    }
    QStringList formCalls;
    bool entrarEnabledDuringForm = true;
};

TEST_F(CloudValidation, UnknownIdIsRefusedAndTheDistributorLetGo) {
    valida("X9999901QA", "ana", "Clave-E1");
    EXPECT_EQ(boxes(), QStringList{kIdNoValido});
    expectBoxStyles({64});
    EXPECT_EQ(view.focus, QList<ILoginView::Field>{ILoginView::Field::Id});
    EXPECT_FALSE(ctx().cnServidor->isOpen()) << "the next ID looks its distributor up again";
    EXPECT_FALSE(ctx().bAccesoValido);
    EXPECT_TRUE(view.progress.isEmpty());
}

TEST_F(CloudValidation, InstitutionOutsideCloudIsRefusedWithTheSupportContact) {
    const QString expected =
        "El ID proporcionado corresponde a un Centro de Certificación Veltrano Local. Verifica tus claves de "
        "acceso.\r\n\r\nSi es necesario contacta al Centro de Atención Veltrano. (" +
        supportContact() + ")";
    for (const char* cloud : {"0", "NULL"}) {
        SCOPED_TRACE(cloud);
        onDistributor(QStringLiteral("UPDATE TBL_INSTITUCION SET Cloud = %1").arg(QLatin1String(cloud)));
        fakes.dialogs->clear();
        view.progress.clear();
        valida(kIdDeLaInstitucion, "ana", "Clave-E1");
        EXPECT_EQ(boxes(), QStringList{expected});
        EXPECT_EQ(view.progress, QList<int>{40});
        EXPECT_FALSE(ctx().cnServidor->isOpen());
        EXPECT_FALSE(ctx().bAccesoValido);
    }
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(CloudValidation, StudentIsAcceptedAndTheAccessLoggedOnTheDistributor) {
    logAccesses();
    onInstitution("UPDATE TBL_ALUMNOS SET cRojo = 4321 WHERE usu_ide = 'E00001'");
    // Typed in lower case with blanks; the login drops quotes, "*" and "=".
    valida(" i0000101qa ", " an'a* ", "Clave-E1=");

    const PlatformContext& c = ctx();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" | ").toStdString();
    EXPECT_TRUE(c.bAccesoValido);
    EXPECT_EQ(c.sIdInstitucion, kIdDeLaInstitucion);
    EXPECT_EQ(c.sIdUsuario, "E00001");
    EXPECT_EQ(c.sNivel, "3");
    EXPECT_EQ(c.lCRojo, 4321);
    EXPECT_EQ(c.sNombreCompleto, "Ana López");
    EXPECT_EQ(c.sDistribucion, "NORTE");
    EXPECT_EQ(c.sCadenaCloudDeLaInstitucion, institution);
    EXPECT_EQ(credenciales().cadenaDeConexionCloud(), CadenaDeConexionServidor(institution));
    EXPECT_EQ(credenciales().contrasenaCloud(), Settings::instance().value(setting::ServerPassword));
    EXPECT_EQ(c.iDiasDeVigenciaDeAlumnos, 365);
    // The server's clock, not this PC's.
    EXPECT_EQ(c.dFechaServidorCloud, c.dFechaServidor);
    EXPECT_LT(qAbs(c.dFechaServidor.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(view.progress, QList<int>({40, 50, 60, 70, 73, 76, 80}));

    // The session is this workstation's; the membership counts from the registration.
    EXPECT_EQ(institutionValue("SELECT sesion FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'").toInt(), 1);
    EXPECT_EQ(sessionMac("E00001"), fakes.identity->tag);
    EXPECT_EQ(institutionValue("SELECT usu_FechaVigencia FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'").toDateTime(),
              institutionValue("SELECT usu_fec_alta FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'").toDateTime().addDays(365));

    // The access log lives on the distributor's database, which stays open.
    EXPECT_TRUE(c.cnServidor->isOpen());
    db::Recordset row = onDistributor(
        "SELECT ins_ide, usu_ide, Version, Compilacion, Resolucion, MAC, NombreDeLaPC, NombreDeLaSesion "
        "FROM tbl_BitacoraDeAccesos");
    ASSERT_FALSE(row.eof());
    EXPECT_EQ(row["ins_ide"].text(), kIdDeLaInstitucion);
    EXPECT_EQ(row["usu_ide"].text(), "E00001");
    EXPECT_EQ(row["Version"].text(), "2");
    EXPECT_EQ(row["Compilacion"].text(), QStringLiteral("%1.%2").arg(kVersionMayor).arg(kRevision));
    EXPECT_EQ(row["Resolucion"].text(), "1366x768");
    EXPECT_EQ(row["MAC"].text(), fakes.identity->tag);
    EXPECT_EQ(row["NombreDeLaPC"].text(), fakes.identity->computer);
    EXPECT_EQ(row["NombreDeLaSesion"].text(), fakes.identity->user);
    row.moveNext();
    EXPECT_TRUE(row.eof());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// The distributor's connection dropped between the validation and the access log (a
// restart of the server or of its pooler): opened again without a question, one row.
TEST_F(CloudValidation, AccessLogIsWrittenOnceAfterTheDistributorConnectionDropped) {
    logAccesses();
    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    ASSERT_TRUE(ctx().bAccesoValido);
    asSuperuser("DELETE FROM tbl_BitacoraDeAccesos", distributor);
    dropSessionsOf(distributor);

    GrabaBitacoraDeAccesos();

    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" | ").toStdString();
    EXPECT_EQ(accessRows(), 1);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// A write that failed on the line may or may not have reached the server; the retry
// writes this login's row only when it is not there. An earlier login of the same pupil
// on this workstation in the same second has a row of its own, which neither stands in
// for this one nor is doubled.
TEST_F(CloudValidation, AccessLogRetryNeitherLosesNorDoublesTheRow) {
    logAccesses();
    const Error lineaPerdida(3, QStringLiteral("The connection to the database server was lost."),
                             ErrorClass::Unreachable);
    const struct {
        const char* what;
        std::function<void()> arm;
    } cases[] = {
        // Statements on the distributor: the transaction's id, then the insert.
        {"the insert never left", [&] { db::fault::failStatement(2, lineaPerdida, distributor); }},
        {"the commit's answer was lost", [&] { db::fault::loseCommitAnswer(1, distributor); }},
        // What a standby promoted without the commit looks like: the id may be called
        // committed there (given to another transaction), yet this login's row is not there.
        {"the commit's answer was lost and its row with it",
         [&] {
             db::fault::loseCommitAnswerAfter(1, distributor, [&] {
                 asSuperuser("DELETE FROM tbl_BitacoraDeAccesos WHERE Compilacion IS NOT NULL", distributor);
             });
         }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        valida(kIdDeLaInstitucion, "ana", "Clave-E1");
        ASSERT_TRUE(ctx().bAccesoValido);
        asSuperuser("DELETE FROM tbl_BitacoraDeAccesos", distributor);
        asSuperuser("INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, MAC) VALUES ('" +
                        ctx().sIdInstitucion + "', '" + ctx().sIdUsuario + "', '2', '" + ctx().sEtiquetaDeEquipo +
                        "')",
                    distributor);
        t.arm();
        GrabaBitacoraDeAccesos();
        db::fault::failStatement(0, Error(0, QString()));
        db::fault::loseCommitAnswer(0);

        EXPECT_EQ(accessRows(), 2);
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" | ").toStdString();
        EXPECT_TRUE(loggedProcedures().isEmpty());
        ctx().cnServidor->close();
        ctx().cnLocalBD->close();
    }
}

// vx-admin's server logins: each reaches its own database and no other, although they
// all log in with the settings' one password.
TEST_F(CloudValidation, EachServerLoginReachesOnlyItsOwnDatabase) {
    const QList<std::pair<QString, QString>> cases = {{institution, distributor}, {distributor, institution}};
    for (const auto& [login, otra] : cases) {
        SCOPED_TRACE(login.toStdString());
        const QString propia = CadenaDeConexionServidor(login);
        db::Connection cn;
        cn.setConnectionString(propia);
        EXPECT_NO_THROW(cn.open());
        cn.close();
        cn.setConnectionString(QString(propia).replace("Initial Catalog=" + login + ";", "Initial Catalog=" + otra + ";"));
        ASSERT_NE(cn.connectionString(), propia);
        EXPECT_THROW(cn.open(), Error);
    }
}

TEST_F(CloudValidation, RefusedAccountsAreToldWhy) {
    logAccesses();
    const struct {
        const char* what;
        QString setup;  // on the institution's database
        QString user, password;
        QString message;
    } cases[] = {
        {"wrong password", {}, "ana", "Clave-X", kNoValidos},
        {"student disabled", "UPDATE TBL_ALUMNOS SET usu_hab = 0 WHERE usu_ide = 'E00001'", "ana", "Clave-E1",
         "Ana López, tu cuenta se encuentra inactiva.\r\n\r\nConsulta con tu Profesor. "},
        {"teacher disabled", "UPDATE TBL_ALUMNOS SET usu_hab = 0 WHERE usu_ide = 'P00002'", "pedro", "Clave-P2",
         "Pedro Gil, tu cuenta se encuentra inactiva.\r\n\r\nSolicita apoyo al Administrador Veltrano de tu "
         "Institución. "},
        {"coordinator disabled", "UPDATE TBL_ALUMNOS SET usu_hab = 0 WHERE usu_ide = 'C00002'", "carla", "Clave-C2",
         "Carla Paz, tu cuenta se encuentra inactiva.\r\n\r\nSi es necesario, solicita ayuda del Coordinador "
         "Veltrano de tu Institución o al Centro de Atención Veltrano. "},
        {"student deactivated", "UPDATE TBL_ALUMNOS SET usu_sta_reg = 3 WHERE usu_ide = 'E00001'", "ana", "Clave-E1",
         "Ana tu membresía se encuentra inactiva.\r\n\r\nConsulta con tu Profesor o con el Administrador Veltrano de "
         "tu Institución."},
        // Only "E", "P" and "C" have a text of their own (last: it renames the coordinator).
        {"\"A\" coordinator disabled", "UPDATE TBL_ALUMNOS SET usu_hab = 0, usu_ide = 'A00002' WHERE usu_ide = 'C00002'",
         "carla", "Clave-C2", "Carla Paz, tu cuenta se encuentra inactiva.\r\n\r\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        onInstitution("UPDATE TBL_ALUMNOS SET usu_hab = 1, usu_sta_reg = 0");
        if (!t.setup.isEmpty()) onInstitution(t.setup);
        fakes.dialogs->clear();
        valida(kIdDeLaInstitucion, t.user, t.password);
        EXPECT_EQ(boxes(), QStringList{t.message});
        expectBoxStyles({64});
        EXPECT_FALSE(ctx().bAccesoValido);
        EXPECT_EQ(view.progress.last(), 80);
    }
    EXPECT_EQ(accessRows(), 0);
    EXPECT_EQ(institutionValue("SELECT COUNT(*) FROM TBL_ALUMNOS WHERE sesion <> 0").toInt(), 0);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(CloudValidation, MembershipCountsFromTheRegistrationDateOnEveryLogin) {
    // A validity date far ahead does not help: the login recomputes it.
    onInstitution("UPDATE TBL_ALUMNOS SET usu_fec_alta = ?, usu_FechaVigencia = ? WHERE usu_ide = 'E00001'",
                  {QDateTime(QDate(2020, 1, 10), QTime(0, 0)), QDateTime(QDate(2099, 12, 31), QTime(0, 0))});
    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    EXPECT_EQ(boxes(), QStringList{"Ana, tu membresía Veltrano ha terminado. (09-ene-2021)"});
    EXPECT_FALSE(ctx().bAccesoValido);
    EXPECT_EQ(institutionValue("SELECT usu_FechaVigencia FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'").toDateTime(),
              QDateTime(QDate(2021, 1, 9), QTime(0, 0)));
    EXPECT_EQ(institutionValue("SELECT sesion FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'").toInt(), 0);
}

TEST_F(CloudValidation, CoordinatorsOfBothKindsSkipTheSessionCheck) {
    holdSessionElsewhere("C00002");
    for (const char* id : {"C00002", "A00002"}) {
        SCOPED_TRACE(id);
        onInstitution("UPDATE TBL_ALUMNOS SET usu_ide = ? WHERE usu_usu = 'carla'", {QString::fromLatin1(id)});
        valida(kIdDeLaInstitucion, "carla", "Clave-C2");
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_TRUE(ctx().bAccesoValido);
        EXPECT_EQ(ctx().sIdUsuario, id);
        EXPECT_EQ(ctx().sNivel, "7");
        EXPECT_EQ(ctx().iIntentosSesion, 0);
        EXPECT_EQ(sessionMac(id), "otra-pc");
    }
}

TEST_F(CloudValidation, AnIdOfUnknownKindNeverKeepsTheLevelOfAnEarlierLogin) {
    // A teacher validated earlier in this run leaves level 4 behind; a user of no known
    // kind must not inherit it (it would choose the teacher's panel for that user).
    valida(kIdDeLaInstitucion, "pedro", "Clave-P2");
    ASSERT_EQ(ctx().sNivel, "4");
    onInstitution("UPDATE TBL_ALUMNOS SET usu_ide = 'X00002' WHERE usu_usu = 'carla'");
    valida(kIdDeLaInstitucion, "carla", "Clave-C2");
    EXPECT_EQ(ctx().sIdUsuario, "X00002");
    EXPECT_TRUE(ctx().sNivel.isEmpty());
}

TEST_F(CloudValidation, SessionOnAnotherWorkstationIsAskedForOrEnds) {
    holdSessionElsewhere("E00001");
    fakes.dialogs->pushAnswers({vbNo});
    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    EXPECT_EQ(boxes(), QStringList{kPreguntaDeSesion});
    expectBoxStyles({36});
    EXPECT_FALSE(ctx().bAccesoValido);
    EXPECT_TRUE(ctx().bSesionOcupada);
    EXPECT_EQ(sessionMac("E00001"), "otra-pc");

    fakes.dialogs->clear();
    fakes.dialogs->pushAnswers({vbYes});
    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    EXPECT_EQ(boxes(), QStringList{kPreguntaDeSesion});
    EXPECT_TRUE(ctx().bAccesoValido);
    EXPECT_EQ(sessionMac("E00001"), fakes.identity->tag);

    // Without a confirmed profile nobody is asked: once the counter calls for a check,
    // a session held elsewhere ends the program.
    installProfileForm(true);
    holdSessionElsewhere("E00002");
    fakes.dialogs->clear();
    ctx().iIntentosSesion = 6;
    EXPECT_TRUE(endsProgram([&] { valida(kIdDeLaInstitucion, "beto", "Clave-E2"); }));
    EXPECT_EQ(boxes(), QStringList{kAvisoDeSesion});
    expectBoxStyles({64});
    EXPECT_TRUE(formCalls.isEmpty());
}

TEST_F(CloudValidation, FirstLoginOfTheRunWithoutProfileOpensTheForm) {
    logAccesses();
    // The counter lets the first check of the run pass without the database.
    holdSessionElsewhere("E00002");
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        ctx().iIntentosSesion = 0;
        formCalls.clear();
        installProfileForm(confirm);
        valida(kIdDeLaInstitucion, "beto", "Clave-E2");
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_EQ(formCalls, QStringList{"FRMLOGIN"});
        EXPECT_FALSE(entrarEnabledDuringForm);
        EXPECT_TRUE(view.entrarEnabled);
        EXPECT_FALSE(view.progressShown);
        EXPECT_EQ(ctx().bAccesoValido, confirm);
        EXPECT_EQ(accessRows(), confirm ? 1 : 0);
    }
    EXPECT_EQ(sessionMac("E00002"), "otra-pc");
}

TEST_F(CloudValidation, SessionCheckThatFailedOnceIsAskedAgainAndLetsTheUserIn) {
    // The session write fails on the server: the first check fails and is logged; the
    // second passes by the counter and lets the user in, the profile left for next time.
    asSuperuser("CREATE FUNCTION vx_falla() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN RAISE EXCEPTION 'sesion no disponible'; END$$; "
                "CREATE TRIGGER vx_falla BEFORE UPDATE OF sesion ON tbl_alumnos "
                "FOR EACH ROW EXECUTE FUNCTION vx_falla();",
                institution);
    installProfileForm(false);
    ctx().iIntentosSesion = 6;
    valida(kIdDeLaInstitucion, "beto", "Clave-E2");
    EXPECT_EQ(loggedProcedures(), QStringList{"ValidaSesion"});
    EXPECT_TRUE(formCalls.isEmpty());
    EXPECT_TRUE(ctx().bAccesoValido);
    EXPECT_FALSE(ctx().bAutentificado);
}

TEST_F(CloudValidation, NewerVersionIsOffered) {
    onDistributor("UPDATE TBL_PARAMETROS SET VersionActual = ?, CompilacionActual = 0", {kVersionMayor + 1});

    // No: the login goes on.
    fakes.dialogs->pushAnswers({vbNo});
    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    EXPECT_EQ(boxes(), QStringList{kNuevaVersion});
    expectBoxStyles({324});
    EXPECT_TRUE(ctx().bAccesoValido);

    ASSERT_TRUE(ctx().cnLocalBD && ctx().cnLocalBD->isOpen());

    // Yes, then the update's own question declined: back to the login window, no access,
    // and the institution's connection begun in the background is let go.
    ctx().cnLocalBD->close();
    fakes.dialogs->clear();
    view.progress.clear();
    fakes.dialogs->pushAnswers({vbYes, vbNo});
    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    EXPECT_EQ(boxes(), QStringList({kNuevaVersion, kCerrarParaActualizar}));
    EXPECT_FALSE(ctx().bAccesoValido);
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    EXPECT_FALSE(ctx().cnLocalBD->isOpening());
    EXPECT_EQ(view.progress, QList<int>({40, 50}));
    EXPECT_FALSE(view.progressShown);
    EXPECT_TRUE(view.entrarEnabled);
    EXPECT_TRUE(ctx().sFormularioQueLlama.isEmpty());
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
}

// Accepting the offer: the engine is downloaded and started with the 10-character ID as
// typed, and an engine signed for an older release than the offered one is refused, the
// error log naming the same ID.
TEST_F(CloudValidation, TheAcceptedUpdateStartsTheEngineWithTheTypedId) {
    onDistributor("UPDATE TBL_PARAMETROS SET VersionActual = ?, CompilacionActual = 0", {kVersionMayor + 1});
    const vxadmin::SigningKeyPair keys = vxadmin::generateSigningKeyPair();
    settings.set(setting::UpdatePublicKey, keys.publicKeyHex);
    const QByteArray engine = "#!/bin/sh\n# motor\n";
    QByteArray signature;
    vxtest::HttpServer web;
    web.routes().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        const bool sig = req.path.size() > 4 && req.path.compare(req.path.size() - 4, 4, ".sig") == 0;
        res.set_content((sig ? signature : engine).toStdString(), "application/octet-stream");
    });
    web.start();
    settings.set(setting::WebDownloadUrl, QStringLiteral("http://127.0.0.1:%1").arg(web.port()));
    auto signFor = [&](int version) {
        QTemporaryDir dir;
        QFile f(dir.filePath("motor"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(engine) == engine.size());
        f.close();
        QString error;
        EXPECT_TRUE(vxadmin::signFile(f.fileName(), keys.secretKeyHex, &error, vxadmin::EngineRelease{version, 0}));
        QFile s(f.fileName() + ".sig");
        EXPECT_TRUE(s.open(QIODevice::ReadOnly));
        return s.readAll();
    };

    db.station("UPDATE TBL_PARAMETROS SET VersionPlataforma = ?", {2});  // a Cloud station downloads
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(proxy);

    // Signed for the running version: older than the offer, never started.
    signature = signFor(kVersionMayor);
    const QString idAntes = ctx().sIdInstitucion;
    fakes.dialogs->pushAnswers({vbYes, vbYes});
    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
    EXPECT_EQ(loggedProcedures().count("DownExe"), 6) << boxes().join(" | ").toStdString();
    const QString log = QString::fromUtf8(db.app().readFile("Base de datos/LogVX.txt"));
    EXPECT_TRUE(log.contains("ID VX: " + kIdDeLaInstitucion + "\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("anterior a la versión")) << log.toStdString();
    EXPECT_EQ(ctx().sIdInstitucion, idAntes) << "the login stores the ID only when it succeeds";

    signature = signFor(kVersionMayor + 1);
    fakes.dialogs->clear();
    fakes.dialogs->pushAnswers({vbYes, vbYes});
    EXPECT_TRUE(endsProgram([&] { valida(kIdDeLaInstitucion, "ana", "Clave-E1"); }));
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls[0].parameters, "2;;" + kIdDeLaInstitucion);
    EXPECT_EQ(fakes.shell->calls[0].started, engine);
}

TEST_F(CloudValidation, InstitutionLoginInTheAlternativePasswordForm) {
    const QString alternative = "@" + Settings::instance().value(setting::ServerPassword).remove('@');
    setInstitutionPassword(alternative);

    valida(kIdDeLaInstitucion, "ana", "Clave-E1");
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(ctx().bAccesoValido);
    EXPECT_EQ(credenciales().contrasenaCloud(), alternative);
    EXPECT_TRUE(credenciales().cadenaDeConexionCloud().endsWith("Password=" + alternative + ";"));
}

TEST_F(CloudValidation, InstitutionLoginRefusedInBothFormsAsksThenEnds) {
    setInstitutionPassword(QStringLiteral("nada-que-ver"));

    // One try in the alternative form, then the question at every refusal.
    fakes.dialogs->pushAnswers({vbYes, vbNo});
    EXPECT_TRUE(endsProgram([&] { valida(kIdDeLaInstitucion, "ana", "Clave-E1"); }));
    EXPECT_EQ(boxes(), QStringList({kSinConexionCloud, kSinConexionCloud}));
    expectBoxStyles({68, 68});
    EXPECT_EQ(loggedProcedures(), QStringList{"DBServerCloud"});
}

TEST_F(CloudValidation, MembershipInstitutionIsLeftOutOfTheReopeningSessionRule) {
    // After a Cloud login sIdInstitucion holds the whole 10-character ID.
    holdSessionElsewhere("E00001");
    const struct {
        QString institucion;
        bool ends;
    } cases[] = {{"MEMBER01KR", false}, {kIdDeLaInstitucion, true}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.institucion.toStdString());
        PlatformContext& c = ctx();
        if (c.cnLocalBD->isOpen()) c.cnLocalBD->close();
        credenciales().setCadenaDeConexionCloud(CadenaDeConexionServidor(institution));
        c.sIdInstitucion = t.institucion;
        c.sTerminacionID = t.institucion.right(4);
        c.sIdUsuario = "E00001";
        c.iIntentosSesion = 6;
        fakes.dialogs->clear();
        bool result = false;
        EXPECT_EQ(endsProgram([&] { result = DBServerCloud(); }), t.ends);
        EXPECT_EQ(boxes(), t.ends ? QStringList{kAvisoDeSesion} : QStringList{});
        if (!t.ends) {
            EXPECT_TRUE(result);
        }
        EXPECT_EQ(sessionMac("E00001"), "otra-pc");
    }
}

}  // namespace
