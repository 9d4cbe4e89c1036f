// Translation of the system's statements into the SQL the engines run.
#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "QtPrinters.h"
#include "db/Dialect.h"
#include "platform/Error.h"

using vx::db::dialect::jetToSqlite;
using vx::db::dialect::sqlServerToPostgres;

namespace {

// One statement in the source dialect and the exact text its translation must produce.
struct Case {
    const char* source;
    const char* expected;
};

// Lets gtest print a case as its source statement in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.source; }

class JetToSqlite : public testing::TestWithParam<Case> {};

// Only the translated text is compared here. Placeholder counts and the Now() slot are checked in
// the tests further down.
TEST_P(JetToSqlite, Translates) {
    EXPECT_EQ(jetToSqlite(QString::fromUtf8(GetParam().source)).sql,
              QString::fromUtf8(GetParam().expected));
}

// Among the file-dialect rules: TOP n becomes LIMIT n at the end of its own SELECT, before a
// closing parenthesis, ';' or trailing blanks. Each ? is numbered in order. Every Now() shares one
// extra number after the plain placeholders: with two ?, Now() becomes ?3. Brackets become double
// quotes. LEFT(x,n) becomes substr(x, 1, n), but LEFT JOIN is left alone. Quoted text and --
// comments are never touched.
INSTANTIATE_TEST_SUITE_P(
    Statements, JetToSqlite,
    testing::Values(
        Case{"SELECT TOP 1 CadenaDeConexion FROM TBL_PARAMETROS",
             "SELECT CadenaDeConexion FROM TBL_PARAMETROS LIMIT 1"},
        Case{"SELECT TOP 1 GrabarBitacoraDeAccesos FROM TBL_PARAMETROS;",
             "SELECT GrabarBitacoraDeAccesos FROM TBL_PARAMETROS LIMIT 1;"},
        Case{"SELECT TOP 1 TBL_ALUMNOS.*, TBL_INSTITUCION.* FROM TBL_INSTITUCION INNER JOIN "
             "TBL_ALUMNOS ON TBL_INSTITUCION.ins_ide = TBL_ALUMNOS.usu_ins_ide Where usu_usu=? "
             "AND usu_con=?  ;\n",
             "SELECT TBL_ALUMNOS.*, TBL_INSTITUCION.* FROM TBL_INSTITUCION INNER JOIN "
             "TBL_ALUMNOS ON TBL_INSTITUCION.ins_ide = TBL_ALUMNOS.usu_ins_ide Where usu_usu=?1 "
             "AND usu_con=?2 LIMIT 1  ;\n"},
        Case{"select distinct top 5 a from t order by a desc",
             "select distinct a from t order by a desc LIMIT 5"},
        Case{"SELECT TOP (3) a FROM t", "SELECT a FROM t LIMIT 3"},
        Case{"SELECT a FROM t WHERE b IN (SELECT TOP 2 b FROM u ORDER BY b) ORDER BY a",
             "SELECT a FROM t WHERE b IN (SELECT b FROM u ORDER BY b LIMIT 2) ORDER BY a"},
        Case{"UPDATE TBL_GETDATE SET vGETDATE = Now();", "UPDATE TBL_GETDATE SET vGETDATE = ?1;"},
        Case{"UPDATE T SET a = ?, b = NOW ( ) WHERE c = ? AND d < Now()",
             "UPDATE T SET a = ?1, b = ?3 WHERE c = ?2 AND d < ?3"},
        Case{"UPDATE TBL_ALUMNOS SET usu_FechaVigencia = [usu_fec_alta]+?, cAzul = 0 WHERE "
             "usu_ide= ?;",
             "UPDATE TBL_ALUMNOS SET usu_FechaVigencia = \"usu_fec_alta\"+?1, cAzul = 0 WHERE "
             "usu_ide= ?2;"},
        Case{"SELECT [Inicio campaña] FROM [TBL_PUBLICIDAD]",
             "SELECT \"Inicio campaña\" FROM \"TBL_PUBLICIDAD\""},
        Case{"SELECT LEFT(usu_ide,1) FROM t WHERE LEFT(usu_ide, 1) = 'E'",
             "SELECT substr(usu_ide, 1, 1) FROM t WHERE substr(usu_ide, 1, 1) = 'E'"},
        Case{"SELECT a FROM t LEFT JOIN u ON t.k = u.k", "SELECT a FROM t LEFT JOIN u ON t.k = u.k"},
        Case{"UPDATE TBL_ALUMNOS SET usu_FechaVigencia = DATEADD(day,?,[usu_fec_alta]) WHERE "
             "LEFT(usu_ide,1) = ?",
             "UPDATE TBL_ALUMNOS SET usu_FechaVigencia = (\"usu_fec_alta\" + (?1)) WHERE "
             "substr(usu_ide, 1, 1) = ?2"},
        Case{"SELECT DATEADD(hour, 6, d) FROM t", "SELECT (d + (6) / 24.0) FROM t"},
        Case{"SELECT DateAdd('ww', 2, d) FROM t", "SELECT (d + (2) * 7) FROM t"},
        Case{"SELECT DATEADD(month, 1, d) FROM t", "SELECT DATEADD(month, 1, d) FROM t"},
        Case{"UPDATE t SET a = True, b = FALSE", "UPDATE t SET a = -1, b = 0"},
        Case{"SELECT * FROM t WHERE d >= #1/31/2024# AND d < #2024-02-01 12:00#",
             "SELECT * FROM t WHERE d >= 45322 AND d < 45323.5"},
        // Quoted text is never touched, whatever it contains.
        Case{"SELECT 'TOP 1 [x] Now() LEFT(a,1) ?' AS s, a FROM t WHERE b = 'it''s ?'",
             "SELECT 'TOP 1 [x] Now() LEFT(a,1) ?' AS s, a FROM t WHERE b = 'it''s ?'"},
        Case{"SELECT a -- TOP 1 ?\nFROM t", "SELECT a -- TOP 1 ?\nFROM t"},
        Case{"CREATE TABLE T (Id COUNTER, Notas MEMO, Activo YESNO, Fecha DATETIME, memo TEXT(50))",
             "CREATE TABLE T (Id INTEGER PRIMARY KEY AUTOINCREMENT, Notas LONGTEXT, Activo YESNO, "
             "Fecha DATETIME, memo TEXT(50))"},
        Case{"CREATE TABLE T (Id COUNTER PRIMARY KEY, Notas Memo NOT NULL)",
             "CREATE TABLE T (Id INTEGER PRIMARY KEY, Notas LONGTEXT NOT NULL)"},
        Case{"ALTER TABLE T ADD COLUMN Notas MEMO", "ALTER TABLE T ADD COLUMN Notas LONGTEXT"},
        Case{"SELECT memo FROM t", "SELECT memo FROM t"}));

class SqlServerToPostgres : public testing::TestWithParam<Case> {};

TEST_P(SqlServerToPostgres, Translates) {
    EXPECT_EQ(sqlServerToPostgres(QString::fromUtf8(GetParam().source)).sql,
              QString::fromUtf8(GetParam().expected));
}

// On the server side, a SET DATEFORMAT prefix is dropped, with or without ';'. getdate() and Now()
// become LOCALTIMESTAMP, and ? becomes $1, $2 and so on. DATEADD multiplies the count by a
// one-unit INTERVAL, with mm read as month. Plain bracketed names lose their brackets, and names
// with blanks are double-quoted in lower case. LEFT is kept. The type rewrites apply only in
// declarations: IDENTITY, DATETIME, BIT, TINYINT and the NVARCHAR forms.
INSTANTIATE_TEST_SUITE_P(
    Statements, SqlServerToPostgres,
    testing::Values(
        Case{"Set DateFormat dmy Select getdate()", "Select LOCALTIMESTAMP"},
        Case{"SET DATEFORMAT dmy; SELECT GETDATE() AS d", "SELECT LOCALTIMESTAMP AS d"},
        Case{"Select getdate()", "Select LOCALTIMESTAMP"},
        Case{"UPDATE TBL_GETDATE SET vGETDATE = Now();",
             "UPDATE TBL_GETDATE SET vGETDATE = LOCALTIMESTAMP;"},
        Case{"SELECT TOP 1 CadenaDeConexion FROM TBL_PARAMETROS",
             "SELECT CadenaDeConexion FROM TBL_PARAMETROS LIMIT 1"},
        Case{"SELECT BaseDistribuidor FROM TBL_Distribuidores WHERE TerminacionDeID = ? AND "
             "Version = ?",
             "SELECT BaseDistribuidor FROM TBL_Distribuidores WHERE TerminacionDeID = $1 AND "
             "Version = $2"},
        Case{"UPDATE TBL_ALUMNOS SET usu_FechaVigencia = DATEADD(day,?,[usu_fec_alta]) WHERE "
             "usu_usu = ? AND usu_con = ? AND LEFT(usu_ide,1) = 'E'",
             "UPDATE TBL_ALUMNOS SET usu_FechaVigencia = (usu_fec_alta + ($1) * INTERVAL '1 day') "
             "WHERE usu_usu = $2 AND usu_con = $3 AND LEFT(usu_ide,1) = 'E'"},
        Case{"SELECT DATEADD(mm, -1, [d]) FROM t", "SELECT (d + (-1) * INTERVAL '1 month') FROM t"},
        Case{"SELECT [Inicio campaña], [Fin campaña] FROM [TBL_PUBLICIDAD]",
             "SELECT \"inicio campaña\", \"fin campaña\" FROM TBL_PUBLICIDAD"},
        Case{"SELECT '[a] getdate() ?' FROM t WHERE a = ?",
             "SELECT '[a] getdate() ?' FROM t WHERE a = $1"},
        Case{"CREATE TABLE T (Id INT IDENTITY(1,1) PRIMARY KEY, Fecha DATETIME, Activo BIT, "
             "Nombre NVARCHAR(50), Notas NVARCHAR(MAX), Bit TINYINT)",
             "CREATE TABLE T (Id INT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, Fecha TIMESTAMP, "
             "Activo SMALLINT, Nombre VARCHAR(50), Notas TEXT, Bit SMALLINT)"},
        Case{"SELECT bit, datetime FROM t", "SELECT bit, datetime FROM t"}));

TEST(Dialect, PlaceholdersKeepSourceOrderWhenArgumentsMove) {
    // DATEADD puts x before n: the numbers must still follow the source.
    const auto jet = jetToSqlite("SELECT DATEADD(day, ?, ?) , ?");
    // DATEADD writes its date (the second ?) before its count (the first ?). The numbers still
    // follow the source order, so this gives ?2 + (?1), and the trailing ? stays ?3.
    EXPECT_EQ(jet.sql, "SELECT (?2 + (?1)) , ?3");
    EXPECT_EQ(jet.placeholders, 3);
    // With no Now() in the statement, nowParameter is 0.
    EXPECT_EQ(jet.nowParameter, 0);

    const auto pg = sqlServerToPostgres("SELECT DATEADD(day, ?, ?) , ?");
    EXPECT_EQ(pg.sql, "SELECT ($2 + ($1) * INTERVAL '1 day') , $3");
    EXPECT_EQ(pg.placeholders, 3);
}

TEST(Dialect, NowIsOneExtraParameterAfterTheOthers) {
    const auto t = jetToSqlite("INSERT INTO t (a, d, e) VALUES (?, Now(), Now())");
    // One plain placeholder, so both Now() calls share number 2. placeholders counts only the
    // source's own ?.
    EXPECT_EQ(t.sql, "INSERT INTO t (a, d, e) VALUES (?1, ?2, ?2)");
    EXPECT_EQ(t.placeholders, 1);
    EXPECT_EQ(t.nowParameter, 2);
}

}  // namespace

