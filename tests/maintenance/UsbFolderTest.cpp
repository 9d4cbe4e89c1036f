// vx-admin: the portable update folder.
#include "UsbFixture.h"

namespace vx::test {
namespace {

using UsbFolder = UsbFixture;

// The update lands in the institution's database folder under an upper-case dated name and
// replaces any older update. The source stays byte-for-byte the same, the copy's IdSinc reads "2",
// and advertising files go to their own folder.
TEST_F(UsbFolder, WritesAMarkedCopyAndReplacesAnOlderUpdate) {
    const QString root = addDrive(QStringLiteral("DATOS"));
    const QString folder = vxadmin::usbDatabaseFolder(root, id());
    // Plants an older, lower-case update that the call must replace.
    QDir().mkpath(folder);
    QFile old(folder + QStringLiteral("/bdvx2023-01-01.vxx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    const QString source = updatedSource();
    // A hash taken before the call shows that the source is only read.
    const QByteArray sourceBefore = digest(source);

    // The fields in order are: mount point, institution ID, source, password, date, advertising
    // files.
    vxadmin::UsbFolderSpec plan{root, id(), source, db.password(), QDate(2024, 3, 14),
                                {writeScratch(QStringLiteral("a.png"), "a")}};
    QString error;
    const QString path = vxadmin::prepareUsbFolder(plan, &error);

    EXPECT_EQ(path, folder + QStringLiteral("/BDVX2024-03-14.VXX")) << error.toStdString();
    // Only the new file remains in the folder.
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("BDVX2024-03-14.VXX")});
    EXPECT_TRUE(EsNombreDeBaseUSB(QFileInfo(path).fileName()));
    EXPECT_EQ(digest(source), sourceBefore);
    db::Connection cn;
    cn.setConnectionString(db::jetConnectionString(path, db.password()));
    cn.open();
    EXPECT_EQ(cn.execute(QStringLiteral("SELECT IdSinc FROM TBL_PARAMETROS"))["IdSinc"].text(), QStringLiteral("2"));
    EXPECT_EQ(entries(vxadmin::usbAdvertisingFolder(root, id())), QStringList{QStringLiteral("a.png")});
}

// Each refused plan returns an empty path with a non-empty error and leaves an existing update
// untouched.
TEST_F(UsbFolder, RefusesWhatTheLauncherCouldNotUse) {
    const QString root = addDrive(QStringLiteral("DATOS"));
    const QString source = updatedSource();
    struct Case {
        const char* name;
        vxadmin::UsbFolderSpec plan;
    };
    // The cases are a six-character ID, a mount point that does not exist, a source path that does
    // not exist, a password that does not open the source, and an advertising file that does not
    // exist.
    const Case cases[] = {
        {"short ID", {root, QStringLiteral("ABCDEF"), source, db.password(), {}, {}}},
        {"no drive", {root + QStringLiteral("/nada"), id(), source, db.password(), {}, {}}},
        {"no database", {root, id(), source + QStringLiteral(".x"), db.password(), {}, {}}},
        {"wrong password", {root, id(), source, QStringLiteral("otra"), {}, {}}},
        {"missing advertising file", {root, id(), source, db.password(), {}, {root + QStringLiteral("/x.png")}}},
    };
    // An update already on the drive survives a refused one.
    const QString folder = vxadmin::usbDatabaseFolder(root, id());
    QDir().mkpath(folder);
    QFile previous(folder + QStringLiteral("/BDVX2024-01-01.VXX"));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.close();
    // The same earlier update is checked after every case, so no refusal in the sequence may
    // remove it.
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(vxadmin::prepareUsbFolder(c.plan, &error).isEmpty()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("BDVX2024-01-01.VXX")}) << c.name;
    }
}

}  // namespace
}  // namespace vx::test
