// The profile's statements on their own: the e-mail check, the level writes with
// their date stamp on both engines, and values that must never change a statement.
#include <gtest/gtest.h>

#include "PerfilFixture.h"
#include "PgServer.h"
#include "database/schema/Populate.h"
#include "profile/PerfilEnBaseDeDatos.h"

namespace vx::test {
namespace {

// Alias so these tests get PerfilFixture's Local databases, open cnLocalBD and fixed clock.
class PerfilEnBaseDeDatos : public PerfilFixture {};

// YaExisteCorreoElectronico only counts student rows of users other than sIdUsuario: the student's
// own address and a teacher's address both answer false.
TEST_F(PerfilEnBaseDeDatos, AddressCheckCountsOtherStudentsOnly) {
    agrega({"TBL_ALUMNOS", "E00123", "Ana", "Pérez", "ana@escuela.mx"});
    agrega({"TBL_PROFESORES", "P00042", "Luis", "Mora", "luis@escuela.mx"});
    ctx().sIdUsuario = QStringLiteral("E00123");
    EXPECT_FALSE(YaExisteCorreoElectronico(QStringLiteral("ana@escuela.mx")));   // the student's own row
    EXPECT_FALSE(YaExisteCorreoElectronico(QStringLiteral("luis@escuela.mx")));  // a teacher's address
    // Seen from another user, the same address is taken.
    ctx().sIdUsuario = QStringLiteral("E00500");
    EXPECT_TRUE(YaExisteCorreoElectronico(QStringLiteral("ana@escuela.mx")));
}

TEST_F(PerfilEnBaseDeDatos, AddressCheckFailsOpenAndLogs) {
    agrega({"TBL_ALUMNOS", "E00123", "Ana", "Pérez", "ana@escuela.mx"});
    ctx().sIdUsuario = QStringLiteral("E00500");
    // Closing the connection makes the lookup fail; the function must then answer false and write
    // its name to the error log.
    ctx().cnLocalBD->close();

    EXPECT_FALSE(YaExisteCorreoElectronico(QStringLiteral("ana@escuela.mx")));
    EXPECT_TRUE(log().contains(QStringLiteral("YaExisteCorreoElectronico")));
}

// Quotes and SQL-shaped text typed by the user must be stored and compared as plain values.
TEST_F(PerfilEnBaseDeDatos, TypedQuotesAreDataAndNeverChangeAStatement) {
    agrega({"TBL_ALUMNOS", "E00123", "Ana", "Pérez", "ana@escuela.mx", "Clave1"});
    agrega({"TBL_ALUMNOS", "E00124", "Beto", "Cruz", "beto@escuela.mx", "Clave2"});
    ctx().sIdUsuario = QStringLiteral("E00500");
    // Neither string matches an address, so no quoted fragment widened the lookup.
    EXPECT_FALSE(YaExisteCorreoElectronico(QStringLiteral("x' OR '1'='1")));
    EXPECT_FALSE(YaExisteCorreoElectronico(QStringLiteral("' OR usu_ide <> '")));

    ctx().sIdUsuario = QStringLiteral("E00123");
    const PerfilConfirmado perfil{QStringLiteral("O'Brien"), QStringLiteral("x', usu_con='robada"),
                                  QStringLiteral("a'b"), QStringLiteral("c' WHERE '1'='1")};
    // Level 3 updates the student row of sIdUsuario, as the reads of TBL_ALUMNOS show; each value
    // must come back exactly as given.
    ActualizaNivelesInferiores(3, perfil);

    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_nom").toString(), perfil.nombre);
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_ape").toString(), perfil.apellidos);
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_con").toString(), perfil.contrasena);
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00123", "usu_cor").toString(), perfil.correo);
    // The other student's name and password are untouched, so no value reached the statement's
    // WHERE or SET text.
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00124", "usu_nom").toString(), QStringLiteral("Beto"));
    EXPECT_EQ(columna("TBL_ALUMNOS", "E00124", "usu_con").toString(), QStringLiteral("Clave2"));
    // An empty log means no statement failed on the quotes.
    EXPECT_TRUE(log().isEmpty()) << log().toStdString();
}

// The update must be limited to the user's institution, even when a row with the same ide exists
// in another one.
TEST_F(PerfilEnBaseDeDatos, RowsOfOtherInstitutionsAreNotTouched) {
    agrega({"TBL_PROFESORES", "P00042", "Luis", "Mora"});
    Usuario ajeno{"TBL_PROFESORES", "P00042", "Otro", "Profesor"};
    ajeno.institucion = QStringLiteral("ZZZZZZ");
    agrega(ajeno);
    ctx().sIdUsuario = QStringLiteral("P00042");
    ctx().sIdInstitucion = kInstitucion + QStringLiteral("01XY");  // only its first six characters count

    // Level 4 writes the teacher row.
    ActualizaNivelesInferiores(4, {QStringLiteral("Luis"), QStringLiteral("Mora Díaz"), QStringLiteral("c1"),
                                   QStringLiteral("l@x.mx")});

    EXPECT_EQ(columna("TBL_PROFESORES", "P00042", "usu_ape").toString(), QStringLiteral("Mora Díaz"));
    // Read with a raw query because columna filters on kInstitucion and could not see the other
    // institution's row.
    EXPECT_EQ(db_.platformValue(QStringLiteral("SELECT usu_ape FROM TBL_PROFESORES WHERE usu_ide = 'P00042' AND "
                                               "usu_ins_ide = 'ZZZZZZ'"))
                  .text(),
              QStringLiteral("Profesor"));
}

// The stamp is today's date whatever the platform mode.
class FechaDeRecepcion : public PerfilFixture, public ::testing::WithParamInterface<int> {};

// Example: a clock at 23:59 on 31 December 2031 gives a stamp of that same date at 00:00, so only
// the date part is stored and the late hour causes no rollover.
TEST_P(FechaDeRecepcion, StudentRowIsStampedWithToday) {
    ctx().iVersionPlataforma = GetParam();
    agrega({"TBL_PROFESORES", "P00042", "Luis", "Mora"});
    // The teacher also owns a student row with the same ide; level 4 must stamp that row.
    agrega({"TBL_ALUMNOS", "P00042", "Luis", "Mora"});
    ctx().sIdUsuario = QStringLiteral("P00042");
    fakes_.clock->setNow(QDateTime(QDate(2031, 12, 31), QTime(23, 59)));

    ActualizaNivelesInferiores(4, {QStringLiteral("Luis"), QStringLiteral("Mora"), QStringLiteral("c1"),
                                   QStringLiteral("l@x.mx")});

    const QDateTime sello = columna("TBL_ALUMNOS", "P00042", "usu_fec_rec").toDateTime();
    EXPECT_EQ(sello.date(), QDate(2031, 12, 31));
    EXPECT_EQ(sello.time(), QTime(0, 0));
}

// Runs the stamp test in platform modes 1 and 2.
INSTANTIATE_TEST_SUITE_P(Modos, FechaDeRecepcion, ::testing::Values(1, 2));

// The same writes on the institution's server database (Cloud).
TEST(PerfilEnServidor, TeacherWritesAndStampOnTheServer) {
    VX_REQUIRE_PG();
    ScopedFakeServices fakes;
    TestSettings settings;
    TempAppFolder app;
    // Builds the context by hand instead of using PerfilFixture, pointing cnLocalBD at the server
    // and populating the platform schema there.
    resetContext();
    PgServer pg(QStringLiteral("clave-de-prueba"));
    PlatformContext& c = ctx();
    c.cnLocalBD = std::make_shared<db::Connection>();
    c.cnLocalBD->setConnectionString(pg.connectionString());
    c.cnLocalBD->open();
    schema::populate(*c.cnLocalBD, schema::platformSchema());
    c.iVersionPlataforma = 2;
    c.sIdInstitucion = kInstitucion;
    c.sIdUsuario = QStringLiteral("P00042");
    fakes.clock->setNow(QDateTime(QDate(2024, 3, 7), QTime(10, 30)));
    // Both rows start with usu_aut false and no surname, so the checks below see what the update
    // wrote.
    for (const char* tabla : {"TBL_PROFESORES", "TBL_ALUMNOS"})
        c.cnLocalBD->execute(QStringLiteral("INSERT INTO %1 (usu_ins_ide, usu_ide, usu_nom, usu_sta_reg, usu_aut) "
                                            "VALUES (?,?,?,?,?)")
                                 .arg(QLatin1String(tabla)),
                             {kInstitucion, c.sIdUsuario, QStringLiteral("Luis"), 1, false});

    // A quote in the surname also goes through the server's statements.
    ActualizaNivelesInferiores(4, {QStringLiteral("Luis"), QStringLiteral("O'Mora"), QStringLiteral("c1"),
                                   QStringLiteral("l@x.mx")});

    // Each table must show the new surname, usu_aut set and usu_seg equal to 1.
    for (const char* tabla : {"TBL_PROFESORES", "TBL_ALUMNOS"}) {
        db::Recordset rs = c.cnLocalBD->execute(
            QStringLiteral("SELECT usu_ape, usu_aut, usu_seg FROM %1 WHERE usu_ide = ?").arg(QLatin1String(tabla)),
            {c.sIdUsuario});
        ASSERT_FALSE(rs.eof()) << tabla;
        EXPECT_EQ(rs["usu_ape"].text(), QStringLiteral("O'Mora")) << tabla;
        EXPECT_TRUE(rs["usu_aut"].toBool()) << tabla;
        EXPECT_EQ(rs["usu_seg"].toInt(), 1) << tabla;
    }
    db::Recordset rs =
        c.cnLocalBD->execute(QStringLiteral("SELECT usu_fec_rec FROM TBL_ALUMNOS WHERE usu_ide = ?"), {c.sIdUsuario});
    ASSERT_FALSE(rs.eof());
    // Only the date is compared here; the clock says 10:30 on 7 March 2024.
    EXPECT_EQ(rs["usu_fec_rec"].toDateTime().date(), QDate(2024, 3, 7));
    // An empty log shows no statement failed on the server.
    EXPECT_TRUE(QString::fromUtf8(app.readFile(QStringLiteral("Base de datos/LogVX.txt"))).isEmpty());
    // Closed before resetContext, while pg is still in scope.
    c.cnLocalBD->close();
    resetContext();
}

}  // namespace
}  // namespace vx::test
