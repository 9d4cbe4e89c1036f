// Shared folders and sticks: whatever another member plants in a file's place, the
// folder handle never reaches beyond the folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "PlantedKinds.h"
#include "Unprivileged.h"
#include "platform/AtomicWrite.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/SafeDir.h"

namespace {

using vx::files::SafeDir;

// Converts a path into the bytes that stat, chown, chmod and mount take, using Qt's encoding for
// local file names.
QByteArray enc(const QString& s) { return QFile::encodeName(s); }

// These helpers read and write through the Elsewhere helper, not through the SafeDir code under
// test.
bool put(const QString& path, const QByteArray& bytes) { return vx::test::Elsewhere::write(path, bytes); }
QByteArray get(const QString& path) { return vx::test::Elsewhere::read(path); }

// A temporary shared folder where entries are planted, plus an Elsewhere area whose contents the
// tests expect to stay untouched.
class SafeDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(shared.isValid()); }
    // Planting goes through the Elsewhere object, so a planted entry can name something in its
    // area; the default name "x" is the one the first test opens.
    void plant(const vx::test::PlantedKind& k, const QString& name = "x") { other.plant(k, shared.path() + "/" + name); }
    void expectElsewhereUntouched() const { other.expectUntouched(); }

    QTemporaryDir shared;
    vx::test::Elsewhere other;
};

TEST_F(SafeDirTest, NoPlantedKindIsOpenedAppendedToOrCopiedThrough) {
    for (const vx::test::PlantedKind& k : vx::test::kPlantedKinds) {
        SCOPED_TRACE(k.name);
        // The folder is wiped and rebuilt for each kind, so only one planted entry is present at a
        // time.
        QDir(shared.path()).removeRecursively();
        QDir().mkpath(shared.path());
        plant(k);
        const SafeDir dir = SafeDir::open(shared.path());

        EXPECT_FALSE(dir.openRegular("x").valid());
        bool created = true;
        // created starts as true, so the next check shows that a refused openAppend explicitly
        // reports that nothing was created.
        EXPECT_FALSE(dir.openAppend("x", &created).valid());
        EXPECT_FALSE(created);
        // The limit is 1 << 20 = 1048576 bytes, so a refusal here cannot come from size.
        EXPECT_THROW(vx::files::copyOutOf(dir, "x", shared.path() + "/copia", 1 << 20), vx::Error);
        EXPECT_THROW(vx::files::copyFile(dir, "x", shared.path() + "/copia", true), vx::Error);
        EXPECT_FALSE(QFileInfo::exists(shared.path() + "/copia"));
        // The replacement of a file: the planted entry goes, nothing it names is written.
        EXPECT_TRUE(vx::atomic::publishFile(shared.path() + "/x", shared.path() + "/otro",
                                            vx::atomic::sharingOf(shared.path() + "/otro"))
                        .errnum != 0);
        // Only a non-folder entry can be replaced by an atomic write; after the commit, "x" must
        // be a plain file holding the new bytes and not a link leading to the planted target.
        if (!k.isFolder) {
            vx::atomic::AtomicFile f(shared.path() + "/x");
            ASSERT_TRUE(f.open(vx::atomic::kSharedMode));
            ASSERT_TRUE(f.write("nuevo", 5));
            ASSERT_TRUE(f.commit());
            EXPECT_FALSE(QFileInfo(shared.path() + "/x").isSymLink());
            EXPECT_EQ(get(shared.path() + "/x"), "nuevo");
        }
        // The check runs once per kind, so any change is tied to the kind named in the
        // SCOPED_TRACE.
        expectElsewhereUntouched();
    }
}

