// The platform-database template embedded in the program: what CreaRecursoPrin
// writes, and what the written file holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "database/CreaRecursoPrin.h"
#include "db/Connection.h"
#include "db/Engine.h"
#include "db/SqlCipherEngine.h"
#include "platform/AppPaths.h"
#include "platform/Settings.h"

using namespace vx;

namespace {

// Returns an empty array when the resource can't be opened, so the size check fails the test
// instead of reading a missing file.
QByteArray embeddedTemplate() {
    QFile f(rutaDelRecurso(RecursoPlantillaBD));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

using vx::test::readFile;
class TemplateTest : public ::testing::Test {
protected:
    // Points the application folder at the temporary folder and loads launcher.ini, which supplies
    // the Jet password used by TemplateContent.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The error log lives in the "Base de datos" folder of the program.
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Base de datos")));
        setApplicationFolder(dir_.path());
        Settings::instance().load(QStringLiteral(VX_SOURCE_DIR "/share/launcher.ini"));
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString log() const { return QString::fromUtf8(readFile(dir_.filePath("Base de datos/LogVX.txt"))); }

    QTemporaryDir dir_;
};

// The template written out and opened with the installed Jet password.
class TemplateContent : public TemplateTest {
protected:
    // Relies on TemplateTest::SetUp having loaded the settings first, because the file is opened
    // with the JetPassword setting.
    void SetUp() override {
        TemplateTest::SetUp();
        const QString file = path("VXDBMSLocalNueva.vxx");
        ASSERT_TRUE(CreaRecursoPrin(RecursoPlantillaBD, file));
        c_.setConnectionString(db::jetConnectionString(file, Settings::instance().value(setting::JetPassword)));
        c_.open();
    }

    // Records a failure when the query has no row but still returns the recordset to the caller.
    db::Recordset row(const QString& sql, const QVariantList& params = {}) {
        db::Recordset rs = c_.execute(sql, params);
        EXPECT_FALSE(rs.eof()) << sql.toStdString();
        return rs;
    }

    db::Connection c_;
};

}  // namespace

TEST_F(TemplateTest, CreaRecursoPrinWritesTheEmbeddedTemplateByteForByte) {
    const QByteArray embedded = embeddedTemplate();
    ASSERT_GT(embedded.size(), 4096);
    const QString file = path("VXDBMSLocalNueva.vxx");
    EXPECT_TRUE(CreaRecursoPrin(RecursoPlantillaBD, file));
    EXPECT_EQ(readFile(file), embedded);
    // QDir::Files lists files only, so the "Base de datos" folder doesn't count. The written file
    // must be the only file left behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"VXDBMSLocalNueva.vxx"});  // nothing left over
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(TemplateTest, CreaRecursoPrinLeavesAnExistingFileUntouched) {
    const QString file = path("VXDBMSLocalNueva.vxx");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left from an earlier run");
    }
    // An existing file at the target counts as success and is not overwritten.
    EXPECT_TRUE(CreaRecursoPrin(RecursoPlantillaBD, file));
    EXPECT_EQ(readFile(file), QByteArray("left from an earlier run"));
}

TEST_F(TemplateTest, CreaRecursoPrinLogsAFailureAndWritesNothing) {
    // Two failures: a target folder that doesn't exist, and resource number 502 in place of the
    // template.
    const struct {
        int number;
        QString file;
    } cases[] = {{RecursoPlantillaBD, path("sin carpeta/VXDBMSLocalNueva.vxx")},
                 {502, path("VXDBMSLocalNueva.vxx")}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.file.toStdString());
        // The log is removed before each case so the checks below see only that case's entry.
        QFile::remove(dir_.filePath("Base de datos/LogVX.txt"));
        EXPECT_FALSE(CreaRecursoPrin(k.number, k.file));
        EXPECT_FALSE(QFile::exists(k.file));
        EXPECT_TRUE(log().contains("CreaRecursoPrin")) << log().toStdString();
        EXPECT_TRUE(log().contains("ProcesosComunes"));
    }
    // The log lives in the subfolder, so the top folder must hold no files after both failures.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList());
}

