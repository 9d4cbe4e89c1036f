// vx-admin's writers on a full disk: each reports the failure, keeps the file it was
// about to replace and leaves no temporary file behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "AdminRun.h"
#include "MaintenanceStandIn.h"
#include "SettingsFile.h"
#include "Signing.h"
#include "SigningKeyFiles.h"
#include "SmallDisk.h"
#include "platform/AtomicWrite.h"

namespace {

// Returns the file's bytes, or the marker "<absent>" when it cannot be opened. A deleted file
// therefore fails the comparison with "antes" and shows the marker.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Lists regular and hidden files whose names contain ".vxtmp-". The checks treat any such file as
// a writer's leftover temporary.
QStringList temporaries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(".vxtmp-");
}

class AdminFullDisk : public ::testing::Test {
protected:
    // Clears any injected write failure after each test, so an assertion that ended a test early
    // cannot make later tests' writes fail.
    void TearDown() override { vx::atomic::testing::failNextWrites(0); }
    QTemporaryDir dir;
};

TEST_F(AdminFullDisk, EveryWriterReportsTheFailureAndKeepsTheOldFile) {
    const QString engine = dir.filePath("motor.exe");
    ASSERT_TRUE(vx::test::writeText(engine, "motor"));
    // A fresh key pair. Only its secret half is needed to sign the engine.
    const QString secret = vxadmin::generateSigningKeyPair().secretKeyHex;
    QDir().mkpath(dir.filePath("app/Utilerías"));

    struct Case {
        const char* name;
        QString file;  // the file the writer replaces (it exists beforehand with "antes")
        // The writer returns success and, on failure, fills the error text it is given.
        std::function<bool(QString*)> write;
    } cases[] = {
        {"signature", engine + ".sig", [&](QString* e) { return vxadmin::signFile(engine, secret, e); }},
        {"settings", dir.filePath("launcher.ini"),
         [&](QString* e) { return vxadmin::writeSettingsFile(dir.filePath("launcher.ini"), {}, e); }},
        {"settings with values", dir.filePath("launcher.ini"),
         [&](QString* e) {
             return vxadmin::writeSettingsFile(dir.filePath("launcher.ini"), {{"server/host", "db.local"}}, e);
         }},
        {"security stand-in", dir.filePath("app/Utilerías/SecurityFolder.exe"),
         [&](QString* e) { return vxadmin::writeFolderSecurityStandIn(dir.filePath("app"), true, e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each target starts as "antes", so the check after the failure shows that the old content
        // survived.
        ASSERT_TRUE(vx::test::writeText(c.file, "antes"));
        QString error;
        // Exactly the next write fails. Injection is switched off right after the call, so the
        // next case's setup write succeeds.
        vx::atomic::testing::failNextWrites(1);
        EXPECT_FALSE(c.write(&error));
        vx::atomic::testing::failNextWrites(0);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(c.file), "antes");
        // No temporary may remain in the target's folder.
        EXPECT_TRUE(temporaries(QFileInfo(c.file).absolutePath()).isEmpty());
    }
}

TEST_F(AdminFullDisk, KeyPairIsNeverLeftHalfWritten) {
    const QString pub = dir.filePath("update.pub"), sec = dir.filePath("update.key");
    for (int passing : {0, 1}) {  // the secret key fails, or the public one after it
        SCOPED_TRACE(passing);
        // The third argument lets that many writes pass first. With 1, the secret key is written
        // and the public key fails, yet neither file may remain.
        vx::atomic::testing::failNextWrites(1, ENOSPC, passing);
        QString error;
        EXPECT_FALSE(vxadmin::writeSigningKeyFiles(pub, sec, &error));
        EXPECT_FALSE(error.isEmpty());
        // Both key files must be absent after either kind of failure.
        EXPECT_FALSE(QFile::exists(pub));
        EXPECT_FALSE(QFile::exists(sec));
        EXPECT_TRUE(temporaries(dir.path()).isEmpty());
    }
}

// The built tool on a real full file system: exit status 1 with a message, and the
// signature that was there stays as it was.
TEST_F(AdminFullDisk, SignOnAFullFileSystemExitsWithAFailure) {
    vx::test::SmallDisk disk;
    // Without a mounted small file system the test is skipped, with the reason given.
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    const QString pub = dir.filePath("update.pub"), sec = dir.filePath("update.key");
    // The keys go to the temporary folder, off the small disk, so filling the disk does not affect
    // them.
    ASSERT_EQ(vx::test::runAdmin({"keygen", "--public-out", pub, "--secret-out", sec}).exitCode, 0);
    const QString engine = disk.path() + "/motor.exe";
    // The engine and its old signature are written before the disk is filled, so the signer has
    // input and a file to keep.
    ASSERT_TRUE(vx::test::writeText(engine, QByteArray(2000, 'm')));
    ASSERT_TRUE(vx::test::writeText(engine + ".sig", "firma anterior"));
    ASSERT_TRUE(disk.fill());

    const vx::test::AdminRun run = vx::test::runAdmin({"sign", "--key", sec, engine});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    // The error text must name the signature file that could not be written.
    EXPECT_TRUE(run.err.contains("motor.exe.sig")) << run.err.toStdString();
    EXPECT_EQ(readAll(engine + ".sig"), "firma anterior");
    EXPECT_TRUE(temporaries(disk.path()).isEmpty());
}

}  // namespace
