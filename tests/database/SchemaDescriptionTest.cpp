// The database descriptions themselves: layouts that statements rely on and the
// reference rows, checked without an engine.
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

#include "database/schema/Schema.h"

using namespace vx::schema;

namespace {

const DatabaseSchema& platform() { return platformSchema(); }

QList<const DatabaseSchema*> allSchemas() { return {&platformSchema(), &stationSchema(), &centralSchema()}; }

}  // namespace

// For each of the three schemas, names are compared in lower case, so two tables, columns or
// indexes that differ only in case count as duplicates.
TEST(SchemaDescription, EveryKeyIndexAndReferenceRowFitsItsTable) {
    for (const DatabaseSchema* s : allSchemas()) {
        SCOPED_TRACE(s->name.toStdString());
        // indexNames is kept per schema rather than per table, so an index name may appear only
        // once across every table of one schema.
        QSet<QString> tableNames, indexNames;
        for (const Table& t : s->tables) {
            SCOPED_TRACE(t.name.toStdString());
            EXPECT_FALSE(tableNames.contains(t.name.toLower())) << "table twice";
            tableNames << t.name.toLower();
            QSet<QString> cols;
            for (const Column& c : t.columns) {
                EXPECT_FALSE(cols.contains(c.name.toLower())) << c.name.toStdString();
                cols << c.name.toLower();
                // A text column must declare a positive size, because the reference-row check
                // below uses that size as the upper bound on length.
                if (c.type == ColumnType::Text) {
                    EXPECT_GT(c.size, 0) << c.name.toStdString();
                }
            }
            // Every primary-key column and every index column must resolve through t.column to a
            // column of the same table.
            for (const QString& k : t.primaryKey) EXPECT_TRUE(t.column(k)) << k.toStdString();
            for (const Index& ix : t.indexes) {
                EXPECT_FALSE(indexNames.contains(ix.name.toLower())) << ix.name.toStdString();
                indexNames << ix.name.toLower();
                for (const QString& c : ix.columns) EXPECT_TRUE(t.column(c)) << c.toStdString();
            }
        }
        // Each reference-row block must name an existing table. ASSERT_EQ on the row width stops
        // the loop before r.columns[i] is indexed past its end.
        for (const TableRows& r : s->rows) {
            SCOPED_TRACE(r.table.toStdString());
            const Table* t = s->table(r.table);
            ASSERT_TRUE(t);
            for (const QVariantList& row : r.rows) {
                ASSERT_EQ(row.size(), r.columns.size());
                for (qsizetype i = 0; i < row.size(); ++i) {
                    const Column* c = t->column(r.columns[i]);
                    ASSERT_TRUE(c) << r.columns[i].toStdString();
                    // Null text cells are skipped. Length is counted in QString units, so "Álava"
                    // counts 5 against the column size.
                    if (c->type == ColumnType::Text && !row[i].isNull()) {
                        EXPECT_LE(row[i].toString().size(), c->size)
                            << c->name.toStdString() << " = " << row[i].toString().toStdString();
                    }
                }
            }
        }
    }
}

// The other three user tables must copy TBL_ALUMNOS column by column and in the same order. Names
// match ignoring case, but type and size must match exactly, and so must the primary key.
TEST(SchemaDescription, PlatformHas41TablesAndOneLayoutForTheFourUserTables) {
    EXPECT_EQ(platform().tables.size(), 41);
    const Table* alumnos = platform().table("TBL_ALUMNOS");
    ASSERT_TRUE(alumnos);
    EXPECT_EQ(alumnos->columns.size(), 33);
    // QStringList::contains is case-sensitive here, so this pins "cscreen" in TBL_ALUMNOS, while
    // the other three tables must spell it "cScreen".
    EXPECT_TRUE(alumnos->columnNames().contains("cscreen"));  // exact spelling
    for (const char* name : {"TBL_PROFESORES", "TBL_COORDINADORES", "TBL_ADMINISTRADORES"}) {
        SCOPED_TRACE(name);
        const Table* t = platform().table(name);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->columns.size(), alumnos->columns.size());
        for (qsizetype i = 0; i < t->columns.size(); ++i) {
            EXPECT_EQ(t->columns[i].name.toLower(), alumnos->columns[i].name.toLower());
            EXPECT_EQ(t->columns[i].type, alumnos->columns[i].type);
            EXPECT_EQ(t->columns[i].size, alumnos->columns[i].size);
        }
        EXPECT_TRUE(t->columnNames().contains("cScreen"));
        EXPECT_EQ(t->primaryKey, alumnos->primaryKey);
    }
}

