/*
 * Checks that the keyring-backed secret store refuses writes both when no keyring can be reached
 * and when no QCoreApplication exists, and that a refused secret is never left in the clear. The
 * NoKeyring fixture saves four environment variables, points the session bus at a path that does
 * not exist, and points the home and XDG folders at a temporary home; TearDown restores what was
 * saved. homeContains then reads every file under that home, hidden ones and subfolders included,
 * looking for the secret's text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "platform/SecretStore.h"

namespace {

// QCoreApplication keeps using the argc and argv it is given, so they live at namespace scope and
// outlast the application built inside the test.
int keyringArgc = 1;
char keyringArg0[] = "test_platform";
char* keyringArgv[] = {keyringArg0, nullptr};

// Points the process at a session bus that does not exist and a home of its own.
class NoKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        for (const char* var : {"DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            saved.append({var, qgetenv(var)});
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-bus");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    }
    void TearDown() override {
        for (const auto& [var, value] : saved) {
            // A variable that was unset before the test comes back as a null QByteArray and is
            // unset again, not set to an empty value.
            if (value.isNull()) qunsetenv(var);
            else qputenv(var, value);
        }
    }

    // True when some file under the temporary home holds the text.
    bool homeContains(const QByteArray& text) const {
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) return true;
        }
        return false;
    }

    QTemporaryDir home;
    QList<std::pair<const char*, QByteArray>> saved;
};

TEST_F(NoKeyring, WritesFailAndNothingIsStoredInTheClear) {
    QCoreApplication app(keyringArgc, keyringArgv);
    vx::KeyringSecretStore store(10000);
    EXPECT_FALSE(store.write("ContrasenaAnterior", "s3cr3t-Ñ"));
    EXPECT_EQ(store.read("ContrasenaAnterior"), QString());
    EXPECT_FALSE(homeContains("s3cr3t"));
}

// This relies on no QCoreApplication existing at this point; the one built in the NoKeyring test
// is destroyed when that test's body ends.
TEST(KeyringSecretStore, WithoutAnApplicationNothingIsWritten) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    vx::KeyringSecretStore store;
    EXPECT_FALSE(store.write("k", "secret"));
    EXPECT_EQ(store.read("k"), QString());
}

}  // namespace
