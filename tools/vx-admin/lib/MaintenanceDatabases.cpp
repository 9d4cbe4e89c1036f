/*
 * Builds test databases for maintenance code: platform databases shaped like older schemas, bulk
 * sample rows, and copies with one corrupted page. createOlderPlatformDatabase edits the current
 * platform schema in memory before writing the file. addSampleData fills an existing file with one
 * counting INSERT per table. The damage functions flip bytes in the middle of one 1024-byte page
 * of an in-memory file image and write it to the destination, leaving the source file untouched.
 */
#include "MaintenanceDatabases.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "platform/AtomicWrite.h"

namespace vxadmin {

namespace {

// SQLCipher 3 files are made of 1024-byte pages.
constexpr qint64 kPageSize = 1024;

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The column leaves the table definitions, the primary key, every index that uses it (the whole
// index goes) and the same position in each seed row. The i-- and --i steps keep the loop index
// correct after removeAt.
void dropColumn(vx::schema::DatabaseSchema& s, const QString& table, const QString& column) {
    for (vx::schema::Table& t : s.tables) {
        if (!same(t.name, table)) continue;
        for (qsizetype i = 0; i < t.columns.size(); ++i)
            if (same(t.columns[i].name, column)) t.columns.removeAt(i--);
        t.primaryKey.removeIf([&](const QString& k) { return same(k, column); });
        t.indexes.removeIf([&](const vx::schema::Index& ix) {
            return std::any_of(ix.columns.begin(), ix.columns.end(), [&](const QString& c) { return same(c, column); });
        });
    }
    for (vx::schema::TableRows& r : s.rows) {
        if (!same(r.table, table)) continue;
        for (qsizetype i = 0; i < r.columns.size(); ++i) {
            if (!same(r.columns[i], column)) continue;
            r.columns.removeAt(i);
            for (QVariantList& row : r.rows) row.removeAt(i);
            --i;
        }
    }
}

// Overwrites the column in every seed row of the table, matching names without regard to case.
void setValue(vx::schema::DatabaseSchema& s, const QString& table, const QString& column, const QVariant& value) {
    for (vx::schema::TableRows& r : s.rows) {
        if (!same(r.table, table)) continue;
        for (qsizetype i = 0; i < r.columns.size(); ++i)
            if (same(r.columns[i], column))
                for (QVariantList& row : r.rows) row[i] = value;
    }
}

// "WITH RECURSIVE n(i) AS (...)" counting 1..count, for bulk rows in one statement.
QString counting() {
    // The ? is bound to the row count, so n yields 1 through count and the following INSERT ...
    // SELECT ... FROM n makes one row per number.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) ");
}

}  // namespace

// Missing tables are removed first and missing columns next; extra columns are appended last as
// 50-character text columns. The version goes into the Plataforma seed value of TBL_PARAMETROS
// before the file is written.
void createOlderPlatformDatabase(const QString& path, const QString& password, const OlderDatabaseSpec& plan) {
    vx::schema::DatabaseSchema s = vx::schema::platformSchema();
    for (const QString& table : plan.missingTables) {
        s.tables.removeIf([&](const vx::schema::Table& t) { return same(t.name, table); });
        s.rows.removeIf([&](const vx::schema::TableRows& r) { return same(r.table, table); });
    }
    for (const auto& [table, column] : plan.missingColumns) dropColumn(s, table, column);
    for (const auto& [table, column] : plan.extraColumns)
        for (vx::schema::Table& t : s.tables)
            if (same(t.name, table)) t.columns << vx::schema::text(column, 50);
    if (!plan.withDescriptions)
        for (vx::schema::Table& t : s.tables) t.copyOrder = -1;
    setValue(s, QStringLiteral("TBL_PARAMETROS"), QStringLiteral("Plataforma"), plan.version);
    vx::schema::createDatabaseFile(path, password, s);
}

void addSampleData(const QString& path, const QString& password, const SampleData& data) {
    vx::db::Connection c;
    c.setConnectionString(vx::db::jetConnectionString(path, password));
    c.open();
    // A count of zero or less adds nothing. Each table is filled in its own transaction and rolled
    // back on failure, so a failed table adds no rows.
    auto bulk = [&](qint64 count, const QString& insert) {
        if (count <= 0) return;
        c.beginTrans();
        try {
            c.execute(counting() + insert, {count});
        } catch (...) {
            c.rollbackTrans();
            throw;
        }
        c.commitTrans();
    };
    // Users: five-digit numbers per institution, so large counts spread over several.
    const QString userColumns = QStringLiteral(
        "(usu_ins_ide, usu_ide, usu_per_ide, usu_ape, usu_nom, usu_cor, usu_usu, usu_con, usu_fec_alta, usu_seg, "
        "usu_hab, usu_sta_reg, usu_aut, usu_FechaVigencia, cRojo, cVerde, cAzul, Sesion) ");
    // For i = 7 the institution is 'I00002' and the ID 'E00007'. From i = 100000 on, the
    // institution becomes 'I00003' and the ID restarts at 'E00000'. SQL's modulo is written %% and
    // turned back into % after arg.
    auto users = [&](const char* table, const char* letter, const char* profile, const char* word) {
        return QStringLiteral("INSERT INTO %1 %2 SELECT 'I' || substr('0000' || (2 + i / 100000), -5, 5), "
                              "'%3' || substr('0000' || (i %% 100000), -5, 5), '%4', 'Apellido ' || i, '%5 ' || i, "
                              "'%5' || i || '@escuela.example', '%5' || i, 'clave' || i, 43466 + (i %% 1000), i %% 7, "
                              "'1', 0, -1, 47484, 1, 1, 1, 0 FROM n")
            .arg(QString::fromLatin1(table), userColumns, QString::fromLatin1(letter), QString::fromLatin1(profile),
                 QString::fromLatin1(word))
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    };
    bulk(data.students, users("TBL_ALUMNOS", "E", "03", "alumno"));
    bulk(data.teachers, users("TBL_PROFESORES", "P", "04", "profesor"));
    // Group IDs run 'G00001', 'G00002' and so on, all in institution I00002 under teacher P00001,
    // with app_ide cycling through 1 to 40.
    bulk(data.groups, QStringLiteral("INSERT INTO TBL_GRUPOS (gru_ins_ide, gru_ide, gru_nom, gru_usu_ide, gru_fec_reg, "
                                     "gru_sta_reg, NoEliminar, GrupoVirtual, app_ide, apl_nom, Nivel, "
                                     "MostrarGuiaDeEstudio) SELECT 'I00002', 'G' || substr('0000' || i, -5, 5), "
                                     "'Grupo ' || i, 'P00001', 43466, 0, 0, 0, 1 + i % 40, 'Aplicación', 'A', -1 "
                                     "FROM n"));
    // i / 40 is integer division, so each 40 consecutive rows share one 11-digit voucher: i =
    // 1..39 give 'V00000000000' and i = 40..79 give 'V00000000001'.
    bulk(data.results,
         QStringLiteral("INSERT INTO TBL_RESULTADOS (res_vos_num, res_fec, res_ipr, res_inc, res_sub, res_res, res_sta, "
                        "Pregunta, ResultadoAcreditacion, app_ide) SELECT 'V' || substr('0000000000' || (i / 40), -11, "
                        "11), 43466 + (i % 900) + 0.375, i % 40, i % 4, i % 3, 'Respuesta ' || (i % 4), i % 2, "
                        "'¿Cuál es el resultado de la pregunta ' || (i % 40) || '?', 'SI', 1 + i % 40 FROM n"));
    c.close();
}

namespace {

// Pages are numbered from 1, and page 1 is never touched. Page 3 changes bytes 2560 to 2591 (2 ×
// 1024 + 512, then 32 bytes), each XORed with the same nonzero byte so every one changes. Returns
// false when those 32 bytes would run past the end.
bool damage(QByteArray& bytes, int page) {
    const qint64 at = (page - 1) * kPageSize + kPageSize / 2;
    if (page < 2 || at + 32 > bytes.size()) return false;
    for (int i = 0; i < 32; ++i) bytes[at + i] = char(bytes[at + i] ^ 0x5a);
    return true;
}

// The error text is stored only when the caller passed a pointer for it.
bool write(const QString& path, const QByteArray& bytes, QString* error) {
    const vx::atomic::Result written = vx::atomic::writeFile(path, bytes);
    if (written.ok()) return true;
    if (error) *error = written.text;
    return false;
}

// The statement runs through without a failure.
bool runs(sqlite3* h, const QString& sql) {
    return sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The table cannot be read whole, but its first and last rows can.
bool partlyUnreadable(const QString& path, const QString& password, const QString& table) {
    // True only when counting the whole table fails while its first and last rows can still be
    // read, meaning the damage hit a page inside the table. A failed open leaves it false, and the
    // handle is closed in every case.
    sqlite3* h = nullptr;
    bool result = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray key = password.toUtf8();
        sqlite3_key(h, key.constData(), int(key.size()));
        const QString t = '"' + QString(table).replace('"', QStringLiteral("\"\"")) + '"';
        result = !runs(h, "SELECT count(*) FROM " + t) &&
                 runs(h, "SELECT rowid FROM " + t + " ORDER BY rowid LIMIT 1") &&
                 runs(h, "SELECT rowid FROM " + t + " ORDER BY rowid DESC LIMIT 1");
    }
    sqlite3_close_v2(h);
    return result;
}

}  // namespace

int makeDamagedCopyOfTable(const QString& source, const QString& destination, const QString& password,
                           const QString& table, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = in.errorString();
        return 0;
    }
    const QByteArray original = in.readAll();
    const int pages = int(original.size() / kPageSize);
    for (int step = 0; step < pages; ++step) {
        // Tries pages outward from the middle. With 10 pages the order is 5, 4, 6, 3, 7, and so
        // on. Numbers below 2 or past the end are rejected by damage. Each attempt starts from the
        // untouched original, so only one page is ever changed.
        const int page = pages / 2 + (step % 2 ? -(step + 1) / 2 : step / 2);
        QByteArray bytes = original;
        if (!damage(bytes, page)) continue;
        if (!write(destination, bytes, error)) return 0;
        if (partlyUnreadable(destination, password, table)) return page;
    }
    // When no page gives the wanted effect, the last attempt's file is removed and 0 is returned.
    if (error) *error = QStringLiteral("no page of %1 could be damaged that way").arg(table);
    QFile::remove(destination);
    return 0;
}

// Page 0 picks the middle: with 10 whole pages it damages page 6. A trailing partial page is not
// counted, and at least 3 whole pages are required. Returns the damaged page, or 0 with error set.
int makeDamagedCopy(const QString& source, const QString& destination, int page, QString* error) {
    auto failed = [&](const QString& why) {
        if (error) *error = why;
        return 0;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return failed(in.errorString());
    QByteArray bytes = in.readAll();
    const qint64 pages = bytes.size() / kPageSize;
    if (pages < 3) return failed(QStringLiteral("the database is too small to damage one of its pages"));
    if (page == 0) page = int(pages / 2) + 1;
    if (page > pages || !damage(bytes, page)) return failed(QStringLiteral("no page %1 to damage").arg(page));
    if (!write(destination, bytes, error)) return 0;
    return page;
}

}  // namespace vxadmin
