// The platform schema built on each engine: the Jet file (SQLCipher) and the server
// (PostgreSQL) must offer the same tables, columns, rows and behaviour.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

#include "PgServer.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Populate.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "db/Engine.h"
#include "platform/Error.h"

using namespace vx;
using namespace vx::schema;

namespace {

// One value as the platform reads it, whatever the engine stores.
QString normalized(const db::Value& v, ColumnType type) {
    // Nulls get a marker that no real text value is expected to equal. Yes/no becomes True/False,
    // dates become ISO text, and every other non-text type prints as a whole number from
    // toLongLong.
    if (v.isNull()) return QStringLiteral("<Null>");
    switch (type) {
        case ColumnType::YesNo: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case ColumnType::DateTime: return v.toDateTime().toString(Qt::ISODate);
        case ColumnType::Text:
        case ColumnType::Memo: return v.text();
        default: return QString::number(v.toLongLong());
    }
}

// Same mapping for described QVariant values, so described rows and read-back rows turn into
// comparable strings.
QString normalized(const QVariant& v, ColumnType type) {
    if (v.isNull()) return QStringLiteral("<Null>");
    switch (type) {
        case ColumnType::YesNo: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case ColumnType::DateTime: return v.toDateTime().toString(Qt::ISODate);
        case ColumnType::Text:
        case ColumnType::Memo: return v.toString();
        default: return QString::number(v.toLongLong());
    }
}

// Parameterised by provider. Jet builds an encrypted file in a temporary folder through
// createDatabaseFile. The other provider starts a PgServer, opens the connection, then fills it
// with populate, which needs the open connection.
class SchemaOnEngine : public ::testing::TestWithParam<db::Provider> {
protected:
    void SetUp() override {
        if (GetParam() == db::Provider::Jet) {
            ASSERT_TRUE(dir_.isValid());
            const QString path = dir_.filePath("VXDBMSLocal.vxx");
            createDatabaseFile(path, QStringLiteral("clave-de-prueba"), platformSchema());
            c_.setConnectionString(db::jetConnectionString(path, QStringLiteral("clave-de-prueba")));
            c_.open();
        } else {
            VX_REQUIRE_PG();
            pg_ = std::make_unique<test::PgServer>(QStringLiteral("clave-de-prueba"));
            c_.setConnectionString(pg_->connectionString());
            c_.open();
            populate(c_, platformSchema());
        }
    }

    // Returns the first column of the first row, or a null Value when the query returns no rows.
    db::Value scalar(const QString& sql, const QVariantList& params = {}) {
        db::Recordset rs = c_.execute(sql, params);
        if (rs.eof()) return db::Value();
        return rs.field(0);
    }

    // dir_ is declared before pg_ and c_, so c_ is destroyed first and closes before the server
    // stops and the folder holding the file is removed.
    QTemporaryDir dir_;
    std::unique_ptr<test::PgServer> pg_;
    db::Connection c_;
};

}  // namespace

// Table names are lower-cased and sorted, so engines that report a different case or order still
// match. Columns must keep the described order, while key columns are compared as a sorted set.
TEST_P(SchemaOnEngine, TablesAndColumnsFollowTheDescriptionInStoredOrder) {
    QStringList expectedTables;
    for (const Table& t : platformSchema().tables) expectedTables << t.name.toLower();
    QStringList tables;
    for (const QString& t : c_.engine()->tables()) tables << t.toLower();
    expectedTables.sort();
    tables.sort();
    EXPECT_EQ(tables, expectedTables);

    for (const Table& t : platformSchema().tables) {
        SCOPED_TRACE(t.name.toStdString());
        QStringList stored, keys;
        for (const db::ColumnInfo& c : c_.engine()->columns(t.name)) {
            stored << c.name.toLower();
            if (c.primaryKey) keys << c.name.toLower();
        }
        QStringList expected;
        for (const Column& c : t.columns) expected << c.name.toLower();
        EXPECT_EQ(stored, expected);
        QStringList expectedKeys;
        for (const QString& k : t.primaryKey) expectedKeys << k.toLower();
        keys.sort();
        expectedKeys.sort();
        EXPECT_EQ(keys, expectedKeys);
    }
}

