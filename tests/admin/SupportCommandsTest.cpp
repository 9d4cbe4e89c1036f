// The support commands: an older database, a damaged copy, the folder-security stand-in.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AdminRun.h"
#include "FakeServices.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace vx::test {
using vx::Error;
using vx::ErrorClass;
namespace {

// Opens the file with the Jet password from the current Settings, which the test's TestSettings
// supplies. Returns the first field of the first row, or an empty Value when there is no row.
// Errors from opening or querying are thrown to the caller.
db::Value platformValue(const QString& file, const QString& sql) {
    db::Connection cn;
    cn.setConnectionString(db::jetConnectionString(file, Settings::instance().value(setting::JetPassword)));
    cn.open();
    db::Recordset rs = cn.execute(sql);
    return rs.eof() ? db::Value() : rs.field(0);
}

TEST(SupportCommands, OlderDatabaseThenADamagedCopyThatOnlyTheCopySuffers) {
    TestSettings settings;
    QTemporaryDir dir;
    const QString older = dir.filePath("VXDBMSLocal.vxx");
    const QString damaged = dir.filePath("copia.vxx");

    // The old-style database gets Plataforma 2047 and no TBL_GRUPOS table.
    const AdminRun made = runAdmin({"platform-old", older, "--version", "2047", "--missing-table", "TBL_GRUPOS"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(platformValue(older, "SELECT Plataforma FROM TBL_PARAMETROS").toInt(), 2047);
    // Querying the missing table throws.
    EXPECT_THROW(platformValue(older, "SELECT * FROM TBL_GRUPOS"), vx::Error);

    // The original's bytes are read before the damage command, with the file closed when the
    // lambda returns.
    const QByteArray before = [&] { QFile f(older); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const AdminRun damage = runAdmin({"damage", older, damaged});
    ASSERT_EQ(damage.exitCode, 0) << damage.err.toStdString();
    QFile original(older);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The damage command left the original unchanged, byte for byte.
    EXPECT_EQ(original.readAll(), before);
    try {
        // Opening the copy must fail with ErrorClass::Damaged. A success adds a failure instead.
        platformValue(damaged, "SELECT Plataforma FROM TBL_PARAMETROS");
        ADD_FAILURE() << "the damaged copy opened";
    } catch (const vx::Error& e) {
        EXPECT_EQ(e.errorClass(), ErrorClass::Damaged) << e.text().toStdString();
    }
}

TEST(SupportCommands, RefusesWhatWouldLoseData) {
    TestSettings settings;
    QTemporaryDir dir;
    const QString file = dir.filePath("VXDBMSLocal.vxx");
    ASSERT_EQ(runAdmin({"platform-old", file}).exitCode, 0);
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
    };
    // Every refusal exits with 1, and the missing argument exits with 2.
    const Case cases[] = {
        {"an existing file is not replaced", {"platform-old", file}, 1},
        {"the copy cannot be the original", {"damage", file, file}, 1},
        {"page 1 holds the key check", {"damage", file, dir.filePath("x.vxx"), "--page", "1"}, 1},
        {"a column without its table", {"platform-old", dir.filePath("y.vxx"), "--missing-column", "TBL_ALUMNOS"}, 1},
        {"a missing argument", {"damage", file}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(runAdmin(c.args).exitCode, c.exitCode) << c.what;
    // The refused missing-column case created no file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("y.vxx")));
}

TEST(SupportCommands, SecurityStandInIsWrittenIntoTheProgramFolder) {
    QTemporaryDir dir;
    const AdminRun r = runAdmin({"security-standin", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QFileInfo standIn(dir.filePath("Utilerías/SecurityFolder.exe"));
    EXPECT_TRUE(standIn.isFile());
    EXPECT_TRUE(standIn.isExecutable());
}

}  // namespace
}  // namespace vx::test