TEST_F(SafeDirTest, EmptyingRemovesLinksNeverWhatTheyName) {
    // Each kind is planted under its own name, so all of them sit side by side.
    for (const vx::test::PlantedKind& k : vx::test::kPlantedKinds) plant(k, k.name);
    ASSERT_TRUE(put(shared.path() + "/propio", "mio"));
    const SafeDir dir = SafeDir::open(shared.path());
    EXPECT_EQ(dir.removeFiles(), 5);  // three links, the FIFO and the file; the folder stays
    // Hidden entries are listed too, so nothing but the folder may be left behind.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"folder"});
    expectElsewhereUntouched();

    // A link is planted inside the folder that survived; removeTree must delete it along with the
    // folder and must not follow it into the other area.
    QFile::link(other.path() + "/privada", shared.path() + "/folder/enlace");
    dir.removeTree("folder");
    EXPECT_FALSE(QFileInfo::exists(shared.path() + "/folder"));
    expectElsewhereUntouched();
}

// open refuses a final link with or without a trailing slash. below refuses a final link, a link
// in the middle of the path ("a/b" points elsewhere), and a ".." step that leaves the folder.
TEST_F(SafeDirTest, AFolderReachedThroughALinkIsRefused) {
    ASSERT_TRUE(QFile::link(other.path() + "/privada", shared.path() + "/Visor"));
    EXPECT_THROW(SafeDir::open(shared.path() + "/Visor"), vx::Error);
    EXPECT_THROW(SafeDir::open(shared.path() + "/Visor/"), vx::Error);
    EXPECT_THROW(SafeDir::open(shared.path()).below("Visor"), vx::Error);
    ASSERT_TRUE(QDir().mkpath(shared.path() + "/a"));
    ASSERT_TRUE(QFile::link(other.path(), shared.path() + "/a/b"));
    EXPECT_THROW(SafeDir::open(shared.path()).below("a/b/privada"), vx::Error);
    EXPECT_THROW(SafeDir::open(shared.path()).below("../x"), vx::Error);
    expectElsewhereUntouched();
}

