/*
 * Gives the profile tests the two databases of a Local installation, with cnLocalBD open, plus
 * helpers around them. SetUp prepares the context through db_ and fixes mode 1, the institution,
 * the terminal ID and the form title. It then opens cnLocalBD with ConnLocalBD and pins the clock
 * to 10:30 on 7 March 2024. Tests add rows with agrega or agregaGrupo, run the code under test,
 * then read back with columna, nombreDelGrupo or confirmado, all through db_ rather than
 * cnLocalBD. TearDown uninstalls any form a test set.
 */
#pragma once
// The station and platform databases of a Local installation (PlatformDbFixture),
// with cnLocalBD open, helpers that add rows to a given user table and read a
// column back through the fixture's own connection.
#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>

#include "FakeServices.h"
#include "PlatformDbFixture.h"
#include "core/PlatformContext.h"
#include "login/ConnLocalBD.h"
#include "profile/Perfil.h"

namespace vx::test {

// Institution of every row agrega writes by default, and the filter columna reads with.
inline const QString kInstitucion = QStringLiteral("ABCDEF");
inline const QString kTitulo = QStringLiteral("Veltrano 20.49 (Local)");

// A user row to insert; only tabla and ide have no default, and usu_usu is derived as the
// lowercase ide.
struct Usuario {
    QString tabla;
    QString ide;
    QString nombre = QStringLiteral("Nombre");
    QString apellidos = QStringLiteral("Apellidos");
    QString correo = QStringLiteral("antes@escuela.mx");
    QString contrasena = QStringLiteral("Antes1");
    int staReg = 1;
    QString institucion = kInstitucion;
};

class PerfilFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db_.prepareLocalContext();
        PlatformContext& c = ctx();
        c.iVersionPlataforma = 1;
        c.sIdInstitucion = kInstitucion;
        c.sTerminacionID = QStringLiteral("01XY");
        c.sTituloFormulario = kTitulo;
        // ASSERT ends the test here if the connection cannot open, so no test body runs without
        // cnLocalBD.
        ASSERT_TRUE(ConnLocalBD());
        fakes_.clock->setNow(QDateTime(QDate(2024, 3, 7), QTime(10, 30)));
    }

    void TearDown() override { setFormularioDeAutentificacion({}); }

    // usu_aut is written false and usu_seg 0, so a test can see the code under test set them.
    void agrega(const Usuario& u) {
        db_.platform(QStringLiteral("INSERT INTO %1 (usu_ins_ide, usu_ide, usu_nom, usu_ape, usu_cor, usu_usu, "
                                    "usu_con, usu_sta_reg, usu_aut, usu_seg) VALUES (?,?,?,?,?,?,?,?,?,?)")
                         .arg(u.tabla),
                     {u.institucion, u.ide, u.nombre, u.apellidos, u.correo, u.ide.toLower(), u.contrasena, u.staReg,
                      false, 0});
    }

    void agregaGrupo(const QString& ide, const QString& nombre) {
        db_.platform(QStringLiteral("INSERT INTO TBL_GRUPOS (gru_ins_ide, gru_ide, gru_nom) VALUES (?,?,?)"),
                     {kInstitucion, ide, nombre});
    }

    // One column of one user row; a null QVariant when the row is absent.
    QVariant columna(const QString& tabla, const QString& ide, const QString& col) {
        return db_
            .platformValue(QStringLiteral("SELECT %1 FROM %2 WHERE usu_ide = ? AND usu_ins_ide = ?").arg(col, tabla),
                           {ide, kInstitucion})
            .variant();
    }

    QString nombreDelGrupo(const QString& ide) {
        return db_.platformValue(QStringLiteral("SELECT gru_nom FROM TBL_GRUPOS WHERE gru_ide = ?"), {ide}).text();
    }

    // A missing row gives a null value, which counts as not confirmed.
    bool confirmado(const QString& tabla, const QString& ide) {
        const db::Value v =
            db_.platformValue(QStringLiteral("SELECT usu_aut FROM %1 WHERE usu_ide = ?").arg(tabla), {ide});
        return !v.isNull() && v.toBool();
    }

    QString log() { return QString::fromUtf8(db_.app().readFile(QStringLiteral("Base de datos/LogVX.txt"))); }

    void usuario(const QString& ide, const QString& nivel) {
        ctx().sIdUsuario = ide;
        ctx().sNivel = nivel;
    }

    TestSettings settings_;
    ScopedFakeServices fakes_;
    PlatformDbFixture db_;
};

}  // namespace vx::test
