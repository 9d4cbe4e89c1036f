// Advertising files carried by the USB device.
#include "UsbFixture.h"
#include "maintenance/Publicidad.h"
#include "platform/Files.h"

namespace vx::test {
namespace {

class UsbPublicidad : public UsbFixture {
protected:
    UsbPublicidad() {
        root = addDrive(QStringLiteral("DATOS"));
        estadoUSB().sUnidadUSB = root;
        source = root + QStringLiteral("/Actualizador Portable ID ") + id() + QStringLiteral("/Publicidad");
        destination = db.platformFolder() + QStringLiteral("/Publicidad");
    }

    void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString root, source, destination;
};

TEST_F(UsbPublicidad, FilesAreCopiedBesideTheDatabaseAndTheDeviceFolderRemoved) {
    write(source + "/anuncio1.jpg", "nuevo 1");
    write(source + "/Anuncio2.mp4", "nuevo 2");
    write(source + "/viejos/anuncio0.jpg", "de una carpeta");
    write(destination + "/anuncio1.jpg", "anterior");
    write(destination + "/otro.jpg", "se queda");

    CopiaArchivosDePublicidad(db.platformPath());

    EXPECT_EQ(entries(destination),
              (QStringList{QStringLiteral("Anuncio2.mp4"), QStringLiteral("anuncio1.jpg"), QStringLiteral("otro.jpg")}));
    EXPECT_EQ(read(destination + "/anuncio1.jpg"), QByteArray("nuevo 1"));  // replaced
    EXPECT_EQ(read(destination + "/Anuncio2.mp4"), QByteArray("nuevo 2"));
    EXPECT_EQ(read(destination + "/otro.jpg"), QByteArray("se queda"));
    EXPECT_FALSE(QFileInfo::exists(source));  // the subfolder went with it, uncopied
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(UsbPublicidad, AnEmptyFolderStillCreatesTheDestinationAndIsRemoved) {
    QDir().mkpath(source);
    CopiaArchivosDePublicidad(db.platformPath());
    EXPECT_TRUE(QFileInfo(destination).isDir());
    EXPECT_FALSE(QFileInfo::exists(source));
}

TEST_F(UsbPublicidad, WithoutADeviceFolderNothingHappens) {
    CopiaArchivosDePublicidad(db.platformPath());
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(UsbPublicidad, AFailedCopyStopsAndLeavesTheDeviceFolder) {
    write(source + "/a.jpg", "a");
    write(source + "/b.jpg", "b");
    write(source + "/c.jpg", "c");
    write(destination + "/b.jpg", "protegido");
    files::setReadOnly(destination + "/b.jpg", true);

    CopiaArchivosDePublicidad(db.platformPath());

    EXPECT_EQ(read(destination + "/a.jpg"), QByteArray("a"));
    EXPECT_EQ(read(destination + "/b.jpg"), QByteArray("protegido"));
    EXPECT_FALSE(QFileInfo::exists(destination + "/c.jpg"));
    EXPECT_EQ(entries(source), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(loggedProcedures(), QStringList{QStringLiteral("CopiaArchivosDePublicidad")});
    files::setReadOnly(destination + "/b.jpg", false);
}

TEST(UsbPublicidadCarpeta, OnlyTheExactFileNameIsReplaced) {
    EXPECT_EQ(CarpetaDePublicidad(QStringLiteral("/srv/escuela/VXDBMSLocal.vxx")),
              QStringLiteral("/srv/escuela/Publicidad"));
    EXPECT_EQ(CarpetaDePublicidad(QStringLiteral("/srv/escuela/vxdbmslocal.VXX")),
              QStringLiteral("/srv/escuela/vxdbmslocal.VXX"));
}

}  // namespace
}  // namespace vx::test
