// Advertising files carried by the USB device.
#include "PlantedKinds.h"
#include "UsbFixture.h"
#include "maintenance/Publicidad.h"
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vx::test {
namespace {

// Mounts a drive named DATOS and makes it the chosen USB drive. The device-side source is
// "<drive>/Actualizador Portable ID <id>/Publicidad", and the destination is the Publicidad folder
// in the platform folder.
class UsbPublicidad : public UsbFixture {
protected:
    UsbPublicidad() {
        root = addDrive(QStringLiteral("DATOS"));
        // The copy receives only the database path, so the device root must already be in the
        // shared USB state.
        estadoUSB().sUnidadUSB = root;
        source = root + QStringLiteral("/Actualizador Portable ID ") + id() + QStringLiteral("/Publicidad");
        destination = db.platformFolder() + QStringLiteral("/Publicidad");
    }

    // Parent folders are made first. A failed ASSERT here leaves only this helper, not the calling
    // test.
    void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An unreadable or missing file reads as an empty array, the same as an empty file.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString root, source, destination;
};

TEST_F(UsbPublicidad, FilesAreCopiedBesideTheDatabaseAndTheDeviceFolderRemoved) {
    write(source + "/anuncio1.jpg", "nuevo 1");
    write(source + "/Anuncio2.mp4", "nuevo 2");
    // A file inside a subfolder of the device folder is not copied. Yet it disappears with the
    // device folder, as the check at the end shows.
    write(source + "/viejos/anuncio0.jpg", "de una carpeta");
    write(destination + "/anuncio1.jpg", "anterior");
    // Destination files with no counterpart on the device are left as they are.
    write(destination + "/otro.jpg", "se queda");

    CopiaArchivosDePublicidad(db.platformPath());

    // The expected order puts "Anuncio2" before "anuncio1", which is a case-sensitive sort by
    // name.
    EXPECT_EQ(entries(destination),
              (QStringList{QStringLiteral("Anuncio2.mp4"), QStringLiteral("anuncio1.jpg"), QStringLiteral("otro.jpg")}));
    EXPECT_EQ(read(destination + "/anuncio1.jpg"), QByteArray("nuevo 1"));  // replaced
    EXPECT_EQ(read(destination + "/Anuncio2.mp4"), QByteArray("nuevo 2"));
    EXPECT_EQ(read(destination + "/otro.jpg"), QByteArray("se queda"));
    EXPECT_FALSE(QFileInfo::exists(source));  // the subfolder went with it, uncopied
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(UsbPublicidad, AnEmptyFolderStillCreatesTheDestinationAndIsRemoved) {
    // Even an empty device folder makes the destination exist, and is then removed.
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

TEST_F(UsbPublicidad, AFailedCopyIsLoggedTheRestCopiedAndTheDeviceFolderKept) {
    write(source + "/a.jpg", "a");
    write(source + "/b.jpg", "b");
    write(source + "/c.jpg", "c");
    // A read-only "b.jpg" at the destination makes that one copy fail. a.jpg and c.jpg still
    // arrive.
    write(destination + "/b.jpg", "protegido");
    files::setReadOnly(destination + "/b.jpg", true);

    CopiaArchivosDePublicidad(db.platformPath());

    EXPECT_EQ(read(destination + "/a.jpg"), QByteArray("a"));
    EXPECT_EQ(read(destination + "/b.jpg"), QByteArray("protegido"));
    EXPECT_EQ(read(destination + "/c.jpg"), QByteArray("c"));
    // After a failure the whole device folder stays, a and c included, so every file is copied
    // again on the next run.
    EXPECT_EQ(entries(source), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));  // b comes again next time
    EXPECT_EQ(loggedProcedures(), QStringList{QStringLiteral("CopiaArchivosDePublicidad")});
    EXPECT_TRUE(logText().contains("b.jpg")) << logText().toStdString();
    files::setReadOnly(destination + "/b.jpg", false);
}

// A device folder written to read other files, plant privileged modes or trip the copy
// with awkward names.
TEST_F(UsbPublicidad, AHostileDeviceFolderYieldsOnlyPlainCopiesOfItsOwnFiles) {
    // This file sits beside the database and belongs to the user. Its content is checked at the
    // end to prove that the link planted on the device neither read it nor changed it.
    const QString secreto = db.platformFolder() + "/secreto.txt";
    write(secreto, "solo del usuario");
    write(source + "/normal.jpg", "normal");
    const QByteArray largo = QByteArray(251, 'x') + ".jpg";  // 255 bytes, the longest name
    const QByteArray noUtf8 = "anuncio-\xff\xfe.jpg";
    const QByteArray src = QFile::encodeName(source);
    for (const QByteArray& name : {largo, noUtf8}) {
        // These names are made with raw open() because the non-UTF-8 one cannot be named through
        // QString. O_EXCL makes creation fail if the name is already taken.
        const int fd = ::open((src + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name.toStdString();
        // Each file holds its own name, so the size check after the copy shows that each copy came
        // from its own source.
        ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
        ::close(fd);
    }
    write(source + "/privilegiado.jpg", "modo");
    // 06777 adds set-user-ID, set-group-ID and execute for everyone. The copy must carry none of
    // these.
    ASSERT_EQ(::chmod(QFile::encodeName(source + "/privilegiado.jpg").constData(), 06777), 0);
    ASSERT_TRUE(QFile::link(secreto, source + "/enlace.jpg"));
    // Opening a FIFO for reading blocks until a writer appears, so a copy that opened this one
    // would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + "/tuberia.jpg").constData(), 0666), 0);

    CopiaArchivosDePublicidad(db.platformPath());

    const QByteArray dst = QFile::encodeName(destination);
    EXPECT_EQ(read(destination + "/normal.jpg"), QByteArray("normal"));
    for (const QByteArray& name : {largo, noUtf8}) {
        SCOPED_TRACE(name.toStdString());
        struct stat st;
        ASSERT_EQ(::lstat((dst + '/' + name).constData(), &st), 0);
        EXPECT_EQ(st.st_size, name.size());
    }
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(destination + "/privilegiado.jpg").constData(), &st), 0);
    // umask can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The copy gets 0664 filtered by the process umask. With a umask of 022, for example, that
    // gives 0644, with the special bits and execute dropped.
    EXPECT_EQ(st.st_mode & 07777, 0664 & ~mask);
    EXPECT_FALSE(QFileInfo::exists(destination + "/enlace.jpg")) << "a link on the device is never followed";
    EXPECT_FALSE(QFileInfo::exists(destination + "/tuberia.jpg"));
    // Names as the file system holds them (Qt's listing leaves out those that are not UTF-8).
    QList<QByteArray> copias;
    if (DIR* d = ::opendir(dst.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) copias << e->d_name;
        ::closedir(d);
    }
    // The sort is bytewise. The 255-byte name of 'x's comes last because 'x' is above 'a', 'n' and
    // 'p'.
    std::sort(copias.begin(), copias.end());
    EXPECT_EQ(copias, (QList<QByteArray>{"anuncio-\xff\xfe.jpg", "normal.jpg", "privilegiado.jpg", largo}));
    ::unlink((dst + '/' + noUtf8).constData());  // the temporary folder's clean-up cannot name it

    // Links and special files are logged but hold nothing back: the device folder goes.
    EXPECT_FALSE(QFileInfo::exists(source)) << entries(source).join(", ").toStdString();
    EXPECT_EQ(read(secreto), QByteArray("solo del usuario"));
    // Two log entries, one for the link and one for the pipe.
    EXPECT_EQ(loggedProcedures(), (QStringList{QStringLiteral("CopiaArchivosDePublicidad"),
                                               QStringLiteral("CopiaArchivosDePublicidad")}));
}

// A stick's folder, or the shared folder it is copied into, planted by someone: nothing
// is taken from, written into or removed from a folder elsewhere.
TEST_F(UsbPublicidad, APlantedFolderOnEitherSideReachesNothingElsewhere) {
    // Each non-folder planted kind is tried twice: once as the device folder itself, and once as
    // the shared destination folder.
    for (const bool onTheDevice : {true, false}) {
        for (const PlantedKind& k : kPlantedKinds) {
            if (k.isFolder) continue;
            SCOPED_TRACE(std::string(onTheDevice ? "device: " : "shared: ") + k.name);
            Elsewhere other;
            // Links first: removing a folder through one would reach elsewhere.
            QFile::remove(source);
            QFile::remove(destination);
            // Real folders left by the previous round are removed only after the links, which the
            // lines above delete.
            QDir(source).removeRecursively();
            QDir(destination).removeRecursively();
            if (onTheDevice) {
                other.plant(k, source);
            } else {
                // When the planted item is the destination, a real device file is given so the
                // copy has something to write.
                write(source + "/anuncio.jpg", "nuevo");
                other.plant(k, destination);
            }

            CopiaArchivosDePublicidad(db.platformPath());

            other.expectUntouched();
            if (!onTheDevice) {
                EXPECT_TRUE(QFileInfo::exists(source + "/anuncio.jpg"));  // kept for another try
            }
        }
    }
}

// A name is shown in the error log as a visible escape, never as a line of its own.
TEST_F(UsbPublicidad, ControlCharactersOfANameAreEscapedInTheLog) {
    QDir().mkpath(source);
    // The FIFO cannot be copied, so its name goes into the error log. The newline inside the name
    // would otherwise start a forged log line.
    ASSERT_EQ(::mkfifo(QFile::encodeName(source + "/a\nNúmero del error: 0.jpg").constData(), 0666), 0);

    CopiaArchivosDePublicidad(db.platformPath());

    // The newline byte is written as the four characters "\x0a".
    EXPECT_TRUE(logText().contains("a\\x0aNúmero del error: 0.jpg")) << logText().toStdString();
    EXPECT_FALSE(logText().contains("\nNúmero del error: 0.jpg"));
}

TEST(UsbPublicidadCarpeta, OnlyTheExactFileNameIsReplaced) {
    // Only the exact name "VXDBMSLocal.vxx" is replaced by "Publicidad" in the same folder. The
    // same name in other case comes back unchanged.
    EXPECT_EQ(CarpetaDePublicidad(QStringLiteral("/srv/escuela/VXDBMSLocal.vxx")),
              QStringLiteral("/srv/escuela/Publicidad"));
    EXPECT_EQ(CarpetaDePublicidad(QStringLiteral("/srv/escuela/vxdbmslocal.VXX")),
              QStringLiteral("/srv/escuela/vxdbmslocal.VXX"));
}

}  // namespace
}  // namespace vx::test
