#pragma once
// The rebuild of a damaged database file: a new file, keyed with the given password,
// with the source's layout and every row that can still be read. Unreadable pages are
// skipped: the rows before and after them are kept. The source is only read.
#include <QString>
#include <QStringList>
#include <functional>

namespace vx {

struct SalvageReport {
    int tables = 0;
    qint64 rows = 0;              // rows written to the new file
    QStringList damagedTables;    // tables with parts that could not be read
};

// Throws vx::Error: WrongPassword when the source refuses sourcePassword, Damaged when
// its layout cannot be read, FileNotFound for a missing source, the file classes for
// a destination that cannot be written. The destination must not exist; a failed
// rebuild leaves no destination behind. keepAlive runs every few thousand rows.
SalvageReport salvageDatabase(const QString& source, const QString& sourcePassword, const QString& destination,
                              const QString& destinationPassword, const std::function<void()>& keepAlive = {});

}  // namespace vx
