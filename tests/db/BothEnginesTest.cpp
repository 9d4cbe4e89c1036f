// The same statements, written once, on both engines: an encrypted file in the Jet
// dialect and a PostgreSQL database in the SQL Server dialect.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QTemporaryDir>
#include <memory>

#include "PgServer.h"
#include "db/Connection.h"
#include "db/Engine.h"
#include "db/SqlCipherEngine.h"
#include "platform/Error.h"

using namespace vx::db;

namespace {

// Holds an apostrophe, a statement separator and a comment marker. The tests store it as a bound
// value, read it back and search for it. If values were spliced into the statement text, this
// would show up as a changed row count or a dropped table.
const QString kHostile = QStringLiteral("O'Brien'; DROP TABLE TBL_ALUMNOS; --");

// Each test runs twice, once per parameter. "jet" builds an encrypted file inside the temporary
// directory. Any other value ("server" in the instantiation below) starts a database server.
class BothEngines : public testing::TestWithParam<const char*> {
protected:
    QTemporaryDir dir;
    // Set only in the server case. It is declared before cn, so it is destroyed after it: the
    // connection closes before the server stops.
    std::unique_ptr<vx::test::PgServer> server;
    // Declared last, so it is destroyed first, before the server and the directory that its
    // connection points at.
    Connection cn;

    bool jet() const { return QString::fromLatin1(GetParam()) == "jet"; }

