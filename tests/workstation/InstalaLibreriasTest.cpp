// Library and font installation on temporary folders: what each pass copies, the
// Flash rule, and the messages of its failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "InstalaLibreriasFakes.h"
#include "core/PlatformContext.h"
#include "platform/AppPaths.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"
#include "workstation/InstalaLibrerias.h"

using namespace vx;

namespace {

// Exact texts the message boxes must carry; kNoRights starts with the kFailed text, then a blank
// line and further advice.
const QString kMissingSource = "No se encontraron las librerías necesarias para ingresar el sistema.";
const QString kFailed = "No fue posible instalar las librerías necesarias para ingresar al sistema.";
const QString kNoRights =
    "No fue posible instalar las librerías necesarias para ingresar al sistema.\r\n\r\n"
    "Inicia Veltrano desde un perfil de Administrador de Windows o ejecuta la aplicación como Administrador.";

// Everything lives under one temporary root: the application folder holding the source
// Utilerías/DLLs, and separate component and font targets that do not exist until a pass creates
// them. Members are initialised in declaration order, so root exists before the paths built on it.
class InstalaLibreriasTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root = tmp.path();
    QString app = root + "/app";
    QString source = app + "/Utilerías/DLLs";
    QString components = root + "/lib";
    QString fonts = root + "/fonts";
    QString bin = root + "/bin";
    QString fcCache = makeFakeFcCache(bin);
    ScopedEnv path{"PATH", bin};
    Services savedServices = services();
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();

    void SetUp() override {
        // The log folder is made up front; the failure tests read LogVX.txt from it.
        QDir().mkpath(app + "/Base de datos");
        setApplicationFolder(app);
        Settings::instance().clear();
        Settings::instance().set(setting::ComponentFolder, components);
        Settings::instance().set(setting::FontFolder, fonts);
        resetContext();
        // The title every message box is expected to show.
        ctx().sTituloFormulario = "Veltrano";
        services().dialogs = dialogs;
        services().shell = shell;
    }
    void TearDown() override {
        services() = savedServices;
        resetContext();
        Settings::instance().clear();
        setApplicationFolder(QString());
    }

    // Each source file holds "new <name>", so a test can tell a fresh copy from a file written as
    // "old".
    void source_(const QStringList& names) {
        for (const QString& n : names) writeFile(source + "/" + n, "new " + n.toUtf8());
    }
    QString log() const { return QString::fromUtf8(readFile(app + "/Base de datos/LogVX.txt")); }
};

