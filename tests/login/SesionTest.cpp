// Session control, access log and the account updates of a confirmed profile.
#include <gtest/gtest.h>

#include "LoginFixture.h"
#include <QFile>
#include <QTemporaryDir>

#include "core/Version.h"
#include "login/ConnLocalBD.h"
#include "login/Sesion.h"
#include "platform/Identity.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"
#include "workstation/EntornoVeltrano.h"

using namespace vx;
using namespace vx::test;

namespace {

// Fixture with two students: ana has a free session, and beto holds an open one from workstation
// "OTRA-PC". Each test starts with the local database open and the session counter at 6.
class SesionTest : public LoginFixture {
protected:
    SesionTest() {
        db.addUsers({{.id = "E00123", .userName = "ana", .password = "clave1"},
                     {.id = "E00200", .userName = "beto", .password = "clave2", .session = 1, .mac = "OTRA-PC"}});
        // Setting the counter to 6 makes the first ValidaSesion call in each test a real database
        // check. A real check leaves the counter at 1, so the next five calls are let through
        // unchecked.
        EXPECT_TRUE(ConnLocalBD());
        // The throttle lets the first six calls through; these tests look at the check itself.
        ctx().iIntentosSesion = 6;
    }

    // Returns a session row as "flag/MAC". A free row reads "0/"; beto's starting row reads
    // "1/OTRA-PC".
    QString sesionDe(const QString& id) {
        db::Recordset rs = db.platform("SELECT Sesion, MAC FROM TBL_ALUMNOS WHERE usu_ide = ?", {id});
        return QString(rs["Sesion"].toBool() ? "1/" : "0/") + rs["MAC"].text();
    }

