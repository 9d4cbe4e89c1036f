/*
 * Builds a fake system in a temporary folder, with a mountinfo table, a sys/block tree with
 * removable flags and a by-label folder of links, and points LinuxDrives at it through its Paths.
 * The tests check which mounts become drives and in what order, the flags and labels each gets,
 * which mount a path belongs to and whether a path counts as local. They also check how single
 * mountinfo lines are parsed. The last test reads the live system instead.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Drives.h"

namespace {

class LinuxDrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        base = tmp.path();
        // Each mount point from the table exists as a real folder, and Base de datos nested inside
        // the USB mount gives driveOf a deep path to walk up from.
        for (const char* d : {"mnt/usb stick", "mnt/bind", "mnt/nfs", "mnt/smb", "mnt/cdrom", "mnt/proc", "mnt/snap",
                              "mnt/ssh", "mnt/tank", "mnt/nvme", "mnt/usb stick/Base de datos"})
            QDir().mkpath(base + "/" + d);
        const QString m = base + "/mnt";
        // Mount points are real folders so that size and free space can be read.
        write("mountinfo",
              "20 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sdx1 rw\n"
              "30 20 8:17 / " + m + "/usb\\040stick rw shared:5 master:2 - vfat /dev/sdy1 rw\n"
              "31 20 8:17 /sub " + m + "/bind rw - vfat /dev/sdy1 rw\n"
              "32 20 0:50 / " + m + "/nfs rw - nfs4 server:/export rw\n"
              "33 20 0:51 / " + m + "/smb rw - cifs //srv/compartida rw\n"
              "34 20 11:0 / " + m + "/cdrom ro - iso9660 /dev/sr9 ro\n"
              "35 20 0:60 / " + m + "/proc rw - proc proc rw\n"
              "36 20 7:1 / " + m + "/snap ro - squashfs /dev/loop9 ro\n"
              "37 20 0:70 / " + m + "/ssh rw - fuse.sshfs user@host:/home rw\n"
              "38 20 0:80 / " + m + "/tank rw - zfs tank/data rw\n"
              "39 20 259:1 / " + m + "/nvme rw - ext4 /dev/nvme9n1p1 rw\n"
              "garbage line\n");
        // The test expects a partition to take the removable flag of the disk whose folder holds
        // it: sdy1 sits under sdy, whose flag is 1.
        write("sys/block/sdx/removable", "0\n");
        QDir().mkpath(base + "/sys/block/sdx/sdx1");
        write("sys/block/sdy/removable", "1\n");
        QDir().mkpath(base + "/sys/block/sdy/sdy1");
        write("sys/block/sr9/removable", "1\n");
        write("sys/block/nvme9n1/removable", "0\n");
        QDir().mkpath(base + "/sys/block/nvme9n1/nvme9n1p1");
        QDir().mkpath(base + "/by-label");
        ::symlink("../../sdy1", QFile::encodeName(base + "/by-label/DATOS\\x20USB").constData());
        ::symlink("../../sdx1", QFile::encodeName(base + "/by-label/raiz").constData());

        paths.mountInfo = base + "/mountinfo";
        paths.sysRoot = base + "/sys";
        paths.byLabel = base + "/by-label";
    }

    void write(const QString& rel, const QString& text) {
        QDir().mkpath(QFileInfo(base + "/" + rel).path());
        QFile f(base + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QString mnt(const QString& rel) const { return base + "/mnt/" + rel; }

    QTemporaryDir tmp;
    QString base;
    vx::LinuxDrives::Paths paths;
};

TEST_F(LinuxDrivesTest, ListsDisksAndNetworkMountsOncePerDevice) {
    const QList<vx::DriveInfo> drives = vx::LinuxDrives(paths).drives();
    QStringList roots;
    for (const auto& d : drives) roots << d.root;
    // Left out are the bind mount, which shares its device id with the USB stick, the proc,
    // squashfs and zfs mounts, and the garbage line; the rest keep the table's order.
    EXPECT_EQ(roots, (QStringList{"/", mnt("usb stick"), mnt("nfs"), mnt("smb"), mnt("cdrom"), mnt("ssh"),
                                  mnt("nvme")}));

    struct Expect {
        bool removable, network;
        const char* label;
    } expected[] = {
        {false, false, "raiz"}, {true, false, "DATOS USB"}, {false, true, ""}, {false, true, ""},
        {false, false, ""},  // an optical drive is never removable
        {false, true, ""},   {false, false, ""},
    };
    ASSERT_EQ(drives.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < drives.size(); ++i) {
        const vx::DriveInfo& d = drives[i];
        EXPECT_EQ(d.removable, expected[i].removable) << d.root.toStdString();
        EXPECT_EQ(d.network, expected[i].network) << d.root.toStdString();
        EXPECT_EQ(d.label, QString::fromUtf8(expected[i].label)) << d.root.toStdString();
        // Every listed drive is a real folder here, so its total size must be positive and free
        // space cannot exceed it.
        EXPECT_TRUE(d.ready);
        EXPECT_GT(d.totalBytes, 0);
        EXPECT_GE(d.totalBytes, d.freeBytes);
    }
}

TEST_F(LinuxDrivesTest, APathBelongsToItsDeepestMount) {
    vx::LinuxDrives drives(paths);
    // The file need not exist; the deepest mount point above the path, the USB stick rather than
    // /, decides.
    const vx::DriveInfo usb = drives.driveOf(mnt("usb stick/Base de datos/VXDBMSLocal.vxx"));
    EXPECT_EQ(usb.root, mnt("usb stick"));
    EXPECT_TRUE(usb.removable);
    EXPECT_EQ(usb.label, "DATOS USB");
    EXPECT_TRUE(drives.driveOf(mnt("nfs/escuela")).network);
    EXPECT_EQ(drives.driveOf("/etc").root, "/");

    struct Case {
        QString path;
        bool local;
    } cases[] = {
        {mnt("usb stick/Base de datos"), true},
        {mnt("nvme/aún/no/existe.vxx"), true},
        {mnt("tank/escuela"), true},  // a zfs dataset has no device file but is a local disk
        {mnt("nfs/escuela"), false},
        {mnt("smb/VXDBMSLocal.vxx"), false},
        {mnt("ssh/x"), false},
        {mnt("proc/1"), false},
        {"/etc", true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(drives.isLocalPath(c.path), c.local) << c.path.toStdString();
}

// The \040 and \134 escapes in the mount point come back as space and backslash, the optional
// fields before the dash are skipped, and the line without the dash separator is dropped, leaving
// two entries.
TEST(MountInfo, ParsesEscapesAndOptionalFields) {
    const QList<vx::MountEntry> m = vx::parseMountInfo(
        "36 35 98:0 /mnt1 /mnt/con\\040espacio\\134barra rw,noatime master:1 shared:2 - ext3 /dev/root rw\n"
        "37 35 0:40 / /srv rw - nfs 10.0.0.5:/datos rw\n"
        "38 35 0:41 / /x rw\n");
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].deviceId, "98:0");
    EXPECT_EQ(m[0].root, "/mnt1");
    EXPECT_EQ(m[0].mountPoint, "/mnt/con espacio\\barra");
    EXPECT_EQ(m[0].fsType, "ext3");
    EXPECT_EQ(m[0].source, "/dev/root");
    EXPECT_TRUE(vx::isLocalMount(m[0]));
    EXPECT_TRUE(vx::isNetworkMount(m[1]));
    EXPECT_FALSE(vx::isLocalMount(m[1]));
}

TEST(MountInfo, TheRunningSystemHasARoot) {
    // A default-constructed LinuxDrives reads the live system, so only facts true on any Linux
    // host are checked.
    const vx::DriveInfo root = vx::LinuxDrives().driveOf("/");
    EXPECT_EQ(root.root, "/");
    EXPECT_TRUE(root.ready);
}

}  // namespace