TEST_F(InstalaLibreriasTest, FreshWorkstationGetsEveryFileInItsFolder) {
    // TTF files go to the font folder and every other file, readme.txt included, to the component
    // folder.
    source_({"comp.dll", "Grid.OCX", "Flash9o.ocx", "types.tlb", "Fuente.TTF", "readme.txt"});

    EXPECT_TRUE(InstalaLibrerias());

    EXPECT_EQ(entries(components), (QStringList{"Flash9o.ocx", "Grid.OCX", "comp.dll", "readme.txt", "types.tlb"}));
    EXPECT_EQ(entries(fonts), QStringList{"Fuente.TTF"});
    for (const QByteArray n : {"comp.dll", "Grid.OCX", "types.tlb"})
        EXPECT_EQ(readFile(components + "/" + n), "new " + n) << n.toStdString();
    EXPECT_EQ(readFile(fonts + "/Fuente.TTF"), "new Fuente.TTF");
    // One cache refresh, for the one font copied.
    EXPECT_EQ(shell->calls, (QList<QStringList>{{fcCache, fonts}}));
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(InstalaLibreriasTest, PreparedWorkstationIsLeftAlone) {
    source_({"comp.dll", "Grid.OCX", "Flash9o.ocx", "types.tlb", "Fuente.TTF"});
    // Present under another letter case counts as present, as on the original platform.
    for (const char* n : {"COMP.DLL", "Grid.OCX", "Flash9o.ocx", "types.tlb"})
        writeFile(components + "/" + QString(n), "old");
    writeFile(fonts + "/fuente.ttf", "old");
    // Listings taken before the pass; they must come back identical, showing nothing was added or
    // replaced.
    const QStringList componentsBefore = entries(components), fontsBefore = entries(fonts);

    EXPECT_TRUE(InstalaLibrerias());

    EXPECT_EQ(entries(components), componentsBefore);
    EXPECT_EQ(entries(fonts), fontsBefore);
    for (const QString& n : componentsBefore) EXPECT_EQ(readFile(components + "/" + n), "old") << n.toStdString();
    EXPECT_EQ(readFile(fonts + "/fuente.ttf"), "old");
    // Nothing was copied, so no cache refresh either.
    EXPECT_TRUE(shell->calls.isEmpty());
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(InstalaLibreriasTest, FlashControlFollowsTheFlashFolder) {
    struct Case {
        const char* what;
        const char* name;
        QStringList flashFiles;  // below the component folder
        bool copied;
    } cases[] = {
        {"Flash control in Macromed/Flash", "Flash9o.ocx", {"Macromed/Flash/Flash32_11_2.ocx"}, false},
        {"any letter case counts", "Flash9o.ocx", {"macromed/flash/flashutil.OCX"}, false},
        {"no Flash folder", "Flash9o.ocx", {}, true},
        {"only other files in Macromed/Flash", "Flash9o.ocx", {"Macromed/Flash/FlashPlayer.exe"}, true},
        // SysWOW64 is consulted only when Macromed/Flash does not exist.
        {"Flash control in SysWOW64 only", "Flash9o.ocx", {"SysWOW64/Macromed/Flash/Flash10.ocx"}, false},
        {"Macromed/Flash exists, control in SysWOW64",
         "Flash9o.ocx",
         {"Macromed/Flash/NPSWF32.dll", "SysWOW64/Macromed/Flash/Flash10.ocx"},
         true},
        {"lower-case name is an ordinary control", "flash9o.ocx", {"Macromed/Flash/Flash32.ocx"}, true},
    };
    // Each case gets a fresh component folder and a source holding only its one control. The cases
    // show the rule: Flash9o.ocx is skipped when any .ocx file, in any letter case, sits in
    // Macromed/Flash below the component folder, or, only when that folder is absent, in
    // SysWOW64/Macromed/Flash; the lower-case flash9o.ocx is treated as an ordinary control.
    for (const Case& c : cases) {
        QTemporaryDir caseRoot;
        const QString lib = caseRoot.path() + "/lib";
        Settings::instance().set(setting::ComponentFolder, lib);
        QDir(source).removeRecursively();
        writeFile(source + "/" + c.name, "flash");
        for (const QString& f : c.flashFiles) writeFile(lib + "/" + f, "x");

        EXPECT_TRUE(InstalaLibrerias()) << c.what;
        EXPECT_EQ(QFileInfo::exists(lib + "/" + c.name), c.copied) << c.what;
    }
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(InstalaLibreriasTest, LowerCaseFlashNameIsCopiedOnlyWhenMissing) {
    source_({"flash9o.ocx"});
    // An existing copy under the same name must survive the pass untouched.
    writeFile(components + "/flash9o.ocx", "old");
    EXPECT_TRUE(InstalaLibrerias());
    EXPECT_EQ(readFile(components + "/flash9o.ocx"), "old");
}

TEST_F(InstalaLibreriasTest, SourceFolderIsFoundInAnyLetterCaseOrComposition) {
    // The second spelling writes the í as a plain i followed by a combining acute accent; the
    // source folder must be found both in that decomposed form and in upper case.
    for (const QString& spelling : {QString("UTILERÍAS/dlls"), QString("Utileri\u0301as/DLLs")}) {
        QDir(app).removeRecursively();
        QDir(components).removeRecursively();
        writeFile(app + "/" + spelling + "/comp.dll", "x");
        EXPECT_TRUE(InstalaLibrerias()) << spelling.toStdString();
        EXPECT_TRUE(QFileInfo::exists(components + "/comp.dll")) << spelling.toStdString();
    }
    EXPECT_TRUE(dialogs->boxes.isEmpty());
}

TEST_F(InstalaLibreriasTest, MissingSourceFolderEndsTheProgram) {
    // A file named like the folder does not count: one box, ProgramEnd thrown, and the component
    // folder never created.
    writeFile(app + "/Utilerías/DLLs.zip", "not a folder");
    EXPECT_THROW(InstalaLibrerias(), ProgramEnd);
    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text, kMissingSource);
    EXPECT_EQ(dialogs->boxes[0].title, "Veltrano");
    EXPECT_EQ(dialogs->boxes[0].style, 64);
    EXPECT_FALSE(QFileInfo::exists(components));
}

TEST_F(InstalaLibreriasTest, OtherFailureShowsOneLineLogsAndStopsThePass) {
    source_({"comp.dll", "Fuente.TTF"});
    // A plain file where the component folder should be makes that folder impossible to create.
    writeFile(components, "a file where the component folder should be");

    EXPECT_FALSE(InstalaLibrerias());

    ASSERT_EQ(dialogs->boxes.size(), 1);
    EXPECT_EQ(dialogs->boxes[0].text, kFailed);
    EXPECT_EQ(dialogs->boxes[0].style, 64);
    EXPECT_EQ(dialogs->boxes[0].title, "Veltrano");
    EXPECT_FALSE(QFileInfo::exists(fonts + "/Fuente.TTF"));  // the pass stopped at comp.dll
    // The pass stopped before the font step, so fc-cache never ran; the log records where the
    // failure was raised and its error number.
    EXPECT_TRUE(shell->calls.isEmpty());
    // The component folder cannot be created: a file has its name.
    EXPECT_TRUE(log().contains("Módulo: GenCode\r\nProcedimiento: InstalaLibrerias\r\nNúmero de línea: 150\r\n"
                               "Número del error: 58\r\n"))
        << log().toStdString();
}

// Runs body in a child process without the rights of root (as "nobody" when the tests run
// as root; an ordinary user is refused by the folder's mode alone) and returns what it sent.
QByteArray runUnprivileged(const std::function<QByteArray()>& body, int* exitCode) {
    // The child's result travels through a pipe because whatever it records, such as dialog boxes,
    // stays in its own copy of memory.
    int fds[2];
    // If the pipe cannot be made, an empty result comes back and exitCode is left as the caller
    // set it.
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        // Supplementary groups are cleared and the group set before the user, because once setuid
        // drops root the process can no longer change them; any failure ends the child with 90.
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // Falls back to uid and gid 65534 when the system has no entry named nobody.
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(90);
        }
        const QByteArray out = body();
        // A short write ends the child with 91 instead of 0, which the caller asserts against.
        const bool ok = ::write(fds[1], out.constData(), size_t(out.size())) == out.size();
        // _exit skips atexit handlers and static destructors, so the child does not run the test
        // framework's shutdown a second time.
        _exit(ok ? 0 : 91);
    }
    ::close(fds[1]);
    QByteArray received;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    // A normal exit yields its status; death by a signal yields 128 plus the signal number.
    waitpid(pid, &status, 0);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return received;
}

