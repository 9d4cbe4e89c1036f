#pragma once
// A platform database in a temporary folder, open as cnLocalBD, with a helper that
// adds user rows and one that reads a column back; the context holds a Local
// institution and the title.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QVariant>
#include <memory>

#include "FakeServices.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "profile/Perfil.h"
#include "startup/PlatformContext.h"

namespace vx::test {

inline const QString kInstitucion = QStringLiteral("ABCDEF");
inline const QString kTitulo = QStringLiteral("Veltrano 20.49 (Local)");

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
        resetContext();
        ruta_ = app_.path() + QStringLiteral("/servidor/VXDBMSLocal.vxx");
        QDir().mkpath(app_.path() + QStringLiteral("/servidor"));
        schema::createDatabaseFile(ruta_, clave_, schema::platformSchema());
        PlatformContext& c = ctx();
        c.cnLocalBD = std::make_shared<db::Connection>();
        c.cnLocalBD->setConnectionString(db::jetConnectionString(ruta_, clave_));
        c.cnLocalBD->open();
        c.iVersionPlataforma = 1;
        c.sIdInstitucion = kInstitucion;
        c.sTerminacionID = QStringLiteral("01XY");
        c.sTituloFormulario = kTitulo;
        c.sRutaBDLocal = ruta_;
        c.sPasswordBD = clave_;
        fakes_.clock->setNow(QDateTime(QDate(2024, 3, 7), QTime(10, 30)));
        setReemplazoDeContrasenaRecordada([this](const QString& nueva) { recordadas_ << nueva; });
    }

    void TearDown() override {
        setReemplazoDeContrasenaRecordada({});
        setFormularioDeAutentificacion({});
        resetContext();
    }

    void agrega(const Usuario& u) {
        db().execute(QStringLiteral("INSERT INTO %1 (usu_ins_ide, usu_ide, usu_nom, usu_ape, usu_cor, usu_usu, "
                                    "usu_con, usu_sta_reg, usu_aut, usu_seg) VALUES (?,?,?,?,?,?,?,?,?,?)")
                         .arg(u.tabla),
                     {u.institucion, u.ide, u.nombre, u.apellidos, u.correo, u.ide.toLower(), u.contrasena, u.staReg,
                      false, 0});
    }

    void agregaGrupo(const QString& ide, const QString& nombre) {
        db().execute(QStringLiteral("INSERT INTO TBL_GRUPOS (gru_ins_ide, gru_ide, gru_nom) VALUES (?,?,?)"),
                     {kInstitucion, ide, nombre});
    }

    // One column of one user row; an invalid QVariant when the row is absent.
    QVariant columna(const QString& tabla, const QString& ide, const QString& col) {
        db::Recordset rs = db().execute(
            QStringLiteral("SELECT %1 FROM %2 WHERE usu_ide = ? AND usu_ins_ide = ?").arg(col, tabla), {ide, kInstitucion});
        if (rs.eof()) return {};
        return rs.field(0).variant();
    }

    QString nombreDelGrupo(const QString& ide) {
        db::Recordset rs = db().execute(QStringLiteral("SELECT gru_nom FROM TBL_GRUPOS WHERE gru_ide = ?"), {ide});
        return rs.eof() ? QString() : rs.field(0).text();
    }

    bool confirmado(const QString& tabla, const QString& ide) {
        db::Recordset rs = db().execute(QStringLiteral("SELECT usu_aut FROM %1 WHERE usu_ide = ?").arg(tabla), {ide});
        return !rs.eof() && rs.field(0).toBool();
    }

    // The connection the test reads through: cnLocalBD, reopened when a test closed it.
    db::Connection& db() {
        auto& cn = ctx().cnLocalBD;
        if (!cn->isOpen()) cn->open();
        return *cn;
    }

    QString log() const { return QString::fromUtf8(app_.readFile(QStringLiteral("Base de datos/LogVX.txt"))); }

    void usuario(const QString& ide, const QString& nivel) {
        ctx().sIdUsuario = ide;
        ctx().sNivel = nivel;
    }

    TestSettings settings_;
    ScopedFakeServices fakes_;
    TempAppFolder app_;
    QString ruta_;
    const QString clave_ = QStringLiteral("clave-de-prueba");
    QStringList recordadas_;
};

}  // namespace vx::test
