// Where the program, the machine's state and the user's state are, with and without the
// layout file an installation writes beside the programs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/AppPaths.h"

namespace {

class AppPathsTest : public ::testing::Test {
protected:
    // Program and data folders live under this temporary folder, so the tests touch nothing
    // outside it.
    QTemporaryDir tmp;
    QString program = tmp.path() + "/opt/veltrano";
    QString data = tmp.path() + "/datos";
    // Captured when the fixture is built, before SetUp changes it. A null value means the variable
    // was unset, not empty.
    QByteArray previousXdg = qgetenv("XDG_DATA_HOME");

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(program));
        // User data resolves below XDG_DATA_HOME, so pointing it at "datos" makes the expected
        // user folder "datos/veltrano".
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        vx::setApplicationFolder(program);
    }
    void TearDown() override {
        vx::setApplicationFolder(QString());
        if (previousXdg.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", previousXdg);
    }
    // Truncate replaces any earlier content of the layout file.
    void layout(const QByteArray& text) {
        QFile f(program + "/" + vx::kLayoutFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    }
};

TEST_F(AppPathsTest, TheLayoutFileMovesStateOutOfTheProgramFolder) {
    const QString state = tmp.path() + "/var/lib/veltrano";
    const struct {
        const char* what;
        const char* file;  // nullptr: no layout file
        QString machine;
        bool userOwn;
    } cases[] = {
        {"built and run in place", nullptr, program, false},
        {"installed", "equipo=/var/lib/veltrano\n", "/var/lib/veltrano", true},
        {"trailing separator, comment, spaces", "; escrito por el paquete\nequipo = /var/lib/veltrano/\n",
         "/var/lib/veltrano", true},
        {"relative to the program folder", "equipo=../../var/lib/veltrano\n", state, true},
        {"no machine folder named", "otro=x\n", program, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first keeps the previous case's layout from leaking into this one.
        QFile::remove(program + "/" + vx::kLayoutFile);
        if (c.file) layout(c.file);
        EXPECT_EQ(vx::applicationFolder(), program);
        EXPECT_EQ(vx::machineDataFolder(), c.machine);
        // A folder given with a trailing separator resolves the same as the program folder itself.
        EXPECT_EQ(vx::machineDataFolderOf(program + "/"), c.machine);
        EXPECT_EQ(vx::userDataFolder(), c.userOwn ? data + "/veltrano" : program);
    }
}

TEST_F(AppPathsTest, TheUserFolderIsMadeForItsOwnerOnly) {
    layout("equipo=/var/lib/veltrano\n");
    const QString user = vx::userDataFolder();
    EXPECT_EQ(user, data + "/veltrano");
    // The current user's bits are masked out, and what remains must be exactly owner read, write
    // and execute. So the group and others get nothing.
    EXPECT_EQ(QFile::permissions(user) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