// Each index's column list is compared as a whole ordered list. The four-column index must start
// usu_usu, usu_con in exactly this order.
TEST(SchemaDescription, LoginLookupsHaveIndexes) {
    const Table* alumnos = platform().table("TBL_ALUMNOS");
    ASSERT_TRUE(alumnos);
    QList<QStringList> indexed;
    for (const Index& ix : alumnos->indexes) indexed << ix.columns;
    EXPECT_TRUE(indexed.contains(QStringList({"usu_usu", "usu_con", "usu_ins_ide", "usu_ide"})));
    EXPECT_TRUE(indexed.contains(QStringList({"usu_ide"})));
    EXPECT_TRUE(indexed.contains(QStringList({"usu_cor"})));
}

TEST(SchemaDescription, RegionsAreNumberedFromOneWithinEveryCountry) {
    // Per-country region counts. They add up to 408 (50+33+32+…+7+1), the row total asserted
    // below.
    const QMap<int, int> expected = {{34, 50}, {57, 33}, {52, 32}, {809, 32}, {58, 25}, {51, 24}, {593, 24},
                                     {54, 23}, {502, 22}, {598, 19}, {504, 18}, {565, 18}, {505, 17}, {53, 16},
                                     {56, 15}, {503, 14}, {507, 9},  {591, 9},  {506, 7},  {263, 1}};
    const TableRows* estados = platform().rowsOf("TBL_ESTADOS");
    const TableRows* paises = platform().rowsOf("TBL_PAISES");
    ASSERT_TRUE(estados && paises);
    ASSERT_EQ(estados->rows.size(), 408);

    QMap<int, QStringList> byCountry;
    // Columns 0, 1 and 2 are country number, region number and name. Within one country the region
    // numbers must run 1, 2, 3… in row order with no gaps, and names must not repeat. Rows of
    // different countries may interleave.
    for (const QVariantList& r : estados->rows) {
        const int pais = r[0].toInt();
        EXPECT_EQ(r[1].toInt(), byCountry[pais].size() + 1) << "country " << pais;
        EXPECT_FALSE(byCountry[pais].contains(r[2].toString())) << r[2].toString().toStdString();
        byCountry[pais] << r[2].toString();
    }
    QMap<int, int> counts;
    for (auto it = byCountry.cbegin(); it != byCountry.cend(); ++it) counts[it.key()] = it.value().size();
    EXPECT_EQ(counts, expected);

    // TBL_PAISES must list exactly the countries that have regions, no more and no fewer.
    QSet<int> countries;
    for (const QVariantList& r : paises->rows) countries << r[0].toInt();
    EXPECT_EQ(countries, QSet<int>(expected.keyBegin(), expected.keyEnd()));

    // The first three rows for country 34, in row order.
    EXPECT_EQ(byCountry[34].mid(0, 3), QStringList({QStringLiteral("Álava"), "Albacete", "Alicante"}));
}