    // Only the CREATE TABLE differs between the engines. Two rows follow. E00001 has every column
    // filled, with the hostile name and the last second of a leap day. P00001 has only its key and
    // a false flag set.
    void SetUp() override {
        QString cs;
        if (jet()) {
            const QString path = dir.filePath("VXDBMSLocal.vxx");
            createJetDatabase(path, "prueba-1");
            cs = jetConnectionString(path, "prueba-1");
        } else {
            VX_REQUIRE_PG();
            server = std::make_unique<vx::test::PgServer>("Prueba@2");
            cs = server->connectionString();
        }
        cn.setConnectionString(cs);
        cn.setMode(adModeShareDenyNone);
        cn.setConnectionTimeout(2);
        cn.open();
        // Each dialect declares its own types; everything after this is shared text.
        cn.execute(jet() ? "CREATE TABLE TBL_ALUMNOS (usu_ide TEXT(6) NOT NULL PRIMARY KEY, "
                           "usu_nom TEXT(100), usu_fec_alta DATETIME, usu_FechaVigencia DATETIME, "
                           "usu_aut YESNO, usu_seg LONG, Notas MEMO, Saldo DOUBLE)"
                         : "CREATE TABLE TBL_ALUMNOS (usu_ide VARCHAR(6) NOT NULL PRIMARY KEY, "
                           "usu_nom NVARCHAR(100), usu_fec_alta DATETIME, usu_FechaVigencia "
                           "DATETIME, usu_aut BIT, usu_seg INT, Notas NVARCHAR(MAX), Saldo FLOAT)");
        // The table name is written TBL_Alumnos here and tbl_alumnos below, unlike in the CREATE,
        // so both engines must resolve names without regard to case. The text "0123" goes into the
        // long-text column to check that it comes back as text.
        const auto insert = cn.execute(
            "INSERT INTO TBL_Alumnos (usu_ide, usu_nom, usu_fec_alta, usu_aut, usu_seg, Notas, "
            "Saldo) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {"E00001", kHostile, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)), true, 42,
             "0123", 2.5});
        EXPECT_EQ(insert.recordsAffected(), 1);
        // Default QVariant() values are bound as nulls, so every column except the key and usu_aut
        // is left empty.
        cn.execute("INSERT INTO tbl_alumnos (usu_ide, usu_nom, usu_fec_alta, usu_aut, usu_seg, "
                   "Notas, Saldo) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {"P00001", QVariant(), QVariant(), false, QVariant(), QVariant(), QVariant()});
    }
};

TEST_P(BothEngines, ValuesComeBackAsWritten) {
    // TOP 1 and the bracketed table name are written in the source dialect, which each engine must
    // translate.
    Recordset rs = cn.execute(
        "SELECT TOP 1 usu_nom, usu_fec_alta, usu_aut, usu_seg, Notas, Saldo FROM [TBL_ALUMNOS] "
        "WHERE usu_ide = ?",
        {"E00001"});
    ASSERT_FALSE(rs.eof());
    // Field lookup ignores case: USU_NOM and notas find usu_nom and Notas.
    EXPECT_EQ(rs["USU_NOM"].toString(), kHostile);
    EXPECT_EQ(rs["usu_fec_alta"].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    // Yes/No reads as a boolean from files; the server keeps 0/1 in a smallint.
    if (jet()) {
        EXPECT_EQ(rs["usu_aut"].variant().typeId(), QMetaType::Bool);
    }
    EXPECT_TRUE(rs["usu_aut"].toBool());
    EXPECT_EQ(rs["usu_seg"].toInt(), 42);
    EXPECT_EQ(rs["notas"].toString(), "0123");  // long text keeps its leading zero
    EXPECT_EQ(rs["Saldo"].toDouble(), 2.5);
    // TOP 1 allows a single row, so one moveNext reaches the end.
    rs.moveNext();
    EXPECT_TRUE(rs.eof());

    rs = cn.execute("SELECT usu_nom, usu_fec_alta, usu_aut, usu_seg FROM TBL_ALUMNOS WHERE "
                    "usu_ide = ?",
                    {"P00001"});
    ASSERT_FALSE(rs.eof());
    // A null column reports isNull, yet text() gives an empty string rather than failing.
    EXPECT_TRUE(rs["usu_nom"].isNull());
    EXPECT_EQ(rs["usu_nom"].text(), "");
    EXPECT_TRUE(rs["usu_fec_alta"].isNull());
    EXPECT_FALSE(rs["usu_aut"].toBool());
    // Positional access is zero-based: in this select list usu_nom is 0, usu_fec_alta 1, usu_aut
    // 2, so field(3) is the null usu_seg.
    EXPECT_TRUE(rs.field(3).isNull());
}

TEST_P(BothEngines, ApostrophesNeverChangeAStatement) {
    // Binding the hostile name as a value matches the stored text exactly, so it finds E00001.
    Recordset rs = cn.execute("SELECT usu_ide FROM TBL_ALUMNOS WHERE usu_nom = ?", {kHostile});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["usu_ide"].toString(), "E00001");

    // The two injection-shaped strings are compared literally and match no key. Only P00001 is
    // updated, so recordsAffected is 1.
    EXPECT_EQ(cn.execute("UPDATE TBL_ALUMNOS SET Notas = ? WHERE usu_ide = ? OR usu_ide = ?",
                         {"x' OR '1'='1", "nadie' OR 'a'='a", "P00001"})
                  .recordsAffected(),
              1);
    // Both rows are still there, so the DROP TABLE text inside the stored name never ran.
    rs = cn.execute("SELECT Count(usu_ide) As Total FROM TBL_ALUMNOS");
    EXPECT_EQ(rs["Total"].toInt(), 2);
}

TEST_P(BothEngines, DateAddLeftAndYesNoFilters) {
    // LEFT(usu_ide,1) = 'E' picks only E00001, because P00001 starts with P.
    const auto update = cn.execute(
        "UPDATE TBL_ALUMNOS SET usu_FechaVigencia = DATEADD(day,?,[usu_fec_alta]) WHERE "
        "LEFT(usu_ide,1) = ?",
        {30, "E"});
    EXPECT_EQ(update.recordsAffected(), 1);
    Recordset rs = cn.execute("SELECT usu_FechaVigencia FROM TBL_ALUMNOS WHERE usu_ide = ?",
                              {"E00001"});
    // 2024-02-29 plus 30 days: 1 March is day 1, so day 30 is 30 March. The time 23:59:59 is
    // carried over unchanged.
    EXPECT_EQ(rs["usu_FechaVigencia"].toDateTime(),
              QDateTime(QDate(2024, 3, 30), QTime(23, 59, 59)));

    // The comparison with 0 works both for a boolean on the file and for 0/1 on the server. Only
    // E00001 has a true flag.
    rs = cn.execute("SELECT usu_ide FROM TBL_ALUMNOS WHERE usu_aut <> 0");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["usu_ide"].toString(), "E00001");
    rs.moveNext();
    EXPECT_TRUE(rs.eof());

    // E00001's leap-day date falls before 1 March, and ORDER BY puts it first.
    rs = cn.execute("SELECT usu_ide FROM TBL_ALUMNOS WHERE usu_fec_alta < ? ORDER BY usu_ide",
                    {QDate(2024, 3, 1)});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["usu_ide"].toString(), "E00001");
}