TEST_F(TemplateContent, RowsPerTable) {
    // Thirteen tables with rows, 531 rows in all. Every table missing from the map must hold 0
    // rows through value(t, 0). Names must match the engine's reported case exactly.
    const QMap<QString, int> withRows = {{"TBL_APLICACION", 42}, {"TBL_CATEGORIA", 7},  {"TBL_Distribuidores", 4},
                                         {"TBL_ESTADOS", 408},   {"TBL_GETDATE", 1},    {"TBL_INSTITUCION", 1},
                                         {"TBL_NIVELES", 4},     {"TBL_PAISES", 20},    {"TBL_PARAMETROS", 1},
                                         {"TBL_PERFIL", 5},      {"TBL_STATUS", 4},     {"TBL_SUITES", 14},
                                         {"TBL_TIPOEXAMEN", 20}};
    const QStringList tables = c_.engine()->tables();
    // Matches the 41 tables of the platform description.
    EXPECT_EQ(tables.size(), 41);
    for (const QString& t : tables) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(row("SELECT COUNT(*) FROM " + t).field(0).toInt(), withRows.value(t, 0));
    }
    for (auto it = withRows.cbegin(); it != withRows.cend(); ++it) EXPECT_TRUE(tables.contains(it.key()));
}

TEST_F(TemplateContent, ParametersOfThisDatabaseVersion) {
    EXPECT_EQ(row("SELECT Plataforma FROM TBL_PARAMETROS;").field(0).toInt(), 2049);
    // Reads only the first row with idconf above 0; the template's single row has idconf 1.
    db::Recordset p = row("SELECT * FROM TBL_PARAMETROS WHERE idconf > 0;");
    EXPECT_EQ(p["idconf"].toInt(), 1);
    EXPECT_EQ(p["CalMin"].toInt(), 800);
    EXPECT_EQ(p["IdSinc"].text(), "0");
    EXPECT_EQ(p["UltimaDesc"].toDateTime(), QDateTime(QDate(2010, 2, 8), QTime(12, 56, 24)));
    EXPECT_EQ(p["Fecha2"].toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(p["TiempoPorPregunta"].toInt(), 90);
    EXPECT_EQ(p["NPPE"].text(), "20-24");
    EXPECT_EQ(p["FirstTime"].text(), "1");
    // Testo1 must be an empty string, not null.
    EXPECT_EQ(p["Testo1"].text(), "");
    EXPECT_FALSE(p["Testo1"].isNull());
    EXPECT_EQ(p["LimiteSuperiorBusinessCertificacion"].toInt(), 14);
    EXPECT_EQ(p["DiasParaActualizarParametros"].toInt(), 30);
    EXPECT_FALSE(p["Concentradora"].text().isEmpty());
    for (const char* yes : {"RecordatorioParaHacerRespaldosDeLaBDLocal", "PermitirAlumnoCambiarContrasena",
                            "ImprimirLogoInstitucion"})
        EXPECT_TRUE(p[yes].toBool()) << yes;
    // These flags must be stored as false and not left null.
    for (const char* no : {"Boolean1", "BaseRespaldo", "GrabarBitacoraDeAccesos", "ElProfesorPuedeActualizarParametros",
                           "PingError"}) {
        EXPECT_FALSE(p[no].isNull()) << no;
        EXPECT_FALSE(p[no].toBool()) << no;
    }
}

TEST_F(TemplateContent, ReferenceRowsAsListed) {
    db::Recordset e = row("SELECT Descrip, Activo, Orden, Identificador FROM TBL_TIPOEXAMEN WHERE Vou_Acl = ?", {102});
    EXPECT_EQ(e["Descrip"].text(), QStringLiteral("2a. Oportunidad Evaluación de curso especial"));
    EXPECT_FALSE(e["Activo"].toBool());
    EXPECT_EQ(e["Orden"].toInt(), 102);
    EXPECT_EQ(e["Identificador"].text(), "3");

    EXPECT_EQ(row("SELECT NombreDeEstado FROM TBL_ESTADOS WHERE NumeroDePais = ? AND NumeroDeEstado = ?", {34, 1})
                  .field(0)
                  .text(),
              QStringLiteral("Álava"));
    EXPECT_EQ(row("SELECT COUNT(*) FROM TBL_ESTADOS WHERE NumeroDePais = ?", {57}).field(0).toInt(), 33);
    EXPECT_EQ(row("SELECT NombreDePais FROM TBL_PAISES WHERE NumeroDePais = ?", {809}).field(0).text(),
              QStringLiteral("República Dominicana"));

    db::Recordset a = row("SELECT * FROM TBL_APLICACION WHERE app_ide = ?", {14});
    EXPECT_EQ(a["apl_nom"].text(), "Excel 2010");
    EXPECT_EQ(a["Nomenclatura"].text(), "Excel");
    EXPECT_EQ(a["app_suite"].text(), "Microsoft Office 2010");
    EXPECT_EQ(a["Nomenclatura_modulo"].text(), "VXRECEE13");
    EXPECT_EQ(a["Nomenclatura_lectura"].text(), "VXRECLE13_");
    EXPECT_EQ(a["Nomenclatura_practica"].text(), "VXRECPE10_");
    EXPECT_EQ(a["Nomenclatura_video"].text(), "VXRECVE10_");
    EXPECT_EQ(a["Nomenclatura_archivo"].text(), "EC10Q");
    EXPECT_EQ(a["FechaUltimaActualizacion"].text(), "20150101");

    db::Recordset i = row("SELECT * FROM TBL_INSTITUCION");
    EXPECT_EQ(i["ins_ide"].text(), "I00002");
    EXPECT_EQ(i["ins_res"].text(), "R00001");
    EXPECT_EQ(i["ins_nom"].text(), QStringLiteral("Escriba el nombre de la Institución"));
    EXPECT_EQ(i["ins_DiasDeVigenciaDeAlumnos"].toInt(), 365);
    EXPECT_FALSE(i["Cloud"].toBool());
    EXPECT_TRUE(i["auleon_PermitirEntrenamiento"].toBool());
    EXPECT_FALSE(i["ins_web"].text().isEmpty());

    db::Recordset n = c_.execute("SELECT IdDeNivel, Activo FROM TBL_NIVELES ORDER BY IdDeNivel");
    QStringList levels;
    // Each level is shown as its id plus "+" when active and "-" when not, in IdDeNivel order;
    // only A is active.
    for (; !n.eof(); n.moveNext()) levels << n.field(0).text() + (n.field(1).toBool() ? "+" : "-");
    EXPECT_EQ(levels, QStringList({"A+", "B-", "P-", "R-"}));
}

TEST_F(TemplateContent, UserTablesAreEmptySoNoLoginSucceedsBeforeTheUpgrade) {
    // TBL_ALUMNOS is empty in the template, so the inner join returns nothing for any credentials.
    db::Recordset rs = c_.execute(
        "SELECT TOP 1 TBL_ALUMNOS.*, TBL_INSTITUCION.* FROM TBL_INSTITUCION INNER JOIN TBL_ALUMNOS ON "
        "TBL_INSTITUCION.ins_ide = TBL_ALUMNOS.usu_ins_ide Where usu_usu=? AND usu_con=? AND ins_ide=? ORDER BY usu_ide",
        {"admin", "admin", "I00002"});
    EXPECT_TRUE(rs.eof());
}

TEST_F(TemplateContent, TablesCarryTheUpgradeCopyOrder) {
    // tableProperty exists only on SqlCipherEngine; the cast is null when another engine opened
    // the file.
    auto* file = dynamic_cast<db::SqlCipherEngine*>(c_.engine());
    ASSERT_TRUE(file);
    // The Description property holds the copy position as text. TBL_INSTITUCION is 0 and
    // TBL_ALUMNOS is 5, matching their places in the built-in order. TBL_ESTADOS has no copy
    // position, so it carries no property.
    EXPECT_EQ(file->tableProperty("TBL_INSTITUCION", "Description"), std::optional<QString>("0"));
    EXPECT_EQ(file->tableProperty("TBL_ALUMNOS", "Description"), std::optional<QString>("5"));
    EXPECT_FALSE(file->tableProperty("TBL_ESTADOS", "Description").has_value());
}
