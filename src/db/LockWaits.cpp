#include "db/LockWaits.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "platform/Services.h"

namespace vx::db {

namespace {

std::atomic<qint64> longest{0};
std::atomic<int> waits{0};
std::atomic<int> timedOut{0};

void noteWait(qint64 ms) {
    qint64 seen = longest.load();
    while (ms > seen && !longest.compare_exchange_weak(seen, ms)) {
    }
}

}  // namespace

LockWaitFigures lockWaits() { return {longest.load(), waits.load(), timedOut.load()}; }

namespace detail {

bool waitForLock(int count, qint64 startedMs, qint64 nowMs, int timeoutMs) {
    // Other workstations hold the lock for a few milliseconds at a time: short, even sleeps
    // find it free soon after it is let go (a long sleep would let the later comers win).
    constexpr int kSleepsMs[] = {1, 2, 3, 5, 5, 10};
    constexpr int kMaxSleepMs = 10;
    if (count == 0) ++waits;
    const qint64 waited = nowMs - startedMs;
    if (waited >= timeoutMs) {
        ++timedOut;
        noteWait(waited);
        return false;
    }
    const int step = count < int(std::size(kSleepsMs)) ? kSleepsMs[count] : kMaxSleepMs;
    const int sleep = int(std::min<qint64>(step, timeoutMs - waited));
    noteWait(waited + sleep);
    // On the window's thread the window keeps answering while the statement waits: its
    // events run between the short sleeps, so a lock held to the time-out never freezes it.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && services().clock) services().clock->doEvents();
    QThread::msleep(static_cast<unsigned long>(sleep));
    return true;
}

}  // namespace detail

}  // namespace vx::db
