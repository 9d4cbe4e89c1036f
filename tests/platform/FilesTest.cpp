/*
 * Exercises the vx::files functions on a fresh temporary folder per test: path resolution that
 * ignores case and accent composition, existence checks, copying with its error numbers and
 * replacement of an old file, deleting by name or wildcard, folder trees, read-only flags and
 * sorted listings. errorOf turns a thrown vx::Error into its number, and everything exposes
 * leftover temporary files. Many paths are passed in another letter case than the one on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Unprivileged.h"
#include "platform/AtomicWrite.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace fs = vx::files;

namespace {

// The error number a call throws, 0 when it succeeds.
template <class F>
int errorOf(F&& f) {
    // Any exception other than vx::Error propagates and fails the test.
    try {
        f();
        return 0;
    } catch (const vx::Error& e) {
        return e.number();
    }
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
    }

    QString at(const QString& rel) const { return root + '/' + rel; }

    void write(const QString& rel, const QByteArray& data) {
        QDir().mkpath(QFileInfo(at(rel)).path());
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    QByteArray read(const QString& rel) const {
        QFile f(at(rel));
        // A missing file reads as <missing>, so a failed comparison shows a visible value instead
        // of an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Every entry of a folder, hidden ones too: a failed copy must leave no temp file.
    QStringList everything(const QString& rel) const {
        return QDir(at(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    }

    QTemporaryDir tmp;
    QString root;
};

TEST_F(FilesTest, ResolveFindsEachComponentInAnyLetterCase) {
    write("Sistema/DLLs/Lib.DLL", "x");
    write("Sistema/Prog.exe", "x");
    struct Case {
        const char* asked;
        const char* found;
    } cases[] = {
        {"Sistema/DLLs/Lib.DLL", "Sistema/DLLs/Lib.DLL"},  // exact spelling
        {"sistema/dlls/lib.dll", "Sistema/DLLs/Lib.DLL"},
        {"SISTEMA/Dlls/LIB.dll", "Sistema/DLLs/Lib.DLL"},
        {"Sistema/prog.EXE", "Sistema/Prog.exe"},
        {"sistema/dlls/nuevo.dll", "Sistema/DLLs/nuevo.dll"},  // new file in an existing folder
        {"sistema/otra/Nuevo.dll", "Sistema/otra/Nuevo.dll"},  // the missing rest stays as given
        {"sistema/./dlls/../Prog.exe", "Sistema/Prog.exe"},
    };
    // Expected: each existing component takes its spelling on disk, dot and dot-dot are folded,
    // and from the first missing component on the rest is kept as typed.
    for (const Case& c : cases) EXPECT_EQ(fs::resolve(at(c.asked)), at(c.found)) << c.asked;
    // With nothing of the path on disk the input comes back unchanged, and an empty path stays
    // empty.
    EXPECT_EQ(fs::resolve("/no/such/Folder/x"), "/no/such/Folder/x");
    EXPECT_EQ(fs::resolve(QString()), QString());
}

TEST_F(FilesTest, ResolveIgnoresHowAccentsAreComposed) {
    // One folder written with a combining accent, one with precomposed letters.
    write(QString::fromUtf8("Utileri\u0301as/DLLs/a.dll"), "x");
    write(QString::fromUtf8("Configuraci\u00f3n/b.ini"), "x");
    struct Case {
        QString asked, found;
    } cases[] = {
        {QString::fromUtf8("Utilerías/DLLs/a.dll"), QString::fromUtf8("Utileri\u0301as/DLLs/a.dll")},
        {QString::fromUtf8("UTILERÍAS/dlls/A.DLL"), QString::fromUtf8("Utileri\u0301as/DLLs/a.dll")},
        {QString::fromUtf8("configuracio\u0301n/B.ini"), QString::fromUtf8("Configuraci\u00f3n/b.ini")},
        // A different letter is still a different name.
        {QString::fromUtf8("Utilerias/DLLs/a.dll"), QString::fromUtf8("Utilerias/DLLs/a.dll")},
    };
    // Names match once both are brought to one Unicode normalization form and case is ignored, but
    // an unaccented i still differs from í.
    for (const Case& c : cases) EXPECT_EQ(fs::resolve(at(c.asked)), at(c.found)) << c.asked.toStdString();
    EXPECT_TRUE(fs::folderExists(at(QString::fromUtf8("Utilerías/Dlls"))));
}

TEST_F(FilesTest, ExistsTellsFilesFromFolders) {
    write("Datos/Base.vxx", "x");
    // exists is true only for files; a folder of the same name needs folderExists.
    EXPECT_TRUE(fs::exists(at("datos/BASE.VXX")));
    EXPECT_FALSE(fs::exists(at("datos")));
    EXPECT_TRUE(fs::folderExists(at("DATOS")));
    EXPECT_FALSE(fs::folderExists(at("Datos/Base.vxx")));
    EXPECT_FALSE(fs::exists(at("Datos/Otra.vxx")));
    EXPECT_FALSE(fs::folderExists(at("Otros")));
    EXPECT_FALSE(fs::exists(QString()));
}

TEST_F(FilesTest, CopyWritesTheFileAndKeepsModeAndTime) {
    write("src/Fuente.TTF", "font data");
    write("Fonts/.keep", "");
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1500000000);
    {
        QFile f(at("src/Fuente.TTF"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ::chmod(QFile::encodeName(at("src/Fuente.TTF")).constData(), 0444);

    // Both paths are in the wrong case: the source and the existing Fonts folder are found by
    // resolving them, and the new file keeps the name given. The read-only source shows that the
    // mode bits are carried over too.
    fs::copyFile(at("SRC/fuente.ttf"), at("fonts/Fuente.TTF"), false);

    EXPECT_EQ(read("Fonts/Fuente.TTF"), "font data");
    EXPECT_TRUE(fs::isReadOnly(at("Fonts/Fuente.TTF")));
    EXPECT_EQ(QFileInfo(at("Fonts/Fuente.TTF")).lastModified(), stamp);
    EXPECT_EQ(everything("Fonts"), (QStringList{".keep", "Fuente.TTF"}));
    EXPECT_FALSE(QFileInfo::exists(at("fonts")));  // no second folder in another case
}

TEST_F(FilesTest, CopyTakesNamesUpToTheFileSystemLimit) {
    QDir().mkpath(at("dest"));
    // Lengths run up to 255, the usual per-name limit on Linux file systems, so any working name
    // the copy uses must still fit beside such a destination.
    for (int length : {241, 242, 250, 255}) {
        SCOPED_TRACE(length);
        const QString name = QString(length - 4, 'n') + ".jpg";
        write("src/" + name, "datos");
        fs::copyFile(at("src/" + name), at("dest/" + name), true);
        EXPECT_EQ(read("dest/" + name), "datos");
    }
    EXPECT_EQ(everything("dest").size(), 4) << "no temporary file is left behind";
}

TEST_F(FilesTest, CopyIntoAFolderGivenWithTrailingSlash) {
    write("a/Uno.txt", "1");
    QDir().mkpath(at("B"));
    // A trailing slash makes the destination a folder, found as B despite the case, and the file
    // keeps its source name.
    fs::copyFile(at("a/Uno.txt"), at("b/"), false);
    EXPECT_EQ(read("B/Uno.txt"), "1");
}

TEST_F(FilesTest, CopyOverAnExistingFile) {
    write("nuevo.db", "new");
    write("dest/viejo.db", "old");

    // Without overwrite an existing destination is refused and left as it was.
    EXPECT_EQ(errorOf([&] { fs::copyFile(at("nuevo.db"), at("dest/viejo.db"), false); }),
              vx::err::FileAlreadyExists);
    EXPECT_EQ(read("dest/viejo.db"), "old");

    // With overwrite, a differently cased name replaces the existing file instead of adding a
    // second one.
    fs::copyFile(at("nuevo.db"), at("dest/VIEJO.DB"), true);
    EXPECT_EQ(read("dest/viejo.db"), "new");
    EXPECT_EQ(everything("dest"), QStringList{"viejo.db"});

    fs::setReadOnly(at("dest/viejo.db"), true);
    write("otro.db", "other");
    // A read-only destination is refused even when overwrite is asked, and keeps its content.
    EXPECT_EQ(errorOf([&] { fs::copyFile(at("otro.db"), at("dest/viejo.db"), true); }), vx::err::PermissionDenied);
    EXPECT_EQ(read("dest/viejo.db"), "new");
}

TEST_F(FilesTest, CopyFailuresCarryTheirNumbers) {
    write("a.txt", "a");
    QDir().mkpath(at("carpeta"));
    struct Case {
        const char* source;
        const char* destination;
        int number;
    } cases[] = {
        {"falta.txt", "b.txt", vx::err::FileNotFound},
        {"no/existe/a.txt", "b.txt", vx::err::PathNotFound},
        {"a.txt", "no/existe/b.txt", vx::err::PathNotFound},
        {"carpeta", "b.txt", vx::err::FileNotFound},  // a folder is not a file
        {"a.txt", "carpeta", vx::err::PermissionDenied},
    };
    // Every case allows overwrite, so each number comes from the paths alone; the existing folder
    // carpeta, named without a trailing slash, is taken as the file to write and refused.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { fs::copyFile(at(c.source), at(c.destination), true); }), c.number) << c.source;
}

TEST_F(FilesTest, AFailedReadLeavesTheOldDestinationIntact) {
    // Reading process memory at offset 0 fails with EIO after the copy has begun.
    write("dest/base.vxx", "precious");
    // The copy must fail without touching the old destination and without leaving a temporary file
    // beside it.
    EXPECT_EQ(errorOf([&] { fs::copyFile("/proc/self/mem", at("dest/base.vxx"), true); }), vx::err::DeviceIOError);
    EXPECT_EQ(read("dest/base.vxx"), "precious");
    EXPECT_EQ(everything("dest"), QStringList{"base.vxx"});
}

TEST_F(FilesTest, AFullDiskDuringACopyIsError61AndKeepsTheOldDestination) {
    // Large source so the copy is written in blocks and the injected failure can land after some
    // of them.
    write("nuevo.db", QByteArray(200000, 'n'));
    write("dest/base.vxx", "precious");
    for (int passing : {0, 2}) {  // at once, or after some blocks were written
        // Injects one ENOSPC write failure, letting the given number of writes through first, and
        // the copy must report it as DiskFull.
        vx::atomic::testing::failNextWrites(1, ENOSPC, passing);
        EXPECT_EQ(errorOf([&] { fs::copyFile(at("nuevo.db"), at("dest/base.vxx"), true); }), vx::err::DiskFull);
        // Clears the injection before the reads so the checks and the next pass start clean.
        vx::atomic::testing::failNextWrites(0);
        EXPECT_EQ(read("dest/base.vxx"), "precious");
        EXPECT_EQ(everything("dest"), QStringList{"base.vxx"});
    }
}

TEST_F(FilesTest, DeleteFileHonoursReadOnlyAndWildcards) {
    write("Sub/a.tmp", "");
    write("Sub/B.TMP", "");
    write("Sub/c.tmpl", "");
    write("Sub/keep.txt", "");
    write("Sub/ro.tmp", "");
    fs::setReadOnly(at("Sub/ro.tmp"), true);

    // A read-only file is refused unless the second argument allows it; the name is matched in any
    // case.
    EXPECT_EQ(errorOf([&] { fs::deleteFile(at("sub/ro.tmp")); }), vx::err::PermissionDenied);
    EXPECT_TRUE(fs::exists(at("Sub/ro.tmp")));
    fs::deleteFile(at("sub/ro.tmp"), true);
    EXPECT_FALSE(fs::exists(at("Sub/ro.tmp")));

    // The wildcard ignores case, so B.TMP goes with a.tmp, while c.tmpl does not end in .tmp and
    // stays.
    fs::deleteFile(at("sub/*.tmp"));
    EXPECT_EQ(fs::listFiles(at("Sub")), (QStringList{"c.tmpl", "keep.txt"}));

    fs::deleteFile(at("Sub/*.*"));
    EXPECT_TRUE(fs::listFiles(at("Sub")).isEmpty());
    EXPECT_TRUE(fs::folderExists(at("Sub")));
}

TEST_F(FilesTest, DeleteFileOfNothing) {
    QDir().mkpath(at("vacia"));
    // A name or pattern that matches nothing in an existing folder is FileNotFound; a missing
    // folder makes it PathNotFound.
    EXPECT_EQ(errorOf([&] { fs::deleteFile(at("vacia/x.pdf")); }), vx::err::FileNotFound);
    EXPECT_EQ(errorOf([&] { fs::deleteFile(at("vacia/*.PDF")); }), vx::err::FileNotFound);
    EXPECT_EQ(errorOf([&] { fs::deleteFile(at("falta/*.PDF")); }), vx::err::PathNotFound);
    EXPECT_EQ(errorOf([&] { fs::deleteFile(at("falta/x.pdf")); }), vx::err::PathNotFound);
    EXPECT_EQ(errorOf([&] { fs::deleteFile(at("vacia")); }), vx::err::FileNotFound);
}

TEST_F(FilesTest, CreateFolderMakesTheWholePathInTheExistingSpelling) {
    QDir().mkpath(at("Recursos"));
    // Missing levels are created under the existing Recursos instead of a new lower-case folder.
    fs::createFolder(at("recursos/Visor/Temas"));
    EXPECT_TRUE(QFileInfo(at("Recursos/Visor/Temas")).isDir());
    EXPECT_FALSE(QFileInfo::exists(at("recursos")));
    fs::createFolder(at("RECURSOS/visor"));  // already there
    write("archivo", "x");
    // A file standing where a folder is needed gives FileAlreadyExists.
    EXPECT_EQ(errorOf([&] { fs::createFolder(at("archivo/sub")); }), vx::err::FileAlreadyExists);
}

TEST_F(FilesTest, DeleteFolderRemovesContentsButNeverFollowsLinks) {
    write("Fuera/importante.txt", "x");
    write("Proyecto/a.txt", "");
    write("Proyecto/Sub/b.txt", "");
    // The link points to Fuera, outside the tree, so deleteFolder must remove the link itself and
    // leave its target's contents.
    ASSERT_EQ(::symlink(QFile::encodeName(at("Fuera")).constData(),
                        QFile::encodeName(at("Proyecto/Sub/enlace")).constData()),
              0);

    fs::deleteFolder(at("proyecto"));
    EXPECT_FALSE(QFileInfo::exists(at("Proyecto")));
    EXPECT_EQ(read("Fuera/importante.txt"), "x");
    EXPECT_EQ(errorOf([&] { fs::deleteFolder(at("Proyecto")); }), vx::err::PathNotFound);
}

TEST_F(FilesTest, DeleteFolderWithReadOnlyContents) {
    write("Escritorio/Mis Proyectos/ro.txt", "");
    fs::setReadOnly(at("Escritorio/Mis Proyectos/ro.txt"), true);
    // Without the force flag a read-only file inside stops the delete with PermissionDenied and is
    // still there.
    EXPECT_EQ(errorOf([&] { fs::deleteFolder(at("Escritorio/Mis Proyectos")); }), vx::err::PermissionDenied);
    EXPECT_TRUE(fs::exists(at("Escritorio/Mis Proyectos/ro.txt")));
    fs::deleteFolder(at("Escritorio/Mis Proyectos"), true);
    EXPECT_FALSE(fs::folderExists(at("Escritorio/Mis Proyectos")));
}

TEST_F(FilesTest, ReadOnlyRoundTrip) {
    write("f.txt", "");
    EXPECT_FALSE(fs::isReadOnly(at("F.TXT")));
    fs::setReadOnly(at("F.TXT"), true);
    EXPECT_TRUE(fs::isReadOnly(at("f.txt")));
    // Read-only means every write bit is cleared, owner, group and others alike.
    EXPECT_EQ(QFileInfo(at("f.txt")).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    fs::setReadOnly(at("f.txt"), false);
    EXPECT_FALSE(fs::isReadOnly(at("f.txt")));
    EXPECT_EQ(errorOf([&] { fs::isReadOnly(at("falta.txt")); }), vx::err::FileNotFound);
    EXPECT_EQ(errorOf([&] { fs::setReadOnly(at("falta/f.txt"), true); }), vx::err::PathNotFound);
}

TEST_F(FilesTest, ListsAreSortedWithoutRegardToCase) {
    write("D/b.dll", "");
    write("D/A.DLL", "");
    write("D/c.ttf", "");
    QDir().mkpath(at("D/Zeta"));
    QDir().mkpath(at("D/alfa"));
    // Listings compare names ignoring case, so A.DLL sorts before b.dll and alfa before Zeta;
    // files and folders are listed apart.
    EXPECT_EQ(fs::listFiles(at("d")), (QStringList{"A.DLL", "b.dll", "c.ttf"}));
    EXPECT_EQ(fs::listFiles(at("d"), "*.Dll"), (QStringList{"A.DLL", "b.dll"}));
    EXPECT_EQ(fs::listFolders(at("d")), (QStringList{"alfa", "Zeta"}));
    EXPECT_EQ(errorOf([&] { fs::listFiles(at("falta")); }), vx::err::PathNotFound);
}

TEST_F(FilesTest, PermissionDeniedIsError70) {
    // A folder owned by root that others may enter but not write.
    write("Sistema/lib.dll", "old");
    write("fuente.dll", "new");
    // Both folders get 0755 and the source 0644 so a dropped user can still enter them and read
    // the source; only writing is denied.
    for (const char* rel : {"", "Sistema"}) ::chmod(QFile::encodeName(at(rel)).constData(), 0755);
    ::chmod(QFile::encodeName(at("fuente.dll")).constData(), 0644);
    // A non-root run cannot give the folder to another owner, so it takes away its own write bits
    // instead.
    if (::geteuid() != 0) ::chmod(QFile::encodeName(at("Sistema")).constData(), 0555);

    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"copy new", [&] { fs::copyFile(at("fuente.dll"), at("sistema/otra.dll"), false); }},
        {"copy over", [&] { fs::copyFile(at("fuente.dll"), at("sistema/LIB.DLL"), true); }},
        {"delete", [&] { fs::deleteFile(at("sistema/lib.dll"), true); }},
        {"create folder", [&] { fs::createFolder(at("sistema/Nueva/Sub")); }},
        {"delete folder", [&] { fs::deleteFolder(at("sistema"), true); }},
    };
    for (const Case& c : cases) {
        // Each call runs as an unprivileged user, and -1 means the switch failed.
        const int number = vxtest::runUnprivileged([&] { return errorOf(c.call); });
        ASSERT_NE(number, -1) << "could not drop privileges";
        EXPECT_EQ(number, vx::err::PermissionDenied) << c.what;
    }
    // None of the refused calls may have changed the folder or left a temporary file.
    EXPECT_EQ(read("Sistema/lib.dll"), "old");
    EXPECT_EQ(everything("Sistema"), QStringList{"lib.dll"});
    // Write access is given back so the temporary folder can be removed afterwards.
    if (::geteuid() != 0) ::chmod(QFile::encodeName(at("Sistema")).constData(), 0755);
}

}  // namespace
