#pragma once
// Platform databases for the maintenance work: a database of an older version (what a
// school still has when a new launcher arrives), bulk sample data, and a damaged copy
// of a database (what a failing disk or an interrupted write leaves behind).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vxadmin {

struct OlderDatabaseSpec {
    int version = 2048;                              // TBL_PARAMETROS.Plataforma
    bool withDescriptions = false;                   // older files carried no copy order
    QStringList missingTables;                       // tables that version did not have yet
    QList<QPair<QString, QString>> missingColumns;   // table, column it did not have yet
    QList<QPair<QString, QString>> extraColumns;     // table, column (Text 50) it had and was dropped later
};

// Creates an empty platform database of an older version at path (which must not
// exist), keyed with password: the current layout and reference rows with the
// differences of plan. Throws vx::Error.
void createOlderPlatformDatabase(const QString& path, const QString& password, const OlderDatabaseSpec& plan);

struct SampleData {
    int students = 0;   // TBL_ALUMNOS
    int teachers = 0;   // TBL_PROFESORES
    int groups = 0;     // TBL_GRUPOS
    qint64 results = 0; // TBL_RESULTADOS
};

// Adds generated rows (institution "I00002") to a platform database, one statement
// and one transaction per table. Throws vx::Error.
void addSampleData(const QString& path, const QString& password, const SampleData& data);

// Copies a database file and overwrites bytes in the middle of one page of the copy.
// page: 1-based number of the page to damage (never page 1, which holds the key
// check); 0: the page in the middle of the file. Returns the damaged page's number,
// or 0 when the copy could not be made. destination is overwritten.
int makeDamagedCopy(const QString& source, const QString& destination, int page = 0, QString* error = nullptr);

// A damaged copy in which part of table's rows cannot be read while its first and
// last rows still can: one page holding rows of the table in the middle of it is
// damaged (pages are tried from the middle of the file outward). Returns the damaged
// page's number, or 0 when no such page was found.
int makeDamagedCopyOfTable(const QString& source, const QString& destination, const QString& password,
                           const QString& table, QString* error = nullptr);

}  // namespace vxadmin
