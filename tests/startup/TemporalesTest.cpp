// Leftover temporary files of a killed launcher: only this program's own names, only
// directly in the folders it writes to, and only once no one has touched them for the
// grace period.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/AppPaths.h"
#include "startup/TemporalesHuerfanos.h"

using namespace vx;

namespace {

TEST(TemporalesHuerfanos, RecognisesOnlyThisProgramsNames) {
    const struct {
        const char* nombre;
        bool nuestro;
    } casos[] = {
        {"VXLa1B2c3.tmp", true},                      // download
        {".VXDBMSLocal.vxx.usb-0123456789ab", true},  // USB import
        {".registry.json.vxtmp-Ab12Cd", true},        // copy or whole-file write
        {".Motor.exe.vxtmp-000000", true},
        {".vxtmp-Ab12Cd", true},                      // the same, for a name near the limit
        {"Motor de actualizacion.exe.descarga", true},  // engine downloaded, not yet checked
        {"Motor de actualizacion.exe.sig.descarga", true},
        {"Otro.exe.descarga", false},
        {"VXL.tmp", false},
        {"VXLabc.tmp", false},
        {"VXLa1B2c3.tmp.bak", false},
        {"Ejercicio.tmp", false},  // the exercises' own files
        {"VXDBMSLocal.vxx", false},
        {".VXDBMSLocal.vxx.usb-XYZ", false},
        {"VXDBMSLocal.vxx.usb-0123456789ab", false},
        {"registry.json.vxtmp-Ab12Cd", false},
        {"LogVX.txt", false},
    };
    for (const auto& c : casos) EXPECT_EQ(EsTemporalDelLanzador(c.nombre), c.nuestro) << c.nombre;
}

class BorraTemporales : public ::testing::Test {
protected:
    void crea(const QString& relativo, const QByteArray& datos = "x") {
        QDir().mkpath(QFileInfo(tmp.filePath(relativo)).absolutePath());
        QFile f(tmp.filePath(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    }
    bool existe(const QString& relativo) const {
        struct stat st;
        return ::lstat(QFile::encodeName(tmp.filePath(relativo)).constData(), &st) == 0;
    }
    QString carpeta(const QString& relativo) const { return tmp.filePath(relativo); }

    QTemporaryDir tmp;
    const QDateTime ahora = QDateTime::currentDateTime();
    const QDateTime pasadaLaGracia = ahora.addSecs(60 * (kMinutosDeGraciaDeTemporales + 1));
};

TEST_F(BorraTemporales, RemovesOnlyOldLeftoversOfItsOwnFolders) {
    const QStringList nuestros = {"app/VXLa1B2c3.tmp", "app/.Motor.exe.vxtmp-Ab12Cd",
                                  "datos/.VXDBMSLocal.vxx.usb-0123456789ab", "datos/.VXDBMSLocal.vxx.vxtmp-QwErTy"};
    const QStringList ajenos = {"app/Ejercicio.tmp",       "app/VXDBMSLocal.vxx",
                                "app/sub/VXLa1B2c3.tmp",   // not directly in the folder
                                "otra/VXLzzzzzz.tmp",      // a folder the program does not use
                                "datos/registry.json"};
    for (const QString& f : nuestros + ajenos) crea(f);
    QDir().mkpath(carpeta("app/VXLdirect.tmp"));  // a folder with such a name stays
    ASSERT_EQ(::symlink(QFile::encodeName(carpeta("otra/VXLzzzzzz.tmp")).constData(),
                        QFile::encodeName(carpeta("app/VXLenlace.tmp")).constData()),
              0);
    const QStringList carpetas = {carpeta("app"), carpeta("datos"), carpeta("app"), carpeta("falta")};

    // Fresh files may belong to a launcher running now.
    EXPECT_EQ(BorraTemporalesHuerfanos(carpetas, ahora), 0);
    for (const QString& f : nuestros) EXPECT_TRUE(existe(f)) << f.toStdString();

    EXPECT_EQ(BorraTemporalesHuerfanos(carpetas, pasadaLaGracia), nuestros.size());
    for (const QString& f : nuestros) EXPECT_FALSE(existe(f)) << f.toStdString();
    for (const QString& f : ajenos) EXPECT_TRUE(existe(f)) << f.toStdString();
    EXPECT_TRUE(existe("app/VXLdirect.tmp"));
    EXPECT_TRUE(existe("app/VXLenlace.tmp"));
}

TEST_F(BorraTemporales, AnOldModificationTimeDoesNotExposeAFileInUse) {
    // A copy gives its temporary file the source's modification time before the
    // rename; the file changed just now all the same.
    crea("app/.Motor.exe.vxtmp-Ab12Cd", QByteArray(100000, 'm'));
    const struct timespec antiguo[2] = {{0, UTIME_OMIT}, {ahora.toSecsSinceEpoch() - 86400 * 30, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(carpeta("app/.Motor.exe.vxtmp-Ab12Cd")).constData(), antiguo, 0),
              0);
    EXPECT_EQ(BorraTemporalesHuerfanos({carpeta("app")}, ahora), 0);
    EXPECT_TRUE(existe("app/.Motor.exe.vxtmp-Ab12Cd"));
}

TEST(CarpetasConTemporales, TheProgramsFoldersAndTheDatabaseFolderOnceKnown) {
    QTemporaryDir app;
    const QString antes = applicationFolder();
    setApplicationFolder(app.path());
    const QStringList inicio = CarpetasConTemporales(QString());
    EXPECT_TRUE(inicio.contains(app.path()));
    EXPECT_TRUE(inicio.contains(app.path() + "/Base de datos"));
    EXPECT_EQ(CarpetasConTemporales("cloud"), inicio);

    const QStringList local = CarpetasConTemporales("/srv/escuela/VXDBMSLocal.vxx");
    EXPECT_TRUE(local.contains("/srv/escuela"));
    EXPECT_TRUE(local.contains("/srv/escuela/Publicidad"));
    setApplicationFolder(antes);
}

}  // namespace