// A file system mounted inside a stick's folder is not the stick.
TEST_F(SafeDirTest, AStickIsReadOnlyOnItsOwnDevice) {
    ASSERT_TRUE(QDir().mkpath(shared.path() + "/Actualizador/Publicidad"));
    const QByteArray inner = enc(shared.path() + "/Actualizador/Publicidad");
    // Mounting needs privileges; where it fails, the test is skipped rather than failed.
    if (::mount("tmpfs", inner.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_TRUE(put(shared.path() + "/Actualizador/Publicidad/a.jpg", "otro disco"));
    const SafeDir stick = SafeDir::open(shared.path());
    // With true, below refuses a folder that sits on a device other than the opened folder's; with
    // false, it accepts it.
    EXPECT_NO_THROW(stick.below("Actualizador", true));
    EXPECT_THROW(stick.below("Actualizador/Publicidad", true), vx::Error);
    EXPECT_NO_THROW(stick.below("Actualizador/Publicidad", false));
    ::umount2(inner.constData(), MNT_DETACH);
}

// The source has 1000 bytes. Limit 999 must fail and leave no partial copy; limit 1000 succeeds,
// so the limit is inclusive. The copy is created with mode 0600.
TEST_F(SafeDirTest, ACopyOutStopsAtTheLimitAndLeavesNothing) {
    ASSERT_TRUE(put(shared.path() + "/base", QByteArray(1000, 'b')));
    const SafeDir dir = SafeDir::open(shared.path());
    const QString copy = shared.path() + "/copia";
    EXPECT_FALSE(vx::files::copyOutOf(dir, "base", copy, 999));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(vx::files::copyOutOf(dir, "base", copy, 1000));
    EXPECT_EQ(get(copy), QByteArray(1000, 'b'));
    struct stat st;
    ASSERT_EQ(::stat(enc(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SafeDirTest, ANewAppendFileIsTheFoldersGroupsToWrite) {
    const gid_t group = vxtest::unprivilegedGid();
    // The folder is given the unprivileged account's group first; the new append file must take
    // that group and mode 0660.
    ASSERT_EQ(::chown(enc(shared.path()).constData(), uid_t(-1), group), 0);
    const SafeDir dir = SafeDir::open(shared.path());
    bool created = false;
    ASSERT_TRUE(dir.openAppend("LogVX.txt", &created).valid());
    EXPECT_TRUE(created);
    struct stat st;
    ASSERT_EQ(::stat(enc(shared.path() + "/LogVX.txt").constData(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// A replaced file's group and mode stay; a new one takes the folder's group and 0660.
TEST_F(SafeDirTest, AFileWrittenAnewKeepsTheGroupAndModeOfTheOneItReplaces) {
    const gid_t group = vxtest::unprivilegedGid();
    ASSERT_EQ(::chown(enc(shared.path()).constData(), uid_t(-1), group), 0);
    const QString old = shared.path() + "/VXDBMSLocal.vxx";
    ASSERT_TRUE(put(old, "antes"));
    ASSERT_EQ(::chown(enc(old).constData(), uid_t(-1), group), 0);
    ASSERT_EQ(::chmod(enc(old).constData(), 0640), 0);
    // Each case pairs a writer with the mode expected afterwards. The cases run in order, and
    // three of them replace the same old file, so each replacement starts from what the case
    // before it left.
    struct Case {
        const char* name;
        QString target;
        std::function<bool(const QString&)> write;
        mode_t mode;
    } cases[] = {
        {"streamed", old, [](const QString& t) { return vx::atomic::writeFile(t, "w", vx::atomic::kSharedMode).ok(); },
         0640},
        {"new file", shared.path() + "/nuevo",
         [](const QString& t) { return vx::atomic::writeFile(t, "n", vx::atomic::kSharedMode).ok(); }, 0660},
        {"copy", old,
         [&](const QString& t) {
             // copyFile reports failure by throwing vx::Error, as the first test shows, so
             // reaching the return means the copy was made.
             vx::files::copyFile(other.path() + "/ajeno", t, true, vx::atomic::sharingOf(t));
             return true;
         },
         0640},
        {"finished elsewhere", old,
         [&](const QString& t) {
             const QString done = shared.path() + "/terminada";
             // Because of the &&, publishFile runs only if the finished file was written.
             return put(done, "t") && vx::atomic::publishFile(done, t, vx::atomic::sharingOf(t)).ok();
         },
         0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.write(c.target));
        struct stat st;
        ASSERT_EQ(::stat(enc(c.target).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
}

TEST_F(SafeDirTest, AFailedPublishKeepsTheOldFile) {
    const QString old = shared.path() + "/VXDBMSLocal.vxx";
    ASSERT_TRUE(put(old, "antes"));
    const QString done = shared.path() + "/terminada";
    ASSERT_TRUE(put(done, "nueva"));
    // The folder and the finished file are given to the unprivileged user, so only the group
    // change requested below stands in the way of the publish.
    ASSERT_EQ(::chown(enc(shared.path()).constData(), vxtest::unprivilegedUid(), uid_t(-1)), 0);
    ASSERT_EQ(::chown(enc(done).constData(), vxtest::unprivilegedUid(), vxtest::unprivilegedGid()), 0);
    // A group the user is not a member of: the change fails and nothing is replaced.
    vx::atomic::Sharing foreign;
    foreign.group = foreign.folderGroup = 0;
    // The lambda gives 1 or 0; a -1 from a failed switch would fail the check as well.
    const int rc = vxtest::runUnprivileged(
        [&] { return vx::atomic::publishFile(done, old, foreign).ok() ? 1 : 0; });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(get(old), "antes");
}

TEST(Printable, ControlCharactersBecomeVisibleEscapes) {
    EXPECT_EQ(vx::files::printable(QStringLiteral("a\nb\r\x1b[31mc\x7f")), QStringLiteral("a\\x0ab\\x0d\\x1b[31mc\\x7f"));
    EXPECT_EQ(vx::files::printable(QString::fromUtf8("año\u202e.jpg")), QString::fromUtf8("año\\u202e.jpg"));
}

}  // namespace
