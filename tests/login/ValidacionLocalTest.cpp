// The reads around the local validation: institution, colour, parameters, membership
// renewal and the server date.
#include <gtest/gtest.h>

#include "LoginFixture.h"
#include "login/ConnLocalBD.h"
#include "login/ServerConnections.h"
#include "login/ValidacionLocal.h"

using namespace vx;
using namespace vx::test;

namespace {

// Each test starts with the local database connected.
class ValidacionLocalTest : public LoginFixture {
protected:
    ValidacionLocalTest() { EXPECT_TRUE(ConnLocalBD()); }
};

// The lower-case ins_ide is read upper-cased. The 2001 institution is skipped in favour of the
// newest row. The ending "01xy" is also upper-cased. Once TBL_PARAMETROS is empty, Validaciones
// still succeeds but leaves sIdSinc empty.
TEST_F(ValidacionLocalTest, ValidacionesReadsTheNewestInstitutionAndTheUpdateState) {
    db.platform("UPDATE TBL_INSTITUCION SET ins_ide = 'abcdef'");
    db.platform("INSERT INTO TBL_INSTITUCION (ins_ide, ins_nom, ins_fec_alta) VALUES ('viejo1', 'Vieja', ?)",
                {QDateTime(QDate(2001, 1, 1), QTime())});
    db.setPlatformParameter("Testo1", "01xy");
    db.setPlatformParameter("IdSinc", "1");
    EXPECT_TRUE(Validaciones());
    EXPECT_EQ(ctx().sIdInstitucion, "ABCDEF");
    EXPECT_EQ(ctx().sNombreInstitucion, "Escuela de Prueba");
    EXPECT_EQ(ctx().sTerminacionID, "01XY");
    EXPECT_EQ(ctx().sIdSinc, "1");

    db.platform("DELETE FROM TBL_PARAMETROS");
    EXPECT_TRUE(Validaciones());
    EXPECT_EQ(ctx().sIdSinc, "") << "no parameter row reads as an update under way";
}

// A null ending makes Validaciones return false and logs an error under its own name.
TEST_F(ValidacionLocalTest, NullEndingFailsAndIsLogged) {
    db.setPlatformParameter("Testo1", QVariant());
    EXPECT_FALSE(Validaciones());
    EXPECT_EQ(loggedProcedures(), QStringList{"Validaciones"});
}

// An empty institution table shows a style-64 notice. Both connections are closed before
// ProgramEnd is thrown.
TEST_F(ValidacionLocalTest, NoInstitutionClosesTheDatabasesAndEnds) {
    db.platform("DELETE FROM TBL_INSTITUCION");
    EXPECT_THROW(Validaciones(), ProgramEnd);
    EXPECT_EQ(fakes.dialogs->texts(), QStringList{"El sistema no se encuentra disponible en este momento.\r\n\r\n"
                                                  "Consulta con el Administrador Veltrano de tu Institución"});
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    EXPECT_FALSE(ctx().cnVXDataBase->isOpen());
}

// Values that fit sixteen bits are returned as stored, including 0 and -2. 16777215 does not fit
// and reads as 1, as do null, a missing user, and a user looked up in the wrong table.
TEST_F(ValidacionLocalTest, ColourIsASixteenBitValueOrOne) {
    db.addUsers({{.id = "E00001", .cRojo = 255},
                 {.id = "E00002", .cRojo = 0},
                 {.id = "E00003", .cRojo = 16777215},
                 {.id = "E00004", .cRojo = QVariant()},
                 {.id = "P00001", .cRojo = -2}});
    const QList<QPair<QString, int>> alumnos = {{"E00001", 255}, {"E00002", 0}, {"E00003", 1}, {"E00004", 1}, {"E09999", 1}};
    for (const auto& [id, esperado] : alumnos) EXPECT_EQ(LeeCRojoDelUsuario(id, "ALUMNOS"), esperado) << id.toStdString();
    EXPECT_EQ(LeeCRojoDelUsuario("P00001", "PROFESORES"), -2);
    EXPECT_EQ(LeeCRojoDelUsuario("E00001", "PROFESORES"), 1) << "students have no teacher row";
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// Only a stored true grants permission. False, null and a missing parameter row all read as false,
// and none of these cases logs an error.
TEST_F(ValidacionLocalTest, TeacherMayUpdateOnlyWhenTheParameterSaysTrue) {
    const QList<QPair<QVariant, bool>> cases = {{true, true}, {false, false}, {QVariant(), false}};
    for (const auto& [valor, esperado] : cases) {
        db.setPlatformParameter("ElProfesorPuedeActualizarParametros", valor);
        EXPECT_EQ(ChecaSiElProfesorPuedeActualizarLaBD(), esperado) << valor.toString().toStdString();
    }
    db.platform("DELETE FROM TBL_PARAMETROS");
    EXPECT_FALSE(ChecaSiElProfesorPuedeActualizarLaBD());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// Only an explicit false denies the student. Null and a missing row both leave the flag true, even
// after it was set false beforehand.
TEST_F(ValidacionLocalTest, StudentPasswordPermissionDefaultsToTrue) {
    db.setPlatformParameter("PermitirAlumnoCambiarContrasena", false);
    LeePermitirAlumnoCambiarContrasena();
    EXPECT_FALSE(ctx().bPermitirAlumnoCambiarContrasena);
    db.setPlatformParameter("PermitirAlumnoCambiarContrasena", QVariant());
    LeePermitirAlumnoCambiarContrasena();
    EXPECT_TRUE(ctx().bPermitirAlumnoCambiarContrasena);
    db.platform("DELETE FROM TBL_PARAMETROS");
    ctx().bPermitirAlumnoCambiarContrasena = false;
    LeePermitirAlumnoCambiarContrasena();
    EXPECT_TRUE(ctx().bPermitirAlumnoCambiarContrasena);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// With 30 days of validity, E00001's stored date becomes 2024-01-10 + 30 = 2024-02-09. The date
// passed in becomes 2024-03-04 + 30 = 2024-04-03. E00002's row keeps 2024-03-04.
TEST_F(ValidacionLocalTest, RenewalCountsTheStoredDateFromRegistrationAndTheMemoryDateFromTheOldOne) {
    db.platform("UPDATE TBL_INSTITUCION SET ins_DiasDeVigenciaDeAlumnos = 30");
    db.addUsers({{.id = "E00001", .validUntil = QDateTime(QDate(2024, 3, 4), QTime()),
                  .registered = QDateTime(QDate(2024, 1, 10), QTime())},
                 {.id = "E00002", .validUntil = QDateTime(QDate(2024, 3, 4), QTime())}});
    ctx().sIdInstitucion = "ABCDEF";
    ctx().sIdUsuario = "E00001";
    QDateTime vigencia(QDate(2024, 3, 4), QTime());
    RecalculaVigenciaDeMembresia(vigencia);
    EXPECT_EQ(vigencia.date(), QDate(2024, 4, 3));
    auto guardada = [&](const char* id) {
        return db.platformValue("SELECT usu_FechaVigencia FROM TBL_ALUMNOS WHERE usu_ide = ?", {id}).toDateTime().date();
    };
    EXPECT_EQ(guardada("E00001"), QDate(2024, 2, 9));
    EXPECT_EQ(guardada("E00002"), QDate(2024, 3, 4)) << "only the user's own row";

    // A failure leaves the date in memory as it was.
    db.platform("UPDATE TBL_INSTITUCION SET ins_DiasDeVigenciaDeAlumnos = NULL");
    RecalculaVigenciaDeMembresia(vigencia);
    EXPECT_EQ(vigencia.date(), QDate(2024, 4, 3));
    EXPECT_EQ(loggedProcedures(), QStringList{"RecalculaVigenciaDeMembresia"});
}

// In platform version 1, FechaServer reads the clock through TBL_GETDATE's vGETDATE, and the
// stored value equals dFechaServidor afterwards.
TEST_F(ValidacionLocalTest, ServerDateIsTheDatabaseNowInLocalMode) {
    ctx().iVersionPlataforma = 1;
    fakes.clock->setNow(QDateTime(QDate(2024, 6, 1), QTime(8, 15, 30)));
    EXPECT_TRUE(FechaServer());
    EXPECT_EQ(ctx().dFechaServidor, QDateTime(QDate(2024, 6, 1), QTime(8, 15, 30)));
    EXPECT_EQ(db.platformValue("SELECT vGETDATE FROM TBL_GETDATE").toDateTime(), ctx().dFechaServidor);

    // Without its row the PC's date stands in.
    db.platform("DELETE FROM TBL_GETDATE");
    fakes.clock->setNow(QDateTime(QDate(2024, 6, 2), QTime(9, 0)));
    EXPECT_TRUE(FechaServer());
    EXPECT_EQ(ctx().dFechaServidor, QDateTime(QDate(2024, 6, 2), QTime(9, 0)));

    // A failure keeps the last date and is logged.
    db.platform("DROP TABLE TBL_GETDATE");
    EXPECT_FALSE(FechaServer());
    EXPECT_EQ(ctx().dFechaServidor, QDateTime(QDate(2024, 6, 2), QTime(9, 0)));
    EXPECT_EQ(loggedProcedures(), QStringList{"FechaServer"});
}

}  // namespace
