/*
 * Wraps one Engine, chosen from the connection string's provider, and opens it either on the
 * caller's thread or through a future started by beginOpen. When the engine hands back a deferred
 * integrity check, that check runs on a second future, and the first statement or transaction
 * waits for it. Settings can change only while the connection is closed, because open() adopts a
 * background open only when the settings snapshot taken by beginOpen still equals the current one.
 * Statements and commits first pass two process-wide fault counters that can make the nth matching
 * call fail. close() drops a pending open and waits for the check before it releases the engine.
 */
#include "db/Connection.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "db/CommitFault.h"
#include "db/Cursor.h"
#include "db/DbError.h"
#include "db/Engine.h"

namespace vx::db {

void fail(int number, const QString& text, ErrorClass cls) { throw vx::Error(number, text, cls); }

namespace {
[[noreturn]] void closedObject() {
    fail(dberr::ObjectClosed, "Operation is not allowed when the object is closed.");
}
[[noreturn]] void openObject() {
    fail(dberr::ObjectOpen, "Operation is not allowed when the object is open.");
}
// One arming of a counted fault, shared under its mutex by the arming call and the statement or
// commit path. remaining counts down on each matching call, and the call that brings it to zero is
// the one that fails; 0 means disarmed.
struct StatementFault {
    std::mutex mutex;
    int remaining = 0;  // statements until the failing one; 0: off
    int counted = 0;
    QString onConnection;
    std::optional<vx::Error> error;
    std::function<void()> afterCommit;  // loseCommitAnswer: what else happens before the answer
};

// Kept apart from commitAnswerFault, so that failing statements and lost commit answers are armed
// and counted independently.
StatementFault& statementFault() {
    static StatementFault fault;
    return fault;
}

StatementFault& commitAnswerFault() {
    static StatementFault fault;
    return fault;
}

// Returns true only for the commit that brings remaining to zero. For example, with nth 2 the
// first matching commit leaves 1 and returns false, and the second reaches 0 and returns true;
// after that remaining stays 0 and every later commit returns false.
bool commitAnswerLost(const QString& connectionString) {
    StatementFault& f = commitAnswerFault();
    std::function<void()> meanwhile;
    {
        std::lock_guard lock(f.mutex);
        if (f.remaining == 0) return false;
        if (!f.onConnection.isEmpty() && !connectionString.contains(f.onConnection)) return false;
        ++f.counted;
        if (--f.remaining != 0) return false;
        // The callback is moved out under the lock and run after the lock is released, so it runs
        // once and may call loseCommitAnswerAfter itself without blocking on this mutex.
        meanwhile = std::move(f.afterCommit);
    }
    if (meanwhile) meanwhile();
    return true;
}

// Works like commitAnswerLost, but throws the stored error while still holding the lock. remaining
// is then 0, so each arming fails exactly one statement; counted includes every matching statement
// up to and including the failing one.
void countStatement(const QString& connectionString) {
    StatementFault& f = statementFault();
    std::lock_guard lock(f.mutex);
    if (f.remaining == 0) return;
    if (!f.onConnection.isEmpty() && !connectionString.contains(f.onConnection)) return;
    ++f.counted;
    if (--f.remaining == 0) throw *f.error;
}
}  // namespace

namespace fault {
void failStatement(int nth, const vx::Error& error, const QString& onConnection) {
    StatementFault& f = statementFault();
    std::lock_guard lock(f.mutex);
    // A negative nth disarms, the same as 0; counted restarts so statementsCounted reports only
    // this arming.
    f.remaining = nth > 0 ? nth : 0;
    f.counted = 0;
    f.onConnection = onConnection;
    f.error = error;
}

void loseCommitAnswer(int nth, const QString& onConnection) { loseCommitAnswerAfter(nth, onConnection, {}); }

void loseCommitAnswerAfter(int nth, const QString& onConnection, std::function<void()> meanwhile) {
    StatementFault& f = commitAnswerFault();
    std::lock_guard lock(f.mutex);
    f.remaining = nth > 0 ? nth : 0;
    f.counted = 0;
    f.onConnection = onConnection;
    f.afterCommit = std::move(meanwhile);
}

int statementsCounted() {
    StatementFault& f = statementFault();
    std::lock_guard lock(f.mutex);
    return f.counted;
}
}  // namespace fault

Connection::Connection() = default;

Connection::~Connection() {
    try {
        close();
    } catch (...) {  // a destructor never throws; the engine has released its handles
    }
}

void Connection::setConnectionString(const QString& s) {
    // Every setter refuses an open connection with 3705, because settings take effect only at the
    // next open and a pending open is compared against them.
    if (isOpen()) openObject();
    connectionString_ = s;
}

QString Connection::connectionString() const { return connectionString_; }

void Connection::setMode(int mode) {
    if (isOpen()) openObject();
    mode_ = mode;
}

int Connection::mode() const { return mode_; }

void Connection::setConnectionTimeout(int seconds) {
    if (isOpen()) openObject();
    // A negative time-out is stored as 0, which the header defines as the engine's default.
    timeout_ = seconds < 0 ? 0 : seconds;
}

int Connection::connectionTimeout() const { return timeout_; }

void Connection::setDeferredIntegrityCheck(bool deferred) {
    if (isOpen()) openObject();
    deferIntegrity_ = deferred;
}

void Connection::setServerPolicy(std::optional<ServerPolicy> policy) {
    if (isOpen()) openObject();
    serverPolicy_ = std::move(policy);
}

void Connection::setDailyIntegrityCheck(bool daily) {
    if (isOpen()) openObject();
    dailyIntegrity_ = daily;
}

Provider Connection::provider() const { return ConnectionString::parse(connectionString_).provider; }

// Static, and given a copy of the settings, so it can run on the worker thread without touching
// the Connection. An unknown provider fails with 3706 before any engine opens, and mode
// adModeUnknown (0) is passed to the engine as adModeShareDenyNone (16).
std::unique_ptr<Engine> Connection::openEngine(const Settings& s) {
    const ConnectionString cs = ConnectionString::parse(s.connectionString);
    auto engine = makeEngine(cs.provider);
    if (!engine)
        fail(3706, "Provider cannot be found. It may not be properly installed.");
    engine->open(cs, OpenOptions{s.mode == adModeUnknown ? adModeShareDenyNone : s.mode, s.timeout,
                                 s.deferIntegrity, s.serverPolicy, s.dailyIntegrity});
    return engine;
}

void Connection::open() {
    if (isOpen()) openObject();
    // Cleared so that fileFailure() reports only failures since this open.
    fileFailure_.reset();
    if (pending_.valid()) {
        if (pendingSettings_ == settings()) {
            // Moving the future out leaves pending_ invalid even when get() rethrows the worker's
            // failure, so isOpening() turns false and no later call touches the spent future.
            auto pending = std::move(pending_);
            engine_ = pending.get();
            startIntegrityCheck();
            return;
        }
        // Settings changed since beginOpen: the background engine is closed and a fresh open runs
        // on this thread.
        dropPendingOpen();
    }
    engine_ = openEngine(settings());
    startIntegrityCheck();
}

void Connection::startIntegrityCheck() {
    if (!engine_) return;
    // A check is started only when the engine returns one; otherwise integrity_ stays invalid and
    // the wait and finish calls return at once.
    if (auto check = engine_->deferredIntegrityCheck()) integrity_ = std::async(std::launch::async, std::move(check));
}

bool Connection::integrityCheckFinished(int ms) const {
    // An invalid future, meaning no check was started or its outcome was already consumed, counts
    // as finished.
    return !integrity_.valid() || integrity_.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

void Connection::confirmIntegrity() { finishIntegrityCheck(true); }

void Connection::waitIntegrityCheck() { finishIntegrityCheck(false); }

void Connection::finishIntegrityCheck(bool report) {
    if (!integrity_.valid()) return;
    // Moved out before get(), so each check's outcome is taken only once; the report flag decides
    // whether a failure closes the connection and is rethrown (confirmIntegrity) or is dropped
    // (waitIntegrityCheck from close).
    auto check = std::move(integrity_);
    try {
        check.get();
    } catch (...) {
        // Reported: the connection is closed so nothing reads the damaged file. Not
        // reported: the connection is going away and nothing was read from it unchecked.
        if (!report) return;
        // This close() reaches waitIntegrityCheck with integrity_ already invalid, so it does not
        // come back here.
        close();
        throw;
    }
}

void Connection::beginOpen() {
    if (isOpen()) openObject();
    // A second beginOpen first waits for the earlier background open and closes its engine.
    dropPendingOpen();
    pendingSettings_ = settings();
    // The lambda captures the settings by value, so later setter calls cannot change an open
    // already under way.
    pending_ = std::async(std::launch::async, [s = pendingSettings_] { return openEngine(s); });
}

bool Connection::openFinished(int ms) const {
    return !pending_.valid() || pending_.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

void Connection::dropPendingOpen() {
    if (!pending_.valid()) return;
    auto pending = std::move(pending_);
    try {
        // get() blocks until the worker ends. An engine that did open is closed; a failed open's
        // exception is swallowed.
        if (auto engine = pending.get()) engine->close();
    } catch (...) {  // a failed open has nothing to release
    }
}

int Connection::state() const { return engine_ && engine_->isOpen() ? adStateOpen : adStateClosed; }

void Connection::close() {
    // The order matters: the pending open and the integrity check are both finished before the
    // engine goes. Moving engine_ out first leaves the Connection closed even if the engine's
    // close throws.
    dropPendingOpen();
    waitIntegrityCheck();
    if (!engine_) return;
    auto engine = std::move(engine_);
    engine->close();
}

Recordset Connection::execute(const QString& sql, const QVariantList& params) {
    // Runs before the closed check, so the first statement after a failed deferred check gets the
    // integrity error, and the connection is then closed.
    confirmIntegrity();
    if (!isOpen()) closedObject();
    try {
        // An armed fault throws here, before the engine sees the SQL; injected errors and engine
        // errors reach the same fileFailure_ classification.
        countStatement(connectionString_);
        return Recordset(engine_->execute(sql, params));
    } catch (const vx::Error& e) {
        // Only Damaged and Locked failures are remembered; other errors propagate without changing
        // fileFailure_.
        if (e.errorClass() == ErrorClass::Damaged || e.errorClass() == ErrorClass::Locked) fileFailure_ = e;
        throw;
    }
}

void Connection::beginTrans() {
    confirmIntegrity();
    if (!isOpen()) closedObject();
    engine_->beginTransaction();
}

void Connection::commitTrans() {
    if (!isOpen()) closedObject();
    // The engine's commit has already taken effect when a lost answer is armed for this commit.
    // The connection is then closed and fails with 17, class Unreachable, so the caller sees a
    // failure for a commit that was made.
    engine_->commitTransaction();
    if (commitAnswerLost(connectionString_)) {
        close();
        fail(dberr::ServerUnreachable, "The connection to the database server was lost.", ErrorClass::Unreachable);
    }
}

void Connection::rollbackTrans() {
    if (!isOpen()) closedObject();
    engine_->rollbackTransaction();
}

Engine* Connection::engine() const { return engine_.get(); }

}  // namespace vx::db
