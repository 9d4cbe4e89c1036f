// Mounts whose file locks stay on this machine, read from mountinfo lines as the kernel
// writes them.
#include <gtest/gtest.h>

#include "platform/MountLocks.h"

using namespace vx;

namespace {

// Each case is one mount line for /srv/vx, and locksStayHere must return an empty string when
// locks reach the server and otherwise a warning naming the mount and the option or kind of file
// system that keeps locks local.
TEST(MountLocks, WarnsOnlyWhereLocksDoNotReachTheServer) {
    // nfs passes with local_lock=none but warns for nolock or local_lock posix or flock; cifs and
    // smb3 warn only for nobrl; each FUSE case, with or without a subtype, warns.
    const struct {
        const char* what;
        const char* line;
        const char* warning;  // a word the warning must hold; nullptr: no warning
    } cases[] = {
        {"a local disk", "30 20 8:1 / /srv/vx rw,relatime - ext4 /dev/sda1 rw", nullptr},
        {"cifs with its locks", "31 20 0:51 / /srv/vx rw,relatime - cifs //srv/vx rw,vers=3.1.1,cache=strict,"
                                "username=aula,uid=0,noforceuid,gid=0,noforcegid,addr=10.0.0.2,file_mode=0755,"
                                "dir_mode=0755,soft,nounix,serverino,mapposix,rsize=4194304,wsize=4194304,"
                                "bsize=1048576,echo_interval=60,actimeo=1",
         nullptr},
        {"cifs with nobrl", "31 20 0:51 / /srv/vx rw,relatime - cifs //srv/vx rw,vers=3.1.1,cache=strict,"
                            "username=aula,nobrl,addr=10.0.0.2,soft,actimeo=1",
         "nobrl"},
        {"smb3 with nobrl", "31 20 0:51 / /srv/vx rw - smb3 //srv/vx rw,vers=3.0,nobrl", "nobrl"},
        {"nfs with its locks", "32 20 0:52 / /srv/vx rw,relatime - nfs srv:/export/vx rw,vers=3,rsize=1048576,"
                               "wsize=1048576,namlen=255,hard,proto=tcp,timeo=600,retrans=2,sec=sys,"
                               "mountaddr=10.0.0.2,mountvers=3,mountport=20048,mountproto=udp,local_lock=none,"
                               "addr=10.0.0.2",
         nullptr},
        {"nfs with nolock", "32 20 0:52 / /srv/vx rw,relatime - nfs srv:/export/vx rw,vers=3,hard,nolock,proto=tcp,"
                            "local_lock=all,addr=10.0.0.2",
         "nolock"},
        {"nfs with local_lock=posix", "32 20 0:52 / /srv/vx rw - nfs srv:/export/vx rw,vers=3,local_lock=posix",
         "local_lock=posix"},
        {"nfs with local_lock=flock", "32 20 0:52 / /srv/vx rw - nfs srv:/export/vx rw,vers=3,local_lock=flock",
         "local_lock=flock"},
        {"nfs4", "33 20 0:53 / /srv/vx rw,relatime - nfs4 srv:/vx rw,vers=4.2,rsize=1048576,hard,proto=tcp,"
                 "timeo=600,sec=sys,clientaddr=10.0.0.5,local_lock=none,addr=10.0.0.2",
         nullptr},
        {"sshfs", "34 20 0:54 / /srv/vx rw,nosuid,nodev,relatime - fuse.sshfs aula@srv:/vx "
                  "rw,user_id=1000,group_id=1000",
         "espacio de usuario"},
        {"another FUSE file system", "35 20 0:55 / /srv/vx rw - fuse.rclone remoto:vx rw,user_id=0,group_id=0",
         "espacio de usuario"},
        {"plain fuse", "36 20 0:56 / /srv/vx rw - fuse bindfs rw,user_id=0,group_id=0", "espacio de usuario"},
    };
    for (const auto& c : cases) {
        // The case line sits between a root ext4 mount and an unrelated cifs mount with nobrl at
        // /srv/otra, so only the mount holding the folder may decide.
        const QByteArray table = QByteArray("20 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n") + c.line +
                                 "\n40 20 0:57 / /srv/otra rw - cifs //srv/otra rw,nobrl\n";
        // The folder need not exist; its path alone is matched against the mount points.
        const QString warning = locksStayHere(table, QStringLiteral("/srv/vx/Base de datos"));
        if (!c.warning) {
            EXPECT_TRUE(warning.isEmpty()) << c.what << ": " << warning.toStdString();
        } else {
            EXPECT_TRUE(warning.contains(QString::fromUtf8(c.warning))) << c.what << ": " << warning.toStdString();
            // A warning begins with the mount point followed by an opening parenthesis.
            EXPECT_TRUE(warning.startsWith(QStringLiteral("/srv/vx ("))) << c.what << ": " << warning.toStdString();
        }
    }
}

// Mounts nest, and the longest mount point that is a whole-component prefix of the folder decides.
TEST(MountLocks, TheFolderBelongsToItsInnermostMount) {
    const QByteArray table =
        "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "31 20 0:51 / /mnt/escuela rw - cifs //srv/escuela rw,nobrl\n"
        "32 31 8:17 / /mnt/escuela/local rw - ext4 /dev/sdb1 rw\n"
        "33 20 0:52 / /mnt/sin\\040bloqueos rw - nfs srv:/x rw,nolock\n";
    EXPECT_FALSE(locksStayHere(table, "/mnt/escuela/BD").isEmpty());
    // The ext4 mount inside the cifs share takes over for folders below it.
    EXPECT_TRUE(locksStayHere(table, "/mnt/escuela/local/BD").isEmpty());
    // escuelas is not inside escuela: a prefix must end at a slash, so the root ext4 mount
    // applies.
    EXPECT_TRUE(locksStayHere(table, "/mnt/escuelas/BD").isEmpty());
    // The \040 in the table is a space, so this folder lies under the nfs mount with nolock.
    EXPECT_FALSE(locksStayHere(table, "/mnt/sin bloqueos/BD").isEmpty());
    // An empty table gives no warning.
    EXPECT_TRUE(locksStayHere(QByteArray(), "/mnt/escuela/BD").isEmpty());
}

}  // namespace
