/*
 * Runs a small shell script through LinuxShell and reads back what the script reports, to check
 * how the parameter string, the working folder and the session reach the started program, and
 * which starts are refused. SetUp writes the script and a Trabajo folder into a temporary
 * directory. marker waits for the script's report file, then deletes it after reading, so each
 * start is read from a fresh report.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "platform/Shell.h"

namespace {

class LinuxShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(tmp.filePath("Trabajo"));
        // Reports its argument count, first argument, working folder and session.
        script = tmp.filePath("Panel.sh");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes marker.part and then renames it, so marker never appears half-written;
        // field 6 of /proc/$$/stat is the script's session id.
        f.write("#!/bin/sh\n"
                "out=\"$(dirname \"$0\")/marker\"\n"
                "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
                "printf '%s\\n%s\\n%s\\n%s' \"$#\" \"$1\" \"$(pwd)\" \"$sid\" > \"$out.part\"\n"
                "mv \"$out.part\" \"$out\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The marker lines once the started program has written them.
    QStringList marker() {
        QFile f(tmp.filePath("marker"));
        // Polls at most 200 times, 50 ms apart, so it gives up after about 10 seconds and returns
        // an empty list.
        for (int i = 0; i < 200 && !f.exists(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        f.close();
        f.remove();
        return lines;
    }

    QTemporaryDir tmp;
    QString script;
};

TEST_F(LinuxShellTest, ParametersArriveAsOneArgument) {
    vx::LinuxShell shell;
    // Quotes, spaces, $HOME and a semicolon followed by a command must all arrive unexpanded as
    // one single argument.
    const QString params = "E00001|C:\\ruta con espacios|'x' \"y\" $HOME; rm -rf *|ñ";
    ASSERT_TRUE(shell.execute(script, params, tmp.filePath("Trabajo")));
    const QStringList m = marker();
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0], "1");
    EXPECT_EQ(m[1], params);
    EXPECT_EQ(m[2], QDir(tmp.filePath("Trabajo")).canonicalPath());
    EXPECT_NE(m[3].toLongLong(), qint64(::getsid(0)));  // a session of its own
}

TEST_F(LinuxShellTest, NoParametersMeansNoArgument) {
    // The file is asked for as PANEL.SH although the script is saved as Panel.sh, and the start is
    // still expected to succeed; with an empty working folder, the child runs in the test's
    // current folder.
    ASSERT_TRUE(vx::LinuxShell().execute(tmp.filePath("PANEL.SH"), QString(), QString()));
    const QStringList m = marker();
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0], "0");
    EXPECT_EQ(m[2], QDir::currentPath());
}

TEST_F(LinuxShellTest, ReportsWhatCannotStart) {
    const QString plain = tmp.filePath("datos.txt");
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    vx::LinuxShell shell;
    EXPECT_FALSE(shell.execute(tmp.filePath("Falta.sh"), "x", QString()));
    EXPECT_FALSE(shell.execute(plain, "x", QString()));                  // not executable
    EXPECT_FALSE(shell.execute(tmp.filePath("Trabajo"), "x", QString()));  // a folder
    EXPECT_FALSE(shell.execute(script, "x", tmp.filePath("NoExiste")));
    EXPECT_FALSE(shell.execute("vx-no-such-program", "x", QString()));
    // No refused start may have run the script.
    EXPECT_FALSE(QFile::exists(tmp.filePath("marker")));
}

}  // namespace