namespace {

QString repeated(const char* piece, int times) { return QString::fromLatin1(piece).repeated(times); }

// Hostile statement shapes: each must finish without exhausting the stack or the clock,
// and what cannot be translated is refused rather than passed on half done.
// Statements are also translated on worker threads, whose stacks are far smaller than
// the main thread's: nesting must not cost stack.
template <class F>
void onASmallStack(F&& body) {
    // Runs the body on a new thread whose stack is set before start, to 256 KiB.
    std::unique_ptr<QThread> t(QThread::create(std::forward<F>(body)));
    t->setStackSize(256 * 1024);
    t->start();
    // Blocks until the body finishes, so its expectations are recorded inside the calling test.
    t->wait();
}

TEST(DialectHostileInput, DeepNestingIsTranslatedWhole) {
    onASmallStack([] {
        const int depth = 10000;
        // 10000 nested parentheses around a bracketed name and one placeholder must come back
        // whole on the small stack.
        const QString sql = "SELECT " + repeated("(", depth) + "[a] + ?" + repeated(")", depth) + " FROM t";
        const QString expected = "SELECT " + repeated("(", depth) + "\"a\" + ?1" + repeated(")", depth) + " FROM t";
        const auto t = jetToSqlite(sql);
        EXPECT_EQ(t.sql, expected);
        EXPECT_EQ(t.placeholders, 1);
        // The same shape on the server side, with getdate() in place of [a].
        const auto pg = sqlServerToPostgres(QString(sql).replace("[a]", "getdate()"));
        EXPECT_EQ(pg.sql, QString(expected).replace("\"a\"", "LOCALTIMESTAMP").replace("?1", "$1"));
    });
}

TEST(DialectHostileInput, UnmatchedParenthesesPassUnchanged) {
    const struct {
        QString sql;
        QString expected;
    } cases[] = {
        {"SELECT " + repeated("( [a] ", 20000) + "FROM t", "SELECT " + repeated("( \"a\" ", 20000) + "FROM t"},
        {"SELECT " + repeated("LEFT(x, ", 5000) + "1", "SELECT " + repeated("LEFT(x, ", 5000) + "1"},
        {"SELECT " + repeated(") Now() ", 5000), "SELECT " + repeated(") ?1 ", 5000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.left(40).toStdString());
        EXPECT_EQ(jetToSqlite(c.sql).sql, c.expected);
    }
}

TEST(DialectHostileInput, NestedDateAddIsTranslatedOnceOrRefused) {
    const int depth = 20;
    auto nested = [&](const char* unit) {
        // Each "DATEADD(" becomes "DATEADD(unit, ?, ". For a depth of 2 and month this gives
        // SELECT DATEADD(month, ?, DATEADD(month, ?, d)) FROM t.
        return "SELECT " + repeated("DATEADD(", depth).replace("(", QStringLiteral("(%1, ?, ").arg(unit)) + "d" +
               repeated(")", depth) + " FROM t";
    };
    // A unit of the source dialect that the file engine cannot express stays for the
    // engine to refuse, written once.
    const auto month = jetToSqlite(nested("month"));
    // All 20 month DATEADDs stay as written, each only once, with placeholders numbered from the
    // outermost inward.
    EXPECT_EQ(month.sql.count("DATEADD"), depth);
    EXPECT_EQ(month.placeholders, depth);
    EXPECT_TRUE(month.sql.startsWith("SELECT DATEADD(month, ?1, DATEADD(month, ?2, ")) << month.sql.toStdString();

    const auto days = sqlServerToPostgres(nested("day"));
    // For day, each level becomes (x + ($n) * INTERVAL '1 day') with x the inner level, so the
    // text opens with nested parentheses and holds 20 INTERVALs.
    EXPECT_TRUE(days.sql.startsWith("SELECT (((")) << days.sql.toStdString();
    EXPECT_TRUE(days.sql.endsWith(") * INTERVAL '1 day') FROM t")) << days.sql.toStdString();
    EXPECT_EQ(days.sql.count("INTERVAL"), depth);

    // A unit no dialect knows is refused by the data layer, whatever the nesting.
    for (const char* unit : {"fortnight", "'lustro'"}) {
        SCOPED_TRACE(unit);
        EXPECT_THROW(jetToSqlite(nested(unit)), vx::Error);
        EXPECT_THROW(sqlServerToPostgres(nested(unit)), vx::Error);
        // An unknown unit throws in both translators, even when only the inner DATEADD has it and
        // the outer one is valid.
        EXPECT_THROW(jetToSqlite(QStringLiteral("SELECT DATEADD(day, 1, DATEADD(%1, 2, d))").arg(unit)), vx::Error);
    }
}

}  // namespace