TEST_P(BothEngines, TransactionsCommitAndRollBack) {
    // Runs a fresh COUNT on every call and reads column n straight from the returned recordset.
    auto count = [&] { return cn.execute("SELECT COUNT(*) AS n FROM TBL_ALUMNOS")["n"].toInt(); };
    cn.beginTrans();
    cn.execute("DELETE FROM TBL_ALUMNOS");
    EXPECT_EQ(count(), 0);
    // The rollback brings back both rows deleted inside the transaction.
    cn.rollbackTrans();
    EXPECT_EQ(count(), 2);

    cn.beginTrans();
    cn.execute("INSERT INTO TBL_ALUMNOS (usu_ide) VALUES (?)", {"E00003"});
    cn.beginTrans();  // nested: undoes only its own part
    cn.execute("INSERT INTO TBL_ALUMNOS (usu_ide) VALUES (?)", {"E00004"});
    cn.rollbackTrans();
    cn.commitTrans();
    // 2 original rows plus E00003 make 3. E00004 was undone by the inner rollback alone, and the
    // outer commit kept E00003.
    EXPECT_EQ(count(), 3);

    // A failed statement undoes only itself; the transaction's earlier work commits.
    cn.beginTrans();
    cn.execute("INSERT INTO TBL_ALUMNOS (usu_ide) VALUES (?)", {"E00005"});
    // A second E00005 breaks the primary key and throws. Only that insert is undone.
    EXPECT_THROW(cn.execute("INSERT INTO TBL_ALUMNOS (usu_ide) VALUES (?)", {"E00005"}), vx::Error);
    cn.execute("INSERT INTO TBL_ALUMNOS (usu_ide) VALUES (?)", {"E00006"});
    cn.commitTrans();
    // 3 rows plus E00005 and E00006 make 5.
    EXPECT_EQ(count(), 5);
    // With no transaction open, a commit throws.
    EXPECT_THROW(cn.commitTrans(), vx::Error);
}

TEST_P(BothEngines, TablesAndColumnsInStoredOrder) {
    cn.execute("CREATE TABLE TBL_NIVELES (IdDeNivel VARCHAR(1), Activo INT)");
    const QStringList tables = cn.engine()->tables();
    // Exactly the two tables, in creation order. They are compared in upper case, so each engine's
    // own case of the stored names does not matter.
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].toUpper(), "TBL_ALUMNOS");
    EXPECT_EQ(tables[1].toUpper(), "TBL_NIVELES");
    // The mixed-case name still finds the table. Column names are lower-cased before the
    // comparison for the same reason as the table names.
    const auto columns = cn.engine()->columns("TBL_Alumnos");
    QStringList names;
    for (const auto& c : columns) names << c.name.toLower();
    EXPECT_EQ(names, QStringList({"usu_ide", "usu_nom", "usu_fec_alta", "usu_fechavigencia",
                                  "usu_aut", "usu_seg", "notas", "saldo"}));
    // usu_ide, the first column, reports the primary key declared in the CREATE.
    EXPECT_TRUE(columns[0].primaryKey);
    // An unknown table gives an empty list instead of throwing.
    EXPECT_TRUE(cn.engine()->columns("TBL_NOEXISTE").isEmpty());
}

TEST_P(BothEngines, MisuseFailsCleanly) {
    // One statement per call: a second one is refused, never run.
    EXPECT_THROW(cn.execute("DELETE FROM TBL_ALUMNOS; DELETE FROM TBL_ALUMNOS"), vx::Error);
    // Still 2 rows, so neither DELETE in the refused call ran.
    EXPECT_EQ(cn.execute("SELECT COUNT(*) AS n FROM TBL_ALUMNOS")["n"].toInt(), 2);
    try {
        // One placeholder but two values: the call must fail with number 3001 instead of ignoring
        // the extra value.
        cn.execute("SELECT * FROM TBL_ALUMNOS WHERE usu_ide = ?", {"a", "b"});
        ADD_FAILURE() << "a surplus value was accepted";
    } catch (const vx::Error& e) {
        EXPECT_EQ(e.number(), 3001);
    }
    try {
        cn.execute("SELECT * FROM TBL_NOEXISTE");
        ADD_FAILURE() << "a missing table was accepted";
    } catch (const vx::Error& e) {
        // A missing table is classed as Other, and the message names the table so it can be
        // traced.
        EXPECT_EQ(e.errorClass(), vx::ErrorClass::Other);
        EXPECT_TRUE(e.text().contains("TBL_NOEXISTE", Qt::CaseInsensitive)) << e.text().toStdString();
    }
    Recordset rs = cn.execute("SELECT usu_ide FROM TBL_ALUMNOS WHERE usu_ide = ?", {"nadie"});
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.field("usu_ide"), vx::Error);  // no current row
    EXPECT_THROW(rs.field("otra"), vx::Error);     // no such field
    cn.close();
    cn.close();  // closing twice does nothing
    EXPECT_EQ(cn.state(), adStateClosed);
    // Once closed, the connection refuses statements.
    EXPECT_THROW(cn.execute("SELECT 1"), vx::Error);
}

// The name generator returns the parameter string, so test names end in /jet and /server.
INSTANTIATE_TEST_SUITE_P(Engines, BothEngines, testing::Values("jet", "server"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