TEST_F(InstalaLibreriasTest, TargetWithoutRightsShowsTheAdministratorMessage) {
    source_({"comp.dll", "Fuente.TTF"});
    // QTemporaryDir creates its folder for the owner only, so the modes below open the path to the
    // unprivileged child.
    QDir().mkpath(components);
    // Everything readable for the unprivileged child; the component folder writable by nobody.
    for (const QString& d : {root, app, app + "/Utilerías", source, bin})
        ASSERT_EQ(chmod(QFile::encodeName(d).constData(), 0755), 0);
    // The log folder is writable for everyone, so the child can still log the failure.
    ASSERT_EQ(chmod(QFile::encodeName(app + "/Base de datos").constData(), 0777), 0);
    // Readable and enterable but not writable, so copying into it fails for the child.
    ASSERT_EQ(chmod(QFile::encodeName(components).constData(), 0555), 0);

    int exitCode = -1;
    const QByteArray out = runUnprivileged(
        [&] {
            // The child serialises its result and then the style, title and text of each box,
            // separated by the \x1f byte; one box gives four parts: false, style, title, text.
            const bool result = InstalaLibrerias();
            QByteArray msg = result ? "true" : "false";
            for (const Box& b : dialogs->boxes)
                msg += "\x1f" + QByteArray::number(b.style) + "\x1f" + b.title.toUtf8() + "\x1f" + b.text.toUtf8();
            return msg;
        },
        &exitCode);
    // The mode is restored before any assertion, so a failing ASSERT cannot stop QTemporaryDir
    // from removing the folder.
    chmod(QFile::encodeName(components).constData(), 0755);

    ASSERT_EQ(exitCode, 0);
    const QList<QByteArray> parts = out.split('\x1f');
    // Four parts means exactly one box was shown.
    ASSERT_EQ(parts.size(), 4) << out.toStdString();
    EXPECT_EQ(parts[0], "false");
    EXPECT_EQ(parts[1], "64");
    EXPECT_EQ(QString::fromUtf8(parts[2]), "Veltrano");
    EXPECT_EQ(QString::fromUtf8(parts[3]), kNoRights);
    EXPECT_TRUE(entries(components).isEmpty());  // no partial file left behind
    EXPECT_FALSE(QFileInfo::exists(fonts + "/Fuente.TTF"));
    // Same place in the log as the file-in-the-way case, but a different error number.
    EXPECT_TRUE(log().contains("Módulo: GenCode\r\nProcedimiento: InstalaLibrerias\r\nNúmero de línea: 150\r\n"
                               "Número del error: 70\r\n"))
        << log().toStdString();
}

TEST_F(InstalaLibreriasTest, EmptySettingsUseTheUserFolders) {
    const QString home = root + "/home";
    // HOME points into the temporary root and XDG_DATA_HOME is unset, so the default font folder
    // is derived from HOME.
    ScopedEnv h("HOME", home);
    ScopedEnv x("XDG_DATA_HOME", QString());
    // Empty settings make the pass fall back to the user folders under HOME that the checks below
    // name.
    Settings::instance().set(setting::ComponentFolder, "");
    Settings::instance().set(setting::FontFolder, "");
    source_({"comp.dll", "Fuente.TTF"});

    EXPECT_TRUE(InstalaLibrerias());

    EXPECT_TRUE(QFileInfo::exists(home + "/.local/lib/veltrano/comp.dll"));
    EXPECT_TRUE(QFileInfo::exists(home + "/.local/share/fonts/Fuente.TTF"));
    EXPECT_EQ(shell->calls, (QList<QStringList>{{fcCache, home + "/.local/share/fonts"}}));
}

}  // namespace