// Column 10 of each application row must hold the fixed update date. Row 98 must leave all six
// prefix columns empty, and every other row must follow the prefix pattern.
TEST(SchemaDescription, ApplicationPrefixesFollowTheNamingRules) {
    const TableRows* apps = platform().rowsOf("TBL_APLICACION");
    ASSERT_TRUE(apps);
    QList<int> keys;
    const int c = 4;  // first prefix column: modulo, lectura, practica, video, archivo, individual
    for (const QVariantList& r : apps->rows) {
        keys << r[0].toInt();
        SCOPED_TRACE(r[1].toString().toStdString());
        EXPECT_EQ(r[10].toString(), "20150101");
        if (r[0].toInt() == 98) {
            for (int i = c; i < c + 6; ++i) EXPECT_EQ(r[i].toString(), "");
            continue;
        }
        // Example: a practica prefix "VXRECPE10_" gives tail "E10_". The video prefix must then be
        // "VXRECVE10_". The lectura prefix only has to share the "VXRECL" start and trailing "_",
        // so its version may differ.
        const QString tail = r[c + 2].toString().mid(6);  // application letter + version + "_"
        EXPECT_TRUE(r[c].toString().startsWith("VXRECE"));
        EXPECT_TRUE(r[c + 1].toString().startsWith("VXRECL"));
        EXPECT_TRUE(r[c + 1].toString().endsWith("_"));
        EXPECT_EQ(r[c + 2].toString(), "VXRECP" + tail);
        EXPECT_EQ(r[c + 3].toString(), "VXRECV" + tail);
        EXPECT_TRUE(tail.endsWith("_") && tail.size() == 4) << tail.toStdString();
        EXPECT_TRUE(r[c + 4].toString().endsWith("Q"));
        EXPECT_FALSE(r[c + 5].toString().endsWith("_"));
    }
    // 42 keys, checked in row order and not merely as a set.
    EXPECT_EQ(keys, QList<int>({13, 14, 15, 21, 25, 26, 27, 28, 29, 30, 31, 40, 41, 42, 43, 44, 50, 51, 52, 55, 56,
                                57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 75, 76, 77, 98}));
}

// A copyOrder of 0 or more marks a table as copied by the upgrade. No two tables may share a
// position.
TEST(SchemaDescription, UpgradeCopyOrderCoversTheInstitutionDataOnly) {
    QMap<int, QString> order;
    for (const Table& t : platform().tables)
        if (t.copyOrder >= 0) {
            EXPECT_FALSE(order.contains(t.copyOrder)) << t.name.toStdString();
            // Stored in upper case so it compares with the upper-case list below whatever case the
            // description uses.
            order[t.copyOrder] = t.name.toUpper();
            // Reference tables keep the new version's rows.
            if (t.name.compare("TBL_INSTITUCION", Qt::CaseInsensitive) != 0) {
                EXPECT_FALSE(platform().rowsOf(t.name)) << t.name.toStdString();
            }
        }
    // 29 distinct non-negative keys with the largest equal to 28 means the positions are exactly 0
    // through 28, with no gaps.
    ASSERT_EQ(order.size(), 29);
    EXPECT_EQ(order.lastKey(), 28);
    // The first entries are the order the upgrade uses for files that carry none.
    const QStringList builtIn = {"TBL_INSTITUCION", "TBL_COORDINADORES", "TBL_ADMINISTRADORES", "TBL_PROFESORES",
                                 "TBL_GRUPOS", "TBL_ALUMNOS", "TBL_ALUMNOSPORGRUPO", "TBL_AGENDADEEXAMENES",
                                 "TBL_TEMASDEEXAMENPER", "TBL_VOUSIM", "TBL_RESULTADOS", "TBL_CENTROS",
                                 "TBL_PUBLICIDAD", "TBL_CURSOS", "TBL_COMPETENCIASPORCURSO", "TBL_GRUPOSPORCURSO",
                                 "TBL_INCISOSPORPREGUNTA", "TBL_MENSAJESDELPROFESOR",
                                 "TBL_MENSAJESDELPROFESORVISTOS"};
    // QMap::values comes back in key order, so the first 19 copy positions must be these tables in
    // this sequence.
    EXPECT_EQ(order.values().mid(0, builtIn.size()), builtIn);
}
