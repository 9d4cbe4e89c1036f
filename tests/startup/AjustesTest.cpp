// A settings file the program cannot use (missing, empty, not a settings file, lacking
// a value, or open to changes by other users) is refused with a message the user sees,
// on standard error and in the error log; the launcher never ends without a word.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "FakeServices.h"
#include "core/PlatformContext.h"
#include "platform/Settings.h"
#include "startup/AvisoDeAjustes.h"

using namespace vx;

namespace {

QByteArray shippedSettings() {
    QFile f(QStringLiteral(VX_SOURCE_DIR "/share/launcher.ini"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A group the current user is not the private owner of ("users", else "daemon").
gid_t foreignGroup() {
    for (const char* name : {"users", "daemon", "nogroup"})
        if (const group* g = ::getgrnam(name)) return g->gr_gid;
    return gid_t(-1);
}

struct BadFile {
    const char* name;
    QByteArray content;
    mode_t mode;
    gid_t group;     // -1: unchanged
    QString reason;  // with %1 for the path
};

QList<BadFile> badFiles() {
    QByteArray sinClave = shippedSettings();
    sinClave.replace("password=qzk4830mwB", "");
    return {
        {"empty", "", 0600, gid_t(-1), "el archivo %1 está vacío"},
        {"blank lines only", "\n  \n", 0600, gid_t(-1), "el archivo %1 está vacío"},
        {"garbage", QByteArray("\x7f" "ELF\x01\x02\x00\xff\xfe garbage", 17), 0600, gid_t(-1),
         "falta el ajuste 'jet/password' en %1"},
        {"a value missing", sinClave, 0600, gid_t(-1), "falta el ajuste 'jet/password' en %1"},
        {"world-writable", shippedSettings(), 0606, gid_t(-1),
         "cualquier usuario puede modificar el archivo %1"},
        {"writable by a shared group", shippedSettings(), 0620, foreignGroup(),
         "otros usuarios del grupo del archivo pueden modificar %1"},
    };
}

class SettingsFileCheck : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath("launcher.ini");
};

TEST_F(SettingsFileCheck, TellsWhyAFileCannotBeUsed) {
    EXPECT_EQ(Settings::fileProblem(file), "no existe el archivo " + file);
    EXPECT_EQ(Settings::fileProblem(dir.path()), dir.path() + " no es un archivo");
    for (const BadFile& b : badFiles()) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(writeFile(file, b.content, b.mode));
        if (b.group != gid_t(-1)) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid_t(-1), b.group), 0);
        }
        EXPECT_EQ(Settings::fileProblem(file), QString(b.reason).arg(file));
        QFile::remove(file);
    }
}

TEST_F(SettingsFileCheck, AcceptsTheInstalledFile) {
    ASSERT_TRUE(writeFile(file, shippedSettings(), 0600));
    EXPECT_EQ(Settings::fileProblem(file), "");
    // Group write is fine when the group is the owner's private one.
    passwd* me = ::getpwuid(::getuid());
    const group* own = me ? ::getgrgid(me->pw_gid) : nullptr;
    if (own && QByteArray(own->gr_name) == QByteArray(me->pw_name) && !own->gr_mem[0]) {
        ASSERT_TRUE(writeFile(file, shippedSettings(), 0620));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), uid_t(-1), me->pw_gid), 0);
        EXPECT_EQ(Settings::fileProblem(file), "");
    }
    // A value the environment gives need not be in the file.
    QByteArray sinClave = shippedSettings();
    sinClave.replace("password=qzk4830mwB", "");
    ASSERT_TRUE(writeFile(file, sinClave, 0600));
    qputenv("VX_JET_PASSWORD", "de-la-prueba");
    EXPECT_EQ(Settings::fileProblem(file), "");
    qunsetenv("VX_JET_PASSWORD");
}

TEST(AvisoDeAjustes, ShowsLogsAndPrintsTheReason) {
    test::ScopedFakeServices fakes;
    test::TempAppFolder app;
    test::TestSettings settings;
    resetContext();
    const QString motivo = "no existe el archivo /opt/veltrano/launcher.ini";
    const QString texto =
        "No se pudo leer la configuración del programa (launcher.ini): no existe el archivo "
        "/opt/veltrano/launcher.ini.";

    ::testing::internal::CaptureStderr();
    AvisaAjustesIlegibles(75, motivo);
    const std::string err = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, texto);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 16);
    EXPECT_EQ(QString::fromLocal8Bit(err.c_str()), texto + "\n");
    const QString log = QString::fromUtf8(app.readFile("Base de datos/LogVX.txt"));
    EXPECT_TRUE(log.contains("Descripción del error: " + texto)) << log.toStdString();
    EXPECT_TRUE(log.contains("Número del error: 75")) << log.toStdString();
}

// The built program with each bad file: it says why on standard error and in the log,
// and shows the message box (it is still waiting there) instead of vanishing.
TEST(LauncherWithBadSettings, SaysWhyInsteadOfEndingSilently) {
    QTemporaryDir app;
    ASSERT_TRUE(QDir(app.path()).mkpath("Base de datos"));
    const QString ini = app.filePath("launcher.ini");
    QList<BadFile> cases = badFiles();
    cases.prepend({"missing", {}, 0, gid_t(-1), "no existe el archivo %1"});
    for (const BadFile& b : cases) {
        SCOPED_TRACE(b.name);
        QFile::remove(ini);
        if (b.mode) {
            ASSERT_TRUE(writeFile(ini, b.content, b.mode));
        }
        if (b.group != gid_t(-1)) {
            ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), uid_t(-1), b.group), 0);
        }
        const QString expected = TextoDeAjustesIlegibles(QString(b.reason).arg(ini));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VX_SETTINGS_FILE", ini);
        env.insert("VX_APP_DIR", app.path());
        env.remove("VX_JET_PASSWORD");
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.start(QStringLiteral(VX_LAUNCHER_EXE), {});
        ASSERT_TRUE(launcher.waitForStarted());
        QString err;
        for (int waited = 0; waited < 30000 && !err.contains(expected); waited += 100) {
            if (!launcher.waitForReadyRead(100) && launcher.state() == QProcess::NotRunning) break;
            err += QString::fromLocal8Bit(launcher.readAllStandardError());
        }
        err += QString::fromLocal8Bit(launcher.readAllStandardError());
        EXPECT_TRUE(err.contains(expected)) << err.toStdString();
        // The box keeps it waiting; had it ended, it must have ended with a failure.
        if (launcher.waitForFinished(300)) {
            EXPECT_EQ(launcher.exitCode(), 1);
        } else {
            launcher.kill();
            launcher.waitForFinished();
        }
        QFile log(app.filePath("Base de datos/LogVX.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(expected));
    }
}

}  // namespace
