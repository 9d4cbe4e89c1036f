// The rebuild of a damaged database file into a new one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "MaintenanceDatabases.h"
#include "MaintenanceFixture.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "maintenance/Salvage.h"
#include "platform/Error.h"

using namespace vx;

namespace {

// Two keys, so a rebuild can be checked both under its own key and under a different one.
const QString kKey = QStringLiteral("clave-1");
const QString kOther = QStringLiteral("clave-2");

class SalvageTest : public ::testing::Test {
protected:
    // Every test starts from a healthy source with sample rows. The tests expect 300 rows in
    // TBL_ALUMNOS and 20000 in TBL_RESULTADOS.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        source_ = dir_.filePath("origen.vxx");
        schema::createDatabaseFile(source_, kKey, schema::platformSchema());
        vxadmin::addSampleData(source_, kKey, {300, 20, 10, 20000});
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Opens a fresh connection for each count, which closes again when the function returns.
    static qint64 count(const QString& file, const QString& key, const QString& table) {
        auto c = test::openJet(file, key);
        return c->execute("SELECT COUNT(*) FROM " + table).field(0).toLongLong();
    }

    QTemporaryDir dir_;
    QString source_;
};

TEST_F(SalvageTest, AHealthyFileIsRebuiltWholeUnderTheNewKey) {
    const QString out = path("nueva.vxx");
    // Rebuilding under kOther also checks that the new file accepts the new key.
    const SalvageReport r = salvageDatabase(source_, kKey, out, kOther);
    EXPECT_TRUE(r.damagedTables.isEmpty());

    auto before = test::openJet(source_, kKey);
    auto after = test::openJet(out, kOther);  // the integrity check runs on open
    // The cast reaches the SQLCipher-only calls tables() and tableProperty() on the new file.
    auto* e = dynamic_cast<db::SqlCipherEngine*>(after->engine());
    // The metadata table is added to the source's tables, so its rows are compared and counted
    // too.
    const QStringList tables = before->engine()->tables() << db::SqlCipherEngine::metadataTable;
    EXPECT_EQ(e->tables().size(), schema::platformSchema().tables.size());
    qint64 rows = 0;
    for (const QString& t : tables) {
        const qint64 n = before->execute("SELECT COUNT(*) FROM " + t).field(0).toLongLong();
        EXPECT_EQ(after->execute("SELECT COUNT(*) FROM " + t).field(0).toLongLong(), n) << t.toStdString();
        rows += n;
    }
    // The report's row total must equal the sum over all tables, metadata included.
    EXPECT_EQ(r.rows, rows);
    // The table property Description must come through as the text 10.
    EXPECT_EQ(e->tableProperty("TBL_RESULTADOS", "Description"), QStringLiteral("10"));
    // Values come through unchanged: dates, Yes/No, texts with accents.
    db::Recordset rs = after->execute("SELECT res_fec, Pregunta FROM TBL_RESULTADOS WHERE res_ipr = 7 AND res_inc = 3");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["res_fec"].toDateTime().time(), QTime(9, 0));
    EXPECT_EQ(rs["Pregunta"].toString(), QStringLiteral("¿Cuál es el resultado de la pregunta 7?"));
    EXPECT_TRUE(after->execute("SELECT Activo FROM TBL_NIVELES WHERE IdDeNivel = 'A'").field(0).toBool());
    // The autonumber triggers came along.
    after->execute("INSERT INTO TBL_TEMASDEEXAMENPER (txe_age_folio) VALUES ('F00001')");
    // The autonumber trigger gives the first row inserted into the empty table the number 1.
    EXPECT_EQ(after->execute("SELECT txe_ide FROM TBL_TEMASDEEXAMENPER").field(0).toInt(), 1);
}

TEST_F(SalvageTest, RowsBeforeAndAfterADamagedPageAreKept) {
    const QString damaged = path("danada.vxx");
    QString why;
    ASSERT_GT(vxadmin::makeDamagedCopyOfTable(source_, damaged, kKey, "TBL_RESULTADOS", &why), 1) << why.toStdString();
    // The damaged copy cannot be opened normally, because the integrity check on open throws.
    EXPECT_THROW(test::openJet(damaged, kKey), Error);

    const QString out = path("nueva.vxx");
    const SalvageReport r = salvageDatabase(damaged, kKey, out, kKey);
    // Only the table with the damaged page is reported.
    EXPECT_EQ(r.damagedTables, QStringList{"TBL_RESULTADOS"});

    auto c = test::openJet(out, kKey);
    const qint64 kept = c->execute("SELECT COUNT(*) FROM TBL_RESULTADOS").field(0).toLongLong();
    EXPECT_LT(kept, 20000);
    EXPECT_GE(kept, 20000 - 40);  // one page holds a few dozen rows
    // Rows on both sides of the damage survive.
    for (const char* first : {"V00000000000", "V00000000500"})
        EXPECT_FALSE(c->execute("SELECT 1 FROM TBL_RESULTADOS WHERE res_vos_num = ?", {QString::fromLatin1(first)}).eof());
    EXPECT_EQ(c->execute("SELECT COUNT(*) FROM TBL_ALUMNOS").field(0).toInt(), 300);
    EXPECT_EQ(c->execute("SELECT COUNT(*) FROM TBL_PARAMETROS").field(0).toInt(), 1);
}

TEST_F(SalvageTest, RefusalsLeaveNoDestination) {
    struct Case {
        const char* what;
        QString source;
        QString key;
        ErrorClass expected;
    };
    // 4096 bytes of x: a file that is not a database. It is expected to fail as a wrong password.
    const QString garbage = path("basura.vxx");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const Case cases[] = {
        {"wrong password", source_, kOther, ErrorClass::WrongPassword},
        {"missing source", path("no-existe.vxx"), kKey, ErrorClass::FileNotFound},
        {"not a database", garbage, kKey, ErrorClass::WrongPassword},
    };
    // Every case writes to the same destination. Each failure must leave no file there, so the
    // next case starts clean.
    for (const Case& k : cases) {
        const QString out = path("nueva.vxx");
        try {
            salvageDatabase(k.source, k.key, out, kKey);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << k.what << ": no failure";
        } catch (const Error& e) {
            EXPECT_EQ(e.errorClass(), k.expected) << k.what;
        }
        EXPECT_FALSE(QFile::exists(out)) << k.what;
    }
    // An existing destination is never overwritten.
    const QString existing = path("existente.vxx");
    // An empty file is enough to count as an existing destination.
    QFile(existing).open(QIODevice::WriteOnly);
    EXPECT_THROW(salvageDatabase(source_, kKey, existing, kKey), Error);
    // The existing file must still be there after the refusal.
    EXPECT_TRUE(QFile::exists(existing));
}

}  // namespace