TEST_P(SchemaOnEngine, ReferenceRowsReadBackAsTheyWereDescribed) {
    for (const Table& t : platformSchema().tables) {
        SCOPED_TRACE(t.name.toStdString());
        const TableRows* described = platformSchema().rowsOf(t.name);
        // The row count is checked first. A table with no described rows must be empty, and
        // ASSERT_EQ keeps a count mismatch from producing a confusing row-by-row diff.
        const int count = scalar("SELECT COUNT(*) FROM " + t.name).toInt();
        ASSERT_EQ(count, described ? described->rows.size() : 0);
        if (!described) continue;

        // Compared as sets of rows: the engines order texts differently.
        QStringList expected, actual;
        for (const QVariantList& row : described->rows) {
            QStringList cells;
            // t.column(...) is dereferenced without a check; the description test guarantees every
            // described column exists.
            for (qsizetype i = 0; i < row.size(); ++i) cells << normalized(row[i], t.column(described->columns[i])->type);
            expected << cells.join('|');
        }
        // Selects the described columns in described order, so field(i) lines up with
        // described->columns[i].
        db::Recordset rs = c_.execute("SELECT " + described->columns.join(", ") + " FROM " + t.name);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (qsizetype i = 0; i < described->columns.size(); ++i)
                cells << normalized(rs.field(int(i)), t.column(described->columns[i])->type);
            actual << cells.join('|');
        }
        expected.sort();
        actual.sort();
        EXPECT_EQ(actual, expected);
    }
}

// The insert leaves Sesion, usu_aut and MostrarOpcionEjercicios unnamed, so each must get a
// default that is non-null and false.
TEST_P(SchemaOnEngine, NewRowsGetThePlatformDefaultsAndKeysIgnoreCase) {
    c_.execute("INSERT INTO TBL_ALUMNOS (usu_ins_ide, usu_ide, usu_usu, usu_con, usu_hab) VALUES (?, ?, ?, ?, ?)",
               {"I00002", "E00001", "Ana O'Neil", "Clave1", 1});
    db::Recordset rs = c_.execute("SELECT Sesion, usu_aut, MostrarOpcionEjercicios FROM TBL_ALUMNOS WHERE usu_ide = ?",
                                  {"E00001"});
    ASSERT_FALSE(rs.eof());
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(rs.field(i).isNull()) << i;  // the session check compares sesion with 0
        EXPECT_FALSE(rs.field(i).toBool()) << i;
    }
    rs.close();

    // Names and passwords compare without regard to case, as on the platform.
    EXPECT_EQ(scalar("SELECT usu_ide FROM TBL_ALUMNOS WHERE usu_usu = ? AND usu_con = ?", {"ANA O'NEIL", "clave1"})
                  .text(),
              "E00001");
    // "i00002"/"e00001" differ from the existing key only in case, so this insert must fail as a
    // duplicate and throw vx::Error.
    EXPECT_THROW(c_.execute("INSERT INTO TBL_ALUMNOS (usu_ins_ide, usu_ide) VALUES (?, ?)", {"i00002", "e00001"}),
                 vx::Error);

    // Autonumbers continue after the reference rows and fill columns outside the key.
    c_.execute("INSERT INTO TBL_CATEGORIA (cat_nom) VALUES (?)", {"Otra"});
    // TBL_CATEGORIA holds 7 reference rows, so the next autonumber is 8.
    EXPECT_EQ(scalar("SELECT cat_ide FROM TBL_CATEGORIA WHERE cat_nom = ?", {"Otra"}).toInt(), 8);
    c_.execute("INSERT INTO TBL_AGENDADEEXAMENES (age_folio) VALUES (?)", {"F00001"});
    c_.execute("INSERT INTO TBL_AGENDADEEXAMENES (age_folio) VALUES (?)", {"F00002"});
    // TBL_AGENDADEEXAMENES starts empty and CONTROL is not part of its key. The second insert must
    // still receive 2.
    EXPECT_EQ(scalar("SELECT CONTROL FROM TBL_AGENDADEEXAMENES WHERE age_folio = ?", {"F00002"}).toInt(), 2);
    c_.execute("INSERT INTO TBL_PARAMETROS (Plataforma) VALUES (?)", {2049});
    // The one reference row of TBL_PARAMETROS holds idconf 1, so a new row makes the maximum 2.
    EXPECT_EQ(scalar("SELECT MAX(idconf) FROM TBL_PARAMETROS").toInt(), 2);

    // The access log's insert names no date; the row is stamped.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    c_.execute("INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, Compilacion, Resolucion ) "
               "VALUES(?,?,?, ?,?)",
               {"I00002KR01", "E00001", "1", "1.0", "1366x768"});
    const QDateTime stamped = scalar("SELECT FechaYHora FROM TBL_BitacoraDeAccesos").toDateTime();
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentDateTime().addSecs(2));
}

