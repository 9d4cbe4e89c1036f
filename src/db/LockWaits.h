#pragma once
// Waits of the encrypted-file engine for another process's lock on a shared file. A
// statement that finds the file locked tries again, briefly and often, until the busy
// time-out, and then fails as a file in use.
#include <QtGlobal>

namespace vx::db {

struct LockWaitFigures {
    qint64 longestMs = 0;  // the longest single wait, ended or given up
    int waits = 0;         // statements that had to wait
    int timedOut = 0;      // of those, the ones that gave up at the time-out
};

// Process-wide, since the start.
LockWaitFigures lockWaits();

namespace detail {
// The engine's busy handler: waits `count` (0 for the first try) of a wait that started at
// startedMs (a monotonic clock) and may last timeoutMs. False: give up.
bool waitForLock(int count, qint64 startedMs, qint64 nowMs, int timeoutMs);
}  // namespace detail

}  // namespace vx::db
