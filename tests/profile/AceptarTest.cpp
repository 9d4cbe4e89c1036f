// The accept of the profile form on a real platform database: who is written where,
// what a refusal leaves untouched, and what the login finds afterwards.
#include <gtest/gtest.h>

#include "FakeAutentificarView.h"
#include "PerfilFixture.h"
#include "core/Credenciales.h"
#include "login/Recordar.h"
#include "profile/Autentificar.h"

namespace vx::test {
namespace {

using Campo = IAutentificarView::Campo;

// The exact text of the refusal when the address belongs to another student; it is compared word
// for word.
const QString kCorreoUsado = QStringLiteral("El correo electrónico ya existe. Proporciona uno distinto.");

class Aceptar : public PerfilFixture {};

// Every box carries spaces around its value; the context, the welcome text, the stored password
// and the student row all expect the trimmed values. Keeping one's own address is not a conflict.
TEST_F(Aceptar, StudentConfirmsOwnAddressAndTheContextHoldsTheTrimmedValues) {
    agrega({"TBL_ALUMNOS", "E00123", "Ana", "Pérez", "ana@escuela.mx", "Vieja1"});
    usuario("E00123", "3");
    FakeAutentificarView view("  Ana Luz ", " Pérez Núñez ", " ana@escuela.mx ", " Nueva_2024 ");

    cmdAceptar_Click(view);

    EXPECT_TRUE(view.cerrado);
    EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
    EXPECT_EQ(view.restauraciones, 1);
    EXPECT_EQ(view.bienvenida, QStringLiteral("Ana Luz"));
    const PlatformContext& c = ctx();
    EXPECT_TRUE(c.bAutentificado);
    EXPECT_EQ(c.sNombre, QStringLiteral("Ana Luz"));
    EXPECT_EQ(c.sApellidos, QStringLiteral("Pérez Núñez"));
    EXPECT_EQ(c.sNombreCompleto, QStringLiteral("Ana Luz Pérez Núñez"));
    EXPECT_EQ(c.sCorreo, QStringLiteral("ana@escuela.mx"));
    EXPECT_EQ(credenciales().contrasena(), QStringLiteral("Nueva_2024"));

    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_nom").toString(), QStringLiteral("Ana Luz"));
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_ape").toString(), QStringLiteral("Pérez Núñez"));
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_con").toString(), QStringLiteral("Nueva_2024"));
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_cor").toString(), QStringLiteral("ana@escuela.mx"));
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_seg").toInt(), 1);
    EXPECT_TRUE(confirmado("TBL_ALUMNOS", "E00123"));
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_fec_rec").toDateTime().date(), QDate(2024, 3, 7));
}

TEST_F(Aceptar, StudentCannotTakeAnotherStudentsAddressInAnyLetterCase) {
    agrega({"TBL_ALUMNOS", "E00123", "Ana", "Pérez", "ana@escuela.mx"});
    agrega({"TBL_ALUMNOS", "E00999", "Otra", "Alumna", "comun@escuela.mx"});
    usuario("E00123", "3");
    // The second address is the other student's in mixed case with spaces around it, and it is
    // refused just like the exact one.
    for (const QString& correo : {QStringLiteral("comun@escuela.mx"), QStringLiteral(" COMUN@escuela.MX ")}) {
        // The dialogs are cleared on each pass, so exactly one box is expected per attempt.
        fakes_.dialogs->clear();
        FakeAutentificarView view("Ana", "Pérez", correo, "Clave1");

        cmdAceptar_Click(view);

        EXPECT_FALSE(view.cerrado) << correo.toStdString();
        ASSERT_EQ(fakes_.dialogs->boxes.size(), 1);
        EXPECT_EQ(fakes_.dialogs->lastBox().text, kCorreoUsado);
        EXPECT_EQ(fakes_.dialogs->lastBox().style, 64);
        EXPECT_EQ(fakes_.dialogs->lastBox().title, kTitulo);
    }
    // After both refusals, no login has happened, nothing is confirmed, and the stored address is
    // unchanged.
    EXPECT_FALSE(ctx().bAutentificado);
    EXPECT_FALSE(confirmado("TBL_ALUMNOS", "E00123"));
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_cor").toString(), QStringLiteral("ana@escuela.mx"));
}

// A teacher's address is not checked against students, so an address that a student already holds
// is accepted. The update reaches the teacher and student rows and renames both of the teacher's
// groups, but not another teacher's group.
TEST_F(Aceptar, TeacherAddressIsNotCheckedAndReachesOwnAndStudentTablesAndBothGroups) {
    agrega({"TBL_PROFESORES", "P00042", "Luis", "Mora"});
    agrega({"TBL_ALUMNOS", "P00042", "Luis", "Mora"});
    agrega({"TBL_ALUMNOS", "E00999", "Otra", "Alumna", "luis@escuela.mx"});
    agregaGrupo("P00042", "GRUPO DE LUIS MORA");
    agregaGrupo("PC0042", "CATÁLOGO DE LUIS MORA");
    agregaGrupo("P00043", "GRUPO DE OTRO");
    usuario("P00042", "4");
    // The group owner's name is made of the boxes as typed.
    FakeAutentificarView view("Luis ", "Mora Díaz", "luis@escuela.mx", "Clave1");

    cmdAceptar_Click(view);

    EXPECT_TRUE(view.cerrado);
    EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
    for (const char* tabla : {"TBL_PROFESORES", "TBL_ALUMNOS"}) {
        EXPECT_TRUE(confirmado(tabla, "P00042")) << tabla;
        EXPECT_EQ(columna(tabla, "P00042", "usu_ape").toString(), QStringLiteral("Mora Díaz")) << tabla;
        EXPECT_EQ(columna(tabla, "P00042", "usu_cor").toString(), QStringLiteral("luis@escuela.mx")) << tabla;
    }
    // The name is joined from the boxes untrimmed and in upper case: the trailing space in the
    // first-name box plus the joining space leave two spaces before the surname.
    EXPECT_EQ(nombreDelGrupo("P00042"), QStringLiteral("GRUPO DE LUIS  MORA DÍAZ"));
    EXPECT_EQ(nombreDelGrupo("PC0042"), QStringLiteral("CATÁLOGO DE LUIS  MORA DÍAZ"));
    EXPECT_EQ(nombreDelGrupo("P00043"), QStringLiteral("GRUPO DE OTRO"));
}

// The coordinator and administrator rows both carry 3 as their last field. The own table is
// updated anyway, while the administrator row keeps its old password and stays unconfirmed. The
// teacher and student rows take the new values.
TEST_F(Aceptar, CoordinatorReachesEveryLowerTableButLeavesDeactivatedRowsAlone) {
    agrega({"TBL_COORDINADORES", "C00007", "Eva", "Ruiz", "eva@x.mx", "Vieja1", 3});
    Usuario admin{"TBL_ADMINISTRADORES", "C00007", "Eva", "Ruiz", "eva@x.mx", "Vieja1", 3};
    agrega(admin);
    agrega({"TBL_PROFESORES", "C00007", "Eva", "Ruiz"});
    agrega({"TBL_ALUMNOS", "C00007", "Eva", "Ruiz"});
    agregaGrupo("C00007", "GRUPO DE EVA RUIZ");
    agregaGrupo("CC0007", "CATÁLOGO DE EVA RUIZ");
    usuario("C00007", "7");
    FakeAutentificarView view("Eva María", "Ruiz", "eva.ruiz@x.mx", "Nueva1");

    cmdAceptar_Click(view);

    EXPECT_TRUE(view.cerrado);
    // The own table is written whatever the row's state.
    EXPECT_TRUE(confirmado("TBL_COORDINADORES", "C00007"));
    EXPECT_EQ(columna("TBL_COORDINADORES", "C00007", "usu_nom").toString(), QStringLiteral("Eva María"));
    EXPECT_FALSE(confirmado("TBL_ADMINISTRADORES", "C00007"));
    EXPECT_EQ(columna("TBL_ADMINISTRADORES", "C00007", "usu_con").toString(), QStringLiteral("Vieja1"));
    for (const char* tabla : {"TBL_PROFESORES", "TBL_ALUMNOS"}) {
        EXPECT_TRUE(confirmado(tabla, "C00007")) << tabla;
        EXPECT_EQ(columna(tabla, "C00007", "usu_con").toString(), QStringLiteral("Nueva1")) << tabla;
    }
    EXPECT_EQ(nombreDelGrupo("C00007"), QStringLiteral("GRUPO DE EVA MARÍA RUIZ"));
    EXPECT_EQ(nombreDelGrupo("CC0007"), QStringLiteral("CATÁLOGO DE EVA RUIZ"));  // teachers only
}

// For the built-in user code, every table gets the new name, but none is marked confirmed and the
// student row gets no date. The teacher P00001's address and both of its groups take the new
// values, while C00001's own group keeps its name.
TEST_F(Aceptar, BuiltInCoordinatorGoesThroughTheAdministratorUpdateAndNamesTheTeacherGroups) {
    for (const char* tabla : {"TBL_COORDINADORES", "TBL_ADMINISTRADORES", "TBL_PROFESORES", "TBL_ALUMNOS"})
        agrega({tabla, "C00001", "Coordinador", "Veltrano"});
    agrega({"TBL_PROFESORES", "P00001", "Profesor", "Veltrano"});
    agrega({"TBL_ALUMNOS", "P00001", "Profesor", "Veltrano"});
    agregaGrupo("P00001", "GRUPO DE PROFESOR VELTRANO");
    agregaGrupo("PC0001", "CATÁLOGO DE PROFESOR VELTRANO");
    agregaGrupo("C00001", "GRUPO DE COORDINADOR");
    usuario("C00001", "7");
    FakeAutentificarView view("Rosa", "Lima", "rosa@x.mx", "Clave9");

    cmdAceptar_Click(view);

    EXPECT_TRUE(view.cerrado);
    EXPECT_TRUE(ctx().bAutentificado);
    for (const char* tabla : {"TBL_COORDINADORES", "TBL_ADMINISTRADORES", "TBL_PROFESORES", "TBL_ALUMNOS"}) {
        EXPECT_EQ(columna(tabla, "C00001", "usu_nom").toString(), QStringLiteral("Rosa")) << tabla;
        // Nothing of the level tables' own write: no confirmation flag, no date stamp.
        EXPECT_FALSE(confirmado(tabla, "C00001")) << tabla;
    }
    EXPECT_TRUE(columna("TBL_ALUMNOS", "C00001", "usu_fec_rec").isNull());
    EXPECT_EQ(columna("TBL_PROFESORES", "P00001", "usu_cor").toString(), QStringLiteral("rosa@x.mx"));
    EXPECT_EQ(nombreDelGrupo("P00001"), QStringLiteral("GRUPO DE ROSA LIMA"));
    EXPECT_EQ(nombreDelGrupo("PC0001"), QStringLiteral("CATÁLOGO DE ROSA LIMA"));
    EXPECT_EQ(nombreDelGrupo("C00001"), QStringLiteral("GRUPO DE COORDINADOR"));
}

// An apostrophe in the name breaks a field rule: the form stays open with focus on the name box,
// exactly one message is shown, there is no welcome and no login, and the row is unchanged.
TEST_F(Aceptar, AFieldRuleRefusalWritesNothingAndKeepsTheFormOpen) {
    agrega({"TBL_PROFESORES", "P00042", "Luis", "Mora"});
    usuario("P00042", "4");
    FakeAutentificarView view("O'Brien", "Mora", "luis@x.mx", "Clave1");

    cmdAceptar_Click(view);

    EXPECT_FALSE(view.cerrado);
    EXPECT_EQ(view.foco, Campo::Nombre);
    EXPECT_EQ(fakes_.dialogs->texts(),
              QStringList{"En Veltrano no está permitido el uso de caracteres especiales en los Nombres."});
    EXPECT_TRUE(view.bienvenida.isEmpty());
    EXPECT_FALSE(ctx().bAutentificado);
    EXPECT_EQ(columna("TBL_PROFESORES", "P00042", "usu_nom").toString(), QStringLiteral("Luis"));
}

TEST_F(Aceptar, WithoutADatabaseConnectionNothingIsWrittenAndNoMessageIsShown) {
    agrega({"TBL_PROFESORES", "P00042", "Luis", "Mora"});
    usuario("P00042", "4");
    // The connection is closed and its path cleared, so no database can be reached.
    ctx().cnLocalBD->close();
    ctx().sRutaBDLocal.clear();  // no known location: ConnLocalBD gives up at once
    FakeAutentificarView view("Luis", "Mora", "luis@x.mx", "Clave1");

    cmdAceptar_Click(view);

    // Without a database, the accept ends quietly: no close, no message, no login, no write.
    EXPECT_FALSE(view.cerrado);
    EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
    EXPECT_FALSE(ctx().bAutentificado);
    EXPECT_FALSE(confirmado("TBL_PROFESORES", "P00042"));
}

TEST_F(Aceptar, AFailedLevelWriteIsLoggedAndTheAccountStillCountsAsConfirmed) {
    usuario("M00001", "8");  // masters have no table in this database
    FakeAutentificarView view("Mara", "Soto", "mara@x.mx", "Clave1");

    cmdAceptar_Click(view);

    // Even though the level write fails, the form closes and the user counts as authenticated; the
    // log names the form and the method.
    EXPECT_TRUE(view.cerrado);
    EXPECT_TRUE(ctx().bAutentificado);
    const QString registro = log();
    EXPECT_TRUE(registro.contains(QStringLiteral("FrmAutentificar"))) << registro.toStdString();
    EXPECT_TRUE(registro.contains(QStringLiteral("ActualizaNivelesInferiores"))) << registro.toStdString();
}

TEST_F(Aceptar, TheRememberedPasswordFollowsTheNewOneOnlyWhenUserAndPasswordAreRemembered) {
    agrega({"TBL_PROFESORES", "P00042", "Luis", "Mora"});
    usuario("P00042", "4");
    // The key is derived from the user name that the second pass stores as UsuarioAnterior.
    const QString llave = LlaveDeLaContrasenaRecordada(QStringLiteral("lmora"));

    // First pass: no user or password is remembered, so the fake secret store must stay empty.
    FakeAutentificarView sinRecordar("Luis", "Mora", "luis@x.mx", "Nueva1");
    cmdAceptar_Click(sinRecordar);
    EXPECT_TRUE(sinRecordar.cerrado);
    EXPECT_TRUE(fakes_.secrets->values.isEmpty());

    // Second pass: the station remembers the user and holds the keyring marker, and an old value
    // sits under the key; the new password, trimmed, must replace it.
    db_.setStationParameter(QStringLiteral("UsuarioAnterior"), QStringLiteral("lmora"));
    db_.setStationParameter(QStringLiteral("ContrasenaAnterior"), QString::fromLatin1(kContrasenaEnLlavero));
    fakes_.secrets->values[llave] = QStringLiteral("Vieja1");
    FakeAutentificarView recordando("Luis", "Mora", "luis@x.mx", " Nueva2 ");
    cmdAceptar_Click(recordando);
    EXPECT_TRUE(recordando.cerrado);
    EXPECT_EQ(fakes_.secrets->values.value(llave), QStringLiteral("Nueva2"));
    // The station keeps only the marker, never the password.
    EXPECT_EQ(db_.stationValue(QStringLiteral("SELECT ContrasenaAnterior FROM TBL_PARAMETROS")).text(),
              QString::fromLatin1(kContrasenaEnLlavero));
}

}  // namespace
}  // namespace vx::test
