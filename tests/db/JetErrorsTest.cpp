// Every failure class of the encrypted-file engine, provoked for real.
//
// The read-only and too-many-files cases run in a forked child: the first drops to
// the "nobody" account (root ignores file permissions, and the tests run as root in
// CI), the second lowers the child's open-file limit. The child reports the class it
// saw through its exit status.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "platform/Error.h"

using namespace vx::db;
using vx::ErrorClass;

namespace {

const QString kPassword = QStringLiteral("clave-7");

struct Outcome {
    bool failed = false;
    ErrorClass cls = ErrorClass::Other;
    int number = 0;
    QString text;
};

Outcome attempt(const std::function<void()>& f) {
    try {
        f();
    } catch (const vx::Error& e) {
        return {true, e.errorClass(), e.number(), e.text()};
    }
    return {};
}

Connection* openJet(Connection& c, const QString& path, const QString& password = kPassword) {
    c.setConnectionString(jetConnectionString(path, password));
    c.setMode(adModeShareDenyNone);
    c.setConnectionTimeout(1);
    c.open();
    return &c;
}

// Several pages of rows, so that damage can hit a page other than the first.
void fillDatabase(const QString& path) {
    createJetDatabase(path, kPassword);
    Connection c;
    openJet(c, path);
    c.execute("CREATE TABLE T (id LONG, texto MEMO)");
    c.beginTrans();
    for (int i = 0; i < 300; ++i) c.execute("INSERT INTO T VALUES (?, ?)", {i, QString(300, 'x')});
    c.commitTrans();
}

void writeBytes(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(offset);
    f.write(bytes);
}

// Runs f in a child process; the exit status is 100 + the class of its vx::Error,
// 0 when f succeeded, 1 for anything else.
int inChild(const std::function<void()>& f, bool asNobody) {
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 1;
        try {
            if (asNobody && geteuid() == 0) {
                const passwd* pw = getpwnam("nobody");
                if (!pw || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(2);
            }
            f();
            status = 0;
        } catch (const vx::Error& e) {
            status = 100 + int(e.errorClass());
        } catch (...) {
        }
        _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class JetErrors : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath("VXDBMSLocal.vxx");
};

TEST_F(JetErrors, MissingFileAndMissingFolder) {
    Connection c;
    Outcome o = attempt([&] { openJet(c, path); });
    EXPECT_EQ(o.cls, ErrorClass::FileNotFound);
    EXPECT_TRUE(o.text.contains(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(QFile::exists(path));

    o = attempt([&] { openJet(c, dir.filePath("no-existe/VXDBMSLocal.vxx")); });
    EXPECT_EQ(o.cls, ErrorClass::InvalidPath);
    o = attempt([&] { openJet(c, ""); });
    EXPECT_EQ(o.cls, ErrorClass::InvalidPath);
}

TEST_F(JetErrors, WrongPasswordIsNotDamage) {
    fillDatabase(path);
    Connection c;
    const Outcome o = attempt([&] { openJet(c, path, "otra-clave"); });
    EXPECT_EQ(o.cls, ErrorClass::WrongPassword);
    EXPECT_FALSE(c.isOpen());
    openJet(c, path);  // the file itself is fine
}

TEST_F(JetErrors, DamagedFiles) {
    fillDatabase(path);
    const QByteArray good = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ASSERT_GT(good.size(), 20 * 1024);

    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"empty file", [&] { QFile::resize(path, 0); }},
        {"cut in the middle of a page", [&] { QFile::resize(path, good.size() / 2 + 100); }},
        {"cut at a page boundary", [&] { QFile::resize(path, (good.size() / 2) / 1024 * 1024); }},
        {"garbled later page", [&] { writeBytes(path, 10 * 1024 + 100, QByteArray(300, '\x5a')); }},
    };
    for (const auto& c : cases) {
        QFile::remove(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(good);
        }
        c.damage();
        Connection cn;
        const Outcome o = attempt([&] { openJet(cn, path); });
        EXPECT_TRUE(o.failed) << c.what;
        EXPECT_EQ(o.cls, ErrorClass::Damaged) << c.what << ": " << o.text.toStdString();
    }
}

TEST_F(JetErrors, FileInUseByAnExclusiveTransaction) {
    fillDatabase(path);
    Connection holder;
    openJet(holder, path);
    holder.execute("BEGIN EXCLUSIVE");  // another user in the middle of a write

    Connection c;
    Outcome o = attempt([&] { openJet(c, path); });
    EXPECT_EQ(o.cls, ErrorClass::Locked) << o.text.toStdString();

    holder.execute("COMMIT");
    openJet(c, path);
    holder.execute("BEGIN EXCLUSIVE");
    o = attempt([&] { c.execute("UPDATE T SET texto = ? WHERE id = 1", {"y"}); });
    EXPECT_EQ(o.cls, ErrorClass::Locked);
    holder.execute("COMMIT");
    EXPECT_EQ(c.execute("UPDATE T SET texto = ? WHERE id = 1", {"y"}).recordsAffected(), 1);
}

TEST_F(JetErrors, ReadOnlyFileOrFolder) {
    fillDatabase(path);
    // The child runs as nobody: the folder belongs to root and only root may write in it.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    auto update = [&] {
        Connection c;
        openJet(c, path);
        c.execute("UPDATE T SET texto = ? WHERE id = 1", {"z"});
    };
    const bool root = geteuid() == 0;
    if (!root) {
        ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    }

    // The file is read-only to the child.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444 | (root ? 0200 : 0)), 0);
    EXPECT_EQ(inChild(update, true), 100 + int(ErrorClass::ReadOnlyFolder));

    // The file may be written but its folder may not: the journal cannot be created.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0666), 0);
    EXPECT_EQ(inChild(update, true), 100 + int(ErrorClass::ReadOnlyFolder));

    // Reading still works in both cases.
    EXPECT_EQ(inChild(
                  [&] {
                      Connection c;
                      openJet(c, path);
                      c.execute("SELECT COUNT(*) FROM T");
                  },
                  true),
              0);
    chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

TEST_F(JetErrors, TooManyOpenFiles) {
    fillDatabase(path);
    const int status = inChild(
        [&] {
            rlimit lim{};
            getrlimit(RLIMIT_NOFILE, &lim);
            lim.rlim_cur = 64;
            setrlimit(RLIMIT_NOFILE, &lim);
            while (dup(0) >= 0) {
            }
            Connection c;
            openJet(c, path);
        },
        false);
    EXPECT_EQ(status, 100 + int(ErrorClass::TooManyUsers));
}

}  // namespace
