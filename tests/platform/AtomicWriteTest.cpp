// Whole-file replacement: the new file appears complete or not at all, with the
// permissions asked for, and a failure leaves the old file and no temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "SmallDisk.h"
#include "platform/AtomicWrite.h"

namespace atomic = vx::atomic;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing file reads as "<absent>", so it cannot be mistaken for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

int modeOf(const QString& path) {
    struct stat st {};
    // Returns the permission and special bits, or -1 when stat fails. stat follows links.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList entries(const QString& folder) {
    // Hidden files are included, so a leftover temporary file, whose name starts with a dot, would
    // show up.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class AtomicWrite : public ::testing::Test {
protected:
    // Clears any injected failure, so one left by an assertion that stopped a case does not leak
    // into the next test.
    void TearDown() override { atomic::testing::failNextWrites(0); }
    QTemporaryDir dir;
    QString file = dir.filePath("datos.json");
};

TEST_F(AtomicWrite, ReplacesTheFileWithTheModeAskedOrTheOldOne) {
    ASSERT_TRUE(atomic::writeFile(file, "uno", 0600).ok());
    EXPECT_EQ(readAll(file), "uno");
    EXPECT_EQ(modeOf(file), 0600);

    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    // With no mode given, the 0640 set on the old file carries over to the new one.
    ASSERT_TRUE(atomic::writeFile(file, "dos").ok());  // keeps the old file's bits
    EXPECT_EQ(readAll(file), "dos");
    EXPECT_EQ(modeOf(file), 0640);

    ASSERT_TRUE(atomic::writeFile(file, "tres", 0755).ok());
    EXPECT_EQ(modeOf(file), 0755);
    // A single entry shows that no temporary file is left behind.
    EXPECT_EQ(entries(dir.path()), QStringList{"datos.json"});
}

TEST_F(AtomicWrite, ThroughALinkTheLinkedFileIsReplaced) {
    const QString real = dir.filePath("real.json");
    ASSERT_TRUE(atomic::writeFile(real, "uno").ok());
    ASSERT_TRUE(QFile::link(real, file));
    ASSERT_TRUE(atomic::writeFile(file, "dos").ok());
    // The link stays a link, and only its target gets the new content.
    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(readAll(real), "dos");
}

TEST_F(AtomicWrite, WithoutOverwriteAnExistingFileStays) {
    ASSERT_TRUE(atomic::writeFile(file, "original").ok());
    // Overwrite is off, so an existing target fails with EEXIST and leaves no temporary file.
    const atomic::Result r = atomic::writeFile(file, "otro", atomic::kKeepMode, false);
    EXPECT_EQ(r.errnum, EEXIST);
    EXPECT_EQ(readAll(file), "original");
    EXPECT_EQ(entries(dir.path()), QStringList{"datos.json"});
}

TEST_F(AtomicWrite, AFailureKeepsTheOldFileAndSaysWhy) {
    ASSERT_TRUE(atomic::writeFile(file, "original").ok());
    struct Case {
        const char* name;
        QString path;
        int errnum;
        int injected;  // writes made to fail
    } cases[] = {
        {"full disk", file, ENOSPC, 1},
        {"missing folder", dir.filePath("falta/datos.json"), ENOENT, 0},
        {"a folder in the way", dir.path(), EISDIR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        atomic::testing::failNextWrites(c.injected);
        const atomic::Result r = atomic::writeFile(c.path, "nuevo");
        // Reset right away, so that the read checks below cannot hit an injected failure.
        atomic::testing::failNextWrites(0);
        EXPECT_EQ(r.errnum, c.errnum);
        EXPECT_TRUE(r.text.contains(c.path)) << r.text.toStdString();
        EXPECT_EQ(readAll(file), "original");
        EXPECT_EQ(entries(dir.path()), QStringList{"datos.json"});
    }
}

TEST_F(AtomicWrite, StreamedFileIsInvisibleUntilCommitAndGoneWhenDropped) {
    {
        atomic::AtomicFile f(file);
        // Before commit the data sits in a single temporary file. Dropping the object without
        // committing removes that file.
        ASSERT_TRUE(f.open(0600));
        ASSERT_TRUE(f.write("abc", 3));
        EXPECT_FALSE(QFile::exists(file));
        const QStringList during = entries(dir.path());
        ASSERT_EQ(during.size(), 1);
        EXPECT_TRUE(atomic::isTemporaryName(during.first())) << during.first().toStdString();
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST_F(AtomicWrite, OnARealFullFileSystem) {
    vx::test::SmallDisk disk;
    // Skipped when a small file system cannot be mounted. Otherwise the disk is filled, so a
    // 20000-byte write fails with a real ENOSPC.
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    const QString target = disk.path() + "/datos.json";
    ASSERT_TRUE(atomic::writeFile(target, "original").ok());
    ASSERT_TRUE(disk.fill());
    const atomic::Result r = atomic::writeFile(target, QByteArray(20000, 'x'));
    EXPECT_EQ(r.errnum, ENOSPC);
    EXPECT_EQ(readAll(target), "original");
    EXPECT_FALSE(entries(disk.path()).join(' ').contains(".vxtmp-"));
}

TEST(AtomicWriteNames, RecognisesOnlyItsOwnTemporaryNames) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {".registry.json.vxtmp-a1B2c3", true},
        {".VXDBMSLocal.vxx.vxtmp-XXXXXX", true},
        {"registry.json.vxtmp-a1B2c3", false},  // not hidden
        {".registry.json.vxtmp-a1B2", false},   // suffix too short
        {".registry.json.vxtmp-a1B2c3.bak", false},
        {".vxtmp-a1B2c3", true},  // the form for a target whose name is near the limit
        {"registry.json", false},
    };
    for (const auto& c : cases) EXPECT_EQ(atomic::isTemporaryName(c.name), c.ours) << c.name;
}

}  // namespace