    // This is the MAC value ValidaSesion writes when this workstation takes a session, so the
    // expected rows are built from it.
    const QString tag = fakes.identity->workstationTag();
    // Shared first paragraph of both messages about a session open elsewhere. The asking and the
    // telling variants differ only in their second sentence.
    const QString otraSesion = QStringLiteral(
        "El sistema detectó que ya existe una sesión iniciada con tus claves de acceso en otro equipo.\r\n\r\n");
};

// IDs starting with P, C or A, including lower case, return true before the counter or the
// database is touched. The counter stays at 6, even though 6 would otherwise force a check.
TEST_F(SesionTest, StaffIsNeverCheckedAndTouchesNoDatabase) {
    // With no connection, any query would fail, so the passes below prove no query was made.
    ctx().cnLocalBD.reset();  // any database access would fail
    for (const char* id : {"P00001", "C00001", "A00010", "p00002"}) {
        EXPECT_TRUE(ValidaSesion(id, true)) << id;
        EXPECT_EQ(ctx().iIntentosSesion, 6) << id;
    }
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// Starting from 0, calls 1 to 6 pass unchecked and call 7 checks. The check resets the counter to
// 1, so calls 8 to 12 pass and call 13 checks again.
TEST_F(SesionTest, ThrottleLooksAtTheDatabaseOnTheSeventhCallAndThenEverySixth) {
    ctx().iIntentosSesion = 0;
    // A student with no row: every real check answers False.
    QList<bool> answers;
    // E99999 has no row, so only the checked calls return false. That makes the throttle pattern
    // visible in the answers.
    for (int i = 0; i < 13; ++i) answers << ValidaSesion("E99999", true);
    const QList<bool> expected = {true, true, true, true, true, true, false,
                                  true, true, true, true, true, false};
    EXPECT_EQ(answers, expected);
    // The 13th call was a check, which set the counter back to 1.
    EXPECT_EQ(ctx().iIntentosSesion, 1);
}

TEST_F(SesionTest, FreeSessionIsTakenForThisWorkstation) {
    // Lower-case "e00123" still finds E00123's row and claims it. The check resets the counter to
    // 1.
    EXPECT_TRUE(ValidaSesion("e00123", true));  // the letter is compared in upper case
    EXPECT_EQ(ctx().iIntentosSesion, 1);
    // Both calls fall inside the throttle window, so they return true without reading the row.
    EXPECT_TRUE(ValidaSesion("E00123", true) && ValidaSesion("E00123", true));  // throttled
    // The free row was marked open with this workstation's tag.
    EXPECT_EQ(sesionDe("E00123"), "1/" + tag);
    EXPECT_FALSE(ctx().bSesionOcupada);
}

// A row already open under this workstation's own tag passes without a question, even with asking
// turned off. The row is left unchanged.
TEST_F(SesionTest, OwnOpenSessionPasses) {
    db.platform("UPDATE TBL_ALUMNOS SET Sesion = 1, MAC = ? WHERE usu_ide = 'E00123'", {tag});
    EXPECT_TRUE(ValidaSesion("E00123", false));
    EXPECT_EQ(sesionDe("E00123"), "1/" + tag);
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

// A session held elsewhere triggers a question. The style-36 box shows the shared paragraph plus
// the question. Answering yes rewrites the MAC to this workstation and leaves the busy flag clear.
TEST_F(SesionTest, SessionElsewhereAskedYesTakesItOver) {
    fakes.dialogs->setNextAnswer(vbYes);
    EXPECT_TRUE(ValidaSesion("E00200", true));
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, otraSesion + "¿Quieres cerrar la sesión y trabajar en este equipo?");
    EXPECT_EQ(fakes.dialogs->lastBox().style, 36);
    EXPECT_EQ(fakes.dialogs->lastBox().title, "Veltrano");
    EXPECT_EQ(sesionDe("E00200"), "1/" + tag);
    EXPECT_FALSE(ctx().bSesionOcupada);
}

// Answering no returns false and sets bSesionOcupada. The other workstation keeps the row.
TEST_F(SesionTest, SessionElsewhereAskedNoLeavesItAndMarksItBusy) {
    fakes.dialogs->setNextAnswer(vbNo);
    EXPECT_FALSE(ValidaSesion("E00200", true));
    EXPECT_TRUE(ctx().bSesionOcupada);
    EXPECT_EQ(sesionDe("E00200"), "1/OTRA-PC");
}

// With asking off, an open session elsewhere produces a style-64 notice. The flag is set as busy
// and ProgramEnd is thrown, while the row stays with OTRA-PC.
TEST_F(SesionTest, SessionElsewhereWithoutQuestionTellsAndEnds) {
    EXPECT_THROW(ValidaSesion("E00200", false), ProgramEnd);
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text,
              otraSesion + "Tu sesión en esta PC se cerrará y será necesario que vuelvas a ingresar.");
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
    EXPECT_TRUE(ctx().bSesionOcupada);
    EXPECT_EQ(sesionDe("E00200"), "1/OTRA-PC");
}

// The quoted text is bound as an ID value, so it matches no row and returns false. ana's free row
// is untouched and nothing is logged as an error.
TEST_F(SesionTest, StudentIdWithQuoteIsOnlyEverAValue) {
    EXPECT_FALSE(ValidaSesion("E' OR '1'='1", true));
    EXPECT_EQ(sesionDe("E00123"), "0/");
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(SesionTest, AbrirSesionAdmitsTheUser) {
    ctx().bAccesoValido = false;
    AbrirSesion();
    EXPECT_TRUE(ctx().bAccesoValido);
}

// In platform version 2, an empty user ID and a session held by another PC each stop the cloud
// close early. Neither case reaches the network check or shows a dialog.
TEST_F(SesionTest, ClosingTheCloudSessionDoesNothingWithoutUserOrWhenAnotherPcHoldsIt) {
    ctx().iVersionPlataforma = 2;
    ctx().sIdUsuario.clear();
    CierraSesionCloudLogIn();
    ctx().sIdUsuario = "E00200";
    ctx().bSesionOcupada = true;
    CierraSesionCloudLogIn();
    EXPECT_EQ(fakes.network->checkCalls, 0) << "the cloud database was never reached";
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

// ---- access log

class BitacoraTest : public SesionTest {
protected:
    // Counts every row in the access log.
    int filas() { return db.platformValue("SELECT COUNT(*) FROM TBL_BitacoraDeAccesos").toInt(); }
};

// ins_ide joins institution and ending: "ABCDEF" + "01XY" gives "ABCDEF01XY". Compilacion is
// kVersionMayor.kRevision. Resolucion comes from TextoDeResolucion on the screen size. Exactly one
// row is written.
TEST_F(BitacoraTest, LocalRowCarriesTheFullIdVersionBuildAndScreen) {
    db.setPlatformParameter("GrabarBitacoraDeAccesos", true);
    PlatformContext& c = ctx();
    c.iVersionPlataforma = 1;
    c.sIdInstitucion = "ABCDEF";
    c.sTerminacionID = "01XY";
    c.sIdUsuario = "E00123";
    c.sngAnchoPantallaPx = 1366;
    c.sngAltoPantallaPx = 768;
    GrabaBitacoraDeAccesos();
    db::Recordset rs = db.platform("SELECT * FROM TBL_BitacoraDeAccesos");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["ins_ide"].text(), "ABCDEF01XY");
    EXPECT_EQ(rs["usu_ide"].text(), "E00123");
    EXPECT_EQ(rs["Version"].text(), "1");
    EXPECT_EQ(rs["Compilacion"].text(), QString::number(kVersionMayor) + "." + QString::number(kRevision));
    EXPECT_EQ(rs["Resolucion"].text(), "1366x768");
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
}

// The first call finds the parameter off. The second call finds no parameter row at all. Neither
// case writes a row or logs an error.
TEST_F(BitacoraTest, NothingIsWrittenWhenOffOrWithoutParameters) {
    ctx().iVersionPlataforma = 1;
    GrabaBitacoraDeAccesos();  // the template has it off
    db.platform("DELETE FROM TBL_PARAMETROS");
    GrabaBitacoraDeAccesos();
    EXPECT_EQ(filas(), 0);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// Each dimension is printed without trailing zeros: 1366 gives "1366", and 1280.5 keeps its
// fraction.
TEST_F(BitacoraTest, ScreenSizeInShortestForm) {
    EXPECT_EQ(TextoDeResolucion(1366, 768), "1366x768");
    EXPECT_EQ(TextoDeResolucion(1280.5f, 720), "1280.5x720");
}

// ---- administrator profile

TEST_F(SesionTest, AdministratorOfThePcPassesQuietly) {
    // An administrator account returns true without any dialog.
    fakes.identity->administrator = true;
    EXPECT_TRUE(PerfilAdministrador());
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

// USERNAME and USER are both set so that whichever variable is read, the name matches the identity
// fake. The style-64 box names the user twice.
TEST_F(SesionTest, OtherAccountIsToldItIsNoAdministrator) {
    fakes.identity->administrator = false;
    fakes.identity->user = "maria";
    qputenv("USERNAME", "maria");
    qputenv("USER", "maria");
    EXPECT_FALSE(PerfilAdministrador());
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text,
              "ATENCIÓN:\r\n\r\nmaria\r\n\r\nEl Usuario actual en esta PC (maria) no tiene Perfil de Administrador.");
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
}

// ---- group names and built-in accounts

TEST_F(SesionTest, GroupNamesFollowTheConfirmedName) {
    // Only "ABCDEF" is used to match gru_ins_ide. The special-group call renames P00001 to "GRUPO
    // DE " plus the upper-cased name, and the catalogue call renames PC0001 to "CATÁLOGO DE " plus
    // it. The apostrophe is kept. P00002 and the other institution's P00001 stay "x".
    ctx().sIdInstitucion = "ABCDEF01XY";  // only the first six characters name the institution
    for (const char* g : {"P00001", "PC0001", "P00002"})
        db.platform("INSERT INTO TBL_GRUPOS (gru_ins_ide, gru_ide, gru_nom) VALUES ('ABCDEF', ?, 'x')", {g});
    db.platform("INSERT INTO TBL_GRUPOS (gru_ins_ide, gru_ide, gru_nom) VALUES ('OTRA01', 'P00001', 'x')");
    ActualizarNombreDelGrupoEspecial("P00001", "José O'Neil");
    ActualizarNombreDelGrupoCatalogo("P00001", "José O'Neil");
    db::Recordset rs = db.platform("SELECT gru_ins_ide, gru_ide, gru_nom FROM TBL_GRUPOS ORDER BY gru_ins_ide, gru_ide");
    QStringList rows;
    for (; !rs.eof(); rs.moveNext())
        rows << rs["gru_ins_ide"].text() + "/" + rs["gru_ide"].text() + "/" + rs["gru_nom"].text();
    EXPECT_EQ(rows, QStringList({"ABCDEF/P00001/GRUPO DE JOSÉ O'NEIL", "ABCDEF/P00002/x",
                                 "ABCDEF/PC0001/CATÁLOGO DE JOSÉ O'NEIL", "OTRA01/P00001/x"}));
}

// Each field is trimmed before storing. The name is then cut to 30 characters. The password is cut
// to 20, so "nueva-clave-de-mas-de-veinte" becomes "nueva-clave-de-mas-d". Every row under C00001
// or P00001 in each of the four tables gets the same values, and each table must hold at least one
// such row.
TEST_F(SesionTest, BuiltInAccountIsUpdatedInEveryTableUnderBothIds) {
    db.addUsers({{.id = "C00001", .userName = "coord", .password = "c"},
                 {.id = "P00001", .userName = "prof", .password = "p"}});
    db.platform("INSERT INTO TBL_ADMINISTRADORES (usu_ins_ide, usu_ide, usu_nom) VALUES ('ABCDEF', 'C00001', 'x')");
    db.platform("INSERT INTO TBL_PROFESORES (usu_ins_ide, usu_ide, usu_nom) VALUES ('ABCDEF', 'C00001', 'x')");
    const QString largo = QString(40, 'n');
    ActualizaAlAdministrador("P00001", "  " + largo + "  ", " Ruiz ", " a@b.example ", " nueva-clave-de-mas-de-veinte ");
    for (const char* tabla : {"TBL_COORDINADORES", "TBL_ADMINISTRADORES", "TBL_PROFESORES", "TBL_ALUMNOS"}) {
        db::Recordset rs = db.platform(QString("SELECT usu_ide, usu_nom, usu_ape, usu_cor, usu_con FROM %1 "
                                               "WHERE usu_ide IN ('C00001', 'P00001')")
                                           .arg(tabla));
        int n = 0;
        for (; !rs.eof(); rs.moveNext(), ++n) {
            SCOPED_TRACE(QString("%1 %2").arg(tabla, rs["usu_ide"].text()).toStdString());
            EXPECT_EQ(rs["usu_nom"].text(), QString(30, 'n'));
            EXPECT_EQ(rs["usu_ape"].text(), "Ruiz");
            EXPECT_EQ(rs["usu_cor"].text(), "a@b.example");
            EXPECT_EQ(rs["usu_con"].text(), "nueva-clave-de-mas-d");
        }
        EXPECT_GT(n, 0) << tabla;
    }
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// Runs a full session handover between two machines that share one database. Each machine's tag is
// derived from its own machine-id file.
TEST_F(SesionTest, TwoWorkstationsShareOneDatabaseEachWithItsOwnTag) {
    // Two machines, each with the start-up's own tag from its machine id.
    QTemporaryDir ids;
    // Writes the machine ID to a file, points the setting at it and installs a fresh
    // LinuxIdentity. It then returns the tag EtiquetaDeEquipo derives, so the same ID must give
    // the same tag.
    auto tagOf = [&](const QString& name, const QByteArray& machineId) {
        QFile f(ids.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(machineId + "\n");
        f.close();
        Settings::instance().set(QString::fromLatin1(setting::MachineIdFile), f.fileName());
        services().identity = std::make_shared<LinuxIdentity>();
        return EtiquetaDeEquipo();
    };
    const QString a = tagOf("a", "11112222333344445555666677778888");
    const QString b = tagOf("b", "88887777666655554444333322221111");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_NE(a, b);
    EXPECT_EQ(tagOf("a", "11112222333344445555666677778888"), a);

    // Switching machines resets the counter to 6, so the next call checks the database, and clears
    // the recorded dialogs.
    auto enEquipo = [&](const QString& tag) {
        ctx().sEtiquetaDeEquipo = tag;
        ctx().iIntentosSesion = 6;
        fakes.dialogs->clear();
    };
    enEquipo(a);
    EXPECT_TRUE(ValidaSesion("E00123", true));
    EXPECT_EQ(sesionDe("E00123"), "1/" + a);

    enEquipo(b);
    fakes.dialogs->pushAnswers({vbNo});
    // B's no leaves A's claim in place after exactly one question.
    EXPECT_FALSE(ValidaSesion("E00123", true));
    EXPECT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(sesionDe("E00123"), "1/" + a);

    enEquipo(b);
    fakes.dialogs->pushAnswers({vbYes});
    EXPECT_TRUE(ValidaSesion("E00123", true));
    EXPECT_EQ(sesionDe("E00123"), "1/" + b);

    // Workstation A's next check finds the session gone and ends.
    enEquipo(a);
    // A now finds B's tag on the row. With asking off, A is told and ends, and B keeps the
    // session.
    EXPECT_THROW(ValidaSesion("E00123", false), ProgramEnd);
    EXPECT_EQ(sesionDe("E00123"), "1/" + b);
}

}  // namespace
