// When the whole integrity check of a shared platform file runs: once a day per file,
// claimed by one workstation, and after a workstation ended inside a transaction. Damage
// in pages no statement reads is what only the check finds, so each case damages such a
// page and looks at whether the open found it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "FakeServices.h"
#include "MaintenanceDatabases.h"
#include "db/Engine.h"
#include "db/IntegrityPolicy.h"
#include "db/SqlCipherEngine.h"
#include "platform/Error.h"

using namespace vx::db;
using vx::ErrorClass;

namespace {

// Passphrase of every file built in this file's tests.
const QString kClaveIntegridad = QStringLiteral("clave-7");
// The fixed "now", 08:00:05. Every case is an offset from it.
const QDateTime kNow(QDate(2026, 3, 9), QTime(8, 0, 5));

// An empty, unparsable or trailing-text record makes the check due. A record from earlier today is
// not due, but one from yesterday (even 23:59:59) or from later than now is. A record 5 seconds
// old also counts as a claim held by another workstation. One 660 seconds old no longer does.
TEST(IntegrityRecord, WhenTheDaysCheckIsDueAndWhenAnotherWorkstationHoldsIt) {
    const struct {
        const char* what;
        QString stored;
        bool due;
        bool claimHeld;
    } cases[] = {
        {"nothing stored", "", true, false},
        {"not a moment", "ayer", true, false},
        {"a moment with trailing text", integrity::record(kNow.addSecs(-60)) + "x", true, false},
        {"earlier today", integrity::record(kNow.addSecs(-3600)), false, false},
        {"a few seconds ago", integrity::record(kNow.addSecs(-5)), false, true},
        {"just before midnight", integrity::record(QDateTime(kNow.date().addDays(-1), QTime(23, 59, 59))), true, false},
        {"eleven minutes ago", integrity::record(kNow.addSecs(-660)), false, false},
        {"later today (a clock put back)", integrity::record(kNow.addSecs(60)), true, false},
        {"next year", integrity::record(kNow.addYears(1)), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integrity::checkDue(c.stored, kNow), c.due) << c.what;
        EXPECT_EQ(integrity::claimHeld(c.stored, kNow), c.claimHeld) << c.what;
    }
}

class DailyIntegrity : public testing::Test {
protected:
    // Table T gets 300 rows of 300 characters each, so it spans several pages that open() never
    // reads. P is the one table that open() reads. The finished file is copied to source.
    void SetUp() override {
        // Several pages of a table the open never reads, beside one that it does.
        createJetDatabase(pristine, kClaveIntegridad);
        {
            SqlCipherEngine e;
            e.open(cs(pristine), {});
            e.execute("CREATE TABLE T (id LONG, texto MEMO)", {});
            e.execute("CREATE TABLE P (Plataforma TEXT)", {});
            e.execute("INSERT INTO P VALUES (?)", {"Local"});
            // One transaction around the 300 inserts.
            e.beginTransaction();
            for (int i = 0; i < 300; ++i) e.execute("INSERT INTO T VALUES (?, ?)", {i, QString(300, 'x')});
            e.commitTransaction();
        }
        ASSERT_TRUE(QFile::copy(pristine, source));
    }

    static ConnectionString cs(const QString& path) {
        return ConnectionString::parse(jetConnectionString(path, kClaveIntegridad));
    }

    void at(const QDateTime& now) { fakes.clock->setNow(now); }

    // Opens as a workstation does; true when the open ran the whole check. Throws what it throws.
    bool open(const QString& path, bool daily = true) {
        SqlCipherEngine e;
        // The last field carries the daily flag. The third stays false here, so the check is not
        // left for later as it is in the deferred test below.
        e.open(cs(path), OpenOptions{adModeShareDenyNone, 1, false, std::nullopt, daily});
        // Reads only P, so damage in T can be found only by the whole check.
        e.execute("SELECT Plataforma FROM P", {});
        return e.integrityChecked();
    }

    QString damagedCopy() {
        QString error;
        // The copy is made from source, so it carries whatever record source holds. The call must
        // return more than 1, and its error text is printed otherwise.
        EXPECT_GT(vxadmin::makeDamagedCopyOfTable(source, damaged, kClaveIntegridad, "T", &error), 1) << error.toStdString();
        return damaged;
    }

