#pragma once
// When the whole integrity check of a platform file that many workstations share runs.
//
// Every page read is authenticated, so a statement that touches a damaged page fails as
// damage by itself. The whole check adds what no statement has read yet: damage in pages
// the day's work never touches, and a transaction left half written, whose pages are each
// authentic but no longer fit together. It runs once a day per file (the first workstation
// of the day claims it, the others go on) and after a workstation ended inside a write
// transaction on the file. The day's record is a row of the file itself: written under the
// file's key, it cannot be forged without it and never vouches for another file.
#include <QDateTime>
#include <QString>

namespace vx::db::integrity {

// Properties of the file (table "") in the engine's metadata table.
inline constexpr const char* kCheckedProperty = "IntegrityCheckPassed";
inline constexpr const char* kClaimProperty = "IntegrityCheckClaimed";
// A claim older than this is taken to belong to a workstation that stopped mid-check.
inline constexpr int kClaimSeconds = 600;

// The record of a moment, as stored.
QString record(const QDateTime& at);
// True unless checkedRecord says the check passed earlier today; a record that cannot be
// read, or that lies in the future, counts as none.
bool checkDue(const QString& checkedRecord, const QDateTime& now);
// True when claimRecord says another workstation began the check less than kClaimSeconds ago.
bool claimHeld(const QString& claimRecord, const QDateTime& now);

// A workstation ended inside a write transaction on the file at path: its journal is still
// beside the file, not empty, and no live process holds the file's write lock.
bool uncleanEndBeside(const QString& path);

}  // namespace vx::db::integrity