// Runs every fixture test on both providers. The SqlServer provider is served by the PgServer,
// hence the "PostgreSQL" suffix in test names.
INSTANTIATE_TEST_SUITE_P(Engines, SchemaOnEngine, ::testing::Values(db::Provider::Jet, db::Provider::SqlServer),
                         [](const ::testing::TestParamInfo<db::Provider>& p) {
                             return p.param == db::Provider::Jet ? std::string("SQLCipher")
                                                                 : std::string("PostgreSQL");
                         });

TEST(SchemaOnJetFile, LoginLookupsUseTheIndexes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("VXDBMSLocal.vxx");
    createDatabaseFile(path, QStringLiteral("clave-de-prueba"), platformSchema());
    db::Connection c;
    c.setConnectionString(db::jetConnectionString(path, QStringLiteral("clave-de-prueba")));
    c.open();
    // The look-ups of the login (Local and Cloud), the session check and the profile form.
    const struct {
        const char* sql;
        const char* index;
    } cases[] = {
        {"SELECT TOP 1 TBL_ALUMNOS.*, TBL_INSTITUCION.* FROM TBL_INSTITUCION INNER JOIN TBL_ALUMNOS ON "
         "TBL_INSTITUCION.ins_ide = TBL_ALUMNOS.usu_ins_ide Where usu_usu=? AND usu_con=? AND ins_ide=? "
         "ORDER BY usu_ide",
         "IX_TBL_ALUMNOS_usu_usu_con"},
        {"SELECT usu_fec_alta, usu_ide FROM TBL_ALUMNOS WHERE usu_usu = ? AND usu_con = ? ORDER BY usu_ide",
         "IX_TBL_ALUMNOS_usu_usu_con"},
        {"SELECT sesion, MAC FROM TBL_ALUMNOS WHERE usu_ide = ?", "IX_TBL_ALUMNOS_usu_ide"},
        {"SELECT cRojo FROM TBL_PROFESORES WHERE usu_ide = ?", "IX_TBL_PROFESORES_usu_ide"},
        {"SELECT usu_ide FROM TBL_ALUMNOS WHERE usu_cor = ?", "IX_TBL_ALUMNOS_usu_cor"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        const QString sql = QString::fromLatin1(k.sql);
        QVariantList params;
        // Binds one dummy "x" per '?' so the statement can be planned. None of these SQL strings
        // contains a '?' outside a parameter.
        for (qsizetype i = 0; i < sql.count('?'); ++i) params << QStringLiteral("x");
        db::Recordset plan = c.execute("EXPLAIN QUERY PLAN " + sql, params);
        QString detail;
        // The last column of each plan row holds the plan's detail text. All rows are joined so
        // the expected index name can be found anywhere in the plan.
        for (; !plan.eof(); plan.moveNext()) detail += plan.field(plan.fieldCount() - 1).text() + '\n';
        EXPECT_TRUE(detail.contains(QLatin1String(k.index))) << detail.toStdString();
    }
}

// Builds the station and distributor schemas into files. Each must carry a TBL_PARAMETROS row
// whose Entero3 reads 0.
TEST(SchemaOnJetFile, StationAndDistributorLayoutsBuild) {
    // The distributor layout lives on the server; it must at least be valid DDL.
    for (const DatabaseSchema* s : {&stationSchema(), &centralSchema()}) {
        SCOPED_TRACE(s->name.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("db.vxx");
        createDatabaseFile(path, QStringLiteral("clave-de-prueba"), *s);
        db::Connection c;
        c.setConnectionString(db::jetConnectionString(path, QStringLiteral("clave-de-prueba")));
        c.open();
        db::Recordset rs = c.execute("SELECT Entero3 FROM TBL_PARAMETROS;");
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.field(0).toInt(), 0);
    }
}

TEST(SchemaOnServer, DistributorDatabaseServesTheCloudLoginStatements) {
    VX_REQUIRE_PG();
    test::PgServer pg(QStringLiteral("clave-de-prueba"));
    db::Connection c;
    c.setConnectionString(pg.connectionString());
    c.open();
    // Only the distributor schema is loaded, so the cloud login statements must work against its
    // tables alone.
    populate(c, centralSchema());

    c.execute("INSERT INTO TBL_DistribuidoresInfo (IdDistribuidor, UrlLogo, ImprimirLogoEnConstancias) VALUES (?, ?, ?)",
              {"R00001", "logo.png", true});
    c.execute("INSERT INTO TBL_INSTITUCION (ins_ide, ins_res, Cloud, CadenaDeConexionCloud, Distribucion, "
              "auleon_EsIDAuleon, ObligarActualizarParametros, ins_DiasDeVigenciaDeAlumnos) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              {"I00002", "R00001", true, "esc0001", "Academic", false, true, 365});

    // The key is passed as "i00002" against the stored "I00002", and the ON clause spells the
    // table TBL_Institucion. Both must still match.
    db::Recordset rs = c.execute(
        "SELECT CadenaDeConexionCloud, ObligarActualizarParametros, UrlLogo, ImprimirLogoEnConstancias "
        "FROM TBL_INSTITUCION INNER JOIN TBL_DistribuidoresInfo ON TBL_Institucion.ins_res = "
        "TBL_DistribuidoresInfo.IdDistribuidor WHERE ins_ide = ?",
        {"i00002"});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["CadenaDeConexionCloud"].text(), "esc0001");
    EXPECT_TRUE(rs["ObligarActualizarParametros"].toBool());
    EXPECT_TRUE(rs["ImprimirLogoEnConstancias"].toBool());
    rs.close();

    rs = c.execute("SELECT Cloud, CadenaDeConexionCloud, ins_DiasDeVigenciaDeAlumnos, Distribucion, "
                   "auleon_EsIDAuleon, ObligarActualizarParametros FROM TBL_INSTITUCION WHERE ins_ide = ?",
                   {"I00002"});
    ASSERT_FALSE(rs.eof());
    EXPECT_TRUE(rs["Cloud"].toBool());
    EXPECT_FALSE(rs["auleon_EsIDAuleon"].toBool());
    EXPECT_EQ(rs["ins_DiasDeVigenciaDeAlumnos"].toInt(), 365);
    rs.close();

    rs = c.execute("SELECT VersionActual, CompilacionActual FROM TBL_PARAMETROS");
    ASSERT_FALSE(rs.eof());
    // The parameters row must carry the program's major version with build 0.
    EXPECT_EQ(rs["VersionActual"].toInt(), VX_VERSION_MAJOR);
    EXPECT_EQ(rs["CompilacionActual"].toInt(), 0);
    rs.close();

    c.execute("INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, Compilacion, Resolucion, MAC, "
              "NombreDeLaPC, NombreDeLaSesion ) VALUES(?,?,?, ?,?,?,?,?)",
              {"I00002KR01", "E00001", "2", "1.0", "1366x768", "tag", "pc", "ana"});
    EXPECT_FALSE(c.execute("SELECT FechaYHora FROM tbl_BitacoraDeAccesos").field(0).isNull());
}