    vx::test::ScopedFakeServices fakes;
    QTemporaryDir dir;
    // Initialised from dir, which is declared above and so is already constructed.
    QString pristine = dir.filePath("nueva.vxx");
    QString source = dir.filePath("origen.vxx");
    QString damaged = dir.filePath("VXDBMSLocal.vxx");
};

TEST_F(DailyIntegrity, APassedCheckServesTheRestOfTheDayOnly) {
    at(kNow);
    // The first open of the day runs the check. The next one, still at 08:00:05, does not.
    EXPECT_TRUE(open(source));
    EXPECT_FALSE(open(source));
    // 23:00:05 is still the same day, so no check runs.
    at(kNow.addSecs(15 * 3600));
    EXPECT_FALSE(open(source));
    // The next day the check runs once again.
    at(kNow.addDays(1));
    EXPECT_TRUE(open(source));
    EXPECT_FALSE(open(source));
}

TEST_F(DailyIntegrity, OfWorkstationsStartingTogetherOnlyOneRunsTheCheck) {
    // The one that opened last claims first: the other one's open is older than the record.
    const OpenOptions deferred{adModeShareDenyNone, 1, true, std::nullopt, true};
    SqlCipherEngine earlier, later;
    at(kNow);
    earlier.open(cs(source), deferred);
    at(kNow.addSecs(2));
    later.open(cs(source), deferred);
    at(kNow.addSecs(3));
    // later opened at +2 s and claims first at +3 s. earlier's open, at +0 s, is older than that
    // record, so its run skips the check.
    later.deferredIntegrityCheck()();
    earlier.deferredIntegrityCheck()();
    EXPECT_TRUE(later.integrityChecked());
    EXPECT_FALSE(earlier.integrityChecked());
}

TEST_F(DailyIntegrity, DamageInPagesNoStatementReadsIsFoundWhenTheCheckIsDue) {
    enum class Before { Nothing, CheckedToday, CheckedYesterday, CheckedTomorrow, ClaimedJustNow, ClaimedLongAgo };
    const struct {
        const char* what;
        Before before;
        bool daily;
        bool found;
    } cases[] = {
        {"a file never checked", Before::Nothing, true, true},
        {"checked earlier today", Before::CheckedToday, true, false},
        {"checked yesterday", Before::CheckedYesterday, true, true},
        {"a record from the future", Before::CheckedTomorrow, true, true},
        {"another workstation is checking it", Before::ClaimedJustNow, true, false},
        {"a workstation that stopped mid-check", Before::ClaimedLongAgo, true, true},
        {"checked today, opened without the daily rule", Before::CheckedToday, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh source: records do not carry over between cases.
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(pristine, source));
        switch (c.before) {
        case Before::Nothing: break;
        // A passed check at 07:00:05 today.
        case Before::CheckedToday: at(kNow.addSecs(-3600)); open(source); break;
        case Before::CheckedYesterday: at(kNow.addDays(-1)); open(source); break;
        // A record dated tomorrow is later than now, so the check becomes due again.
        case Before::CheckedTomorrow: at(kNow.addDays(1)); open(source); break;
        case Before::ClaimedJustNow:
        case Before::ClaimedLongAgo: {
            SqlCipherEngine e;
            e.open(cs(source), {});
            // The claim is written as a property with an empty table name. One 120 s old still
            // holds, so no check runs. One 1200 s old has lapsed, and the check runs.
            const int ago = c.before == Before::ClaimedJustNow ? 120 : 1200;
            e.setTableProperty("", integrity::kClaimProperty, integrity::record(kNow.addSecs(-ago)));
        } break;
        }
        damagedCopy();
        at(kNow);
        // The open either throws a Damaged error, meaning the check ran, or returns, meaning it
        // did not.
        try {
            open(damaged, c.daily);
            EXPECT_FALSE(c.found) << "the damage was not found";
        } catch (const vx::Error& e) {
            EXPECT_TRUE(c.found) << e.text().toStdString();
            EXPECT_EQ(e.errorClass(), ErrorClass::Damaged) << e.text().toStdString();
        }
        // Removed so the next case's damagedCopy starts from a fresh source.
        QFile::remove(damaged);
    }
}

TEST_F(DailyIntegrity, AWorkstationThatEndedInsideATransactionBringsTheCheckBack) {
    at(kNow.addSecs(-3600));
    // Today's check passed, so by the daily rule alone the damaged copy would not be checked.
    open(source);  // today's check passed
    const QString file = damagedCopy();
    at(kNow);
    EXPECT_FALSE(integrity::uncleanEndBeside(file));

    // Another workstation writes and ends without committing or closing the file.
    const pid_t pid = fork();
    // The child process opens the file, begins a transaction and writes.
    if (pid == 0) {
        try {
            SqlCipherEngine e;
            e.open(cs(file), OpenOptions{adModeShareDenyNone, 1, false, std::nullopt, true});
            e.beginTransaction();
            e.execute("UPDATE P SET Plataforma = ?", {"a medias"});
            // _exit runs no destructors, so the engine is never rolled back or closed and its
            // journal stays on disk.
            _exit(0);  // still inside the transaction, the file still open
        } catch (...) {
            _exit(1);
        }
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Exit status 0 means the child's open, begin and update all succeeded.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(file + "-journal"));
    EXPECT_TRUE(integrity::uncleanEndBeside(file));

    try {
        // The unclean end makes the check due despite today's record, so the damage in T is found.
        open(file);
        ADD_FAILURE() << "the damage was not found";
    } catch (const vx::Error& e) {
        EXPECT_EQ(e.errorClass(), ErrorClass::Damaged) << e.text().toStdString();
    }
}

TEST_F(DailyIntegrity, AJournalOfALiveWriterIsNotAnUncleanEnd) {
    SqlCipherEngine writer;
    writer.open(cs(source), {});
    writer.beginTransaction();
    writer.execute("UPDATE P SET Plataforma = ?", {"escribiendo"});
    // An open transaction with a write has left a journal beside the file.
    ASSERT_TRUE(QFile::exists(source + "-journal"));
    // The writer lives in another process, as another workstation's would.
    const pid_t pid = fork();
    // The child reports through its exit status: 0 means the live writer's journal was not taken
    // for an unclean end.
    if (pid == 0) _exit(integrity::uncleanEndBeside(source) ? 1 : 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "taken for an unclean end";
    // Ends the writer's transaction.
    writer.rollbackTransaction();
}

}  // namespace
