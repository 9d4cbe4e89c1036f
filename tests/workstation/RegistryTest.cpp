// Registry class and store: key path rules, typed results, key creation and
// recursive deletion, and the store's safety with concurrent and crashing writers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "SmallDisk.h"
#include "platform/AtomicWrite.h"
#include "workstation/RegistryStore.h"
#include "workstation/cQueryReg.h"

using namespace vx;

namespace {

// Both objects open the same file inside a store folder that does not exist yet: reg is the class
// under test, store writes typed values directly and inspects key and value lists. file is
// declared first because both are initialised from it.
class Registry : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString file = tmp.path() + "/store/registry.json";
    RegistryStore store{file};
    cQueryReg reg{file};

    QByteArray fileBytes() const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Temporary files a write left beside the store.
    static QStringList leftovers(const QString& folder) {
        // Hidden is included so dot-named temporary files are listed too.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(".vxtmp-");
    }
    // Resets the write-failure counter so a test that stops early does not leave the next test's
    // writes failing.
    void TearDown() override { atomic::testing::failNextWrites(0); }
};

TEST(RegistryParseKey, ResolvesHiveAndPath) {
    struct Case {
        const char* key;
        quint32 def;
        quint32 hive;
        const char* path;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\X", HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, "Software\\X"},
        {"HKEY_LOCAL_MACHINE", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, ""},
        {"HKEY_LOCAL_MACHINE\\", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, ""},
        {"  HKCU\\Software\\X\\  ", HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, "Software\\X"},
        {"HKCR\\.txt", HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, ".txt"},
        {"HKLM\\Software", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "Software"},
        {"HKU\\.DEFAULT", HKEY_CURRENT_USER, HKEY_USERS, ".DEFAULT"},
        {"HKCC\\System", HKEY_CURRENT_USER, HKEY_CURRENT_CONFIG, "System"},
        {"HKDD\\Config", HKEY_CURRENT_USER, HKEY_DYN_DATA, "Config"},
        {"HKPD\\Counters", HKEY_CURRENT_USER, HKEY_PERFORMANCE_DATA, "Counters"},
        {"Software\\X", HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, "Software\\X"},
        {"Software\\X", 0x12345u, HKEY_CLASSES_ROOT, "Software\\X"},
        {"Software\\X", 0x80000007u, HKEY_CLASSES_ROOT, "Software\\X"},
        // Prefixes and hive names are case-sensitive; only one trailing "\" goes.
        {"hkcu\\Software", HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, "hkcu\\Software"},
        {"HKCU", HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, "HKCU"},
        {"HKEY_BOGUS\\Software", HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, "Software"},
        {"Software\\HKEY_X\\Y", HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, "HKEY_X\\Y"},
        {"Software\\X\\\\", HKEY_CURRENT_USER, HKEY_CURRENT_USER, "Software\\X\\"},
    };
    for (const Case& c : cases) {
        QString path = QString::fromUtf8(c.key);
        // path is changed in place, so it is compared after the call.
        EXPECT_EQ(cQueryReg::ParseKey(path, c.def), c.hive) << c.key;
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.key;
    }
}

TEST_F(Registry, AbsentValueOrKeyReadsAsEmpty) {
    // SetReg returns 0 on success; its last argument allows the key to be created.
    ASSERT_EQ(reg.SetReg("Software\\Veltrano", "Present", "x", HKEY_CURRENT_USER, REG_SZ, true), 0);
    // Three misses: a value absent from an existing key, a key that does not exist, and the right
    // path under another hive.
    for (const auto& [key, value] : {std::pair{"Software\\Veltrano", "Missing"},
                                     std::pair{"Software\\Nowhere", "Present"},
                                     std::pair{"HKLM\\Software\\Veltrano", "Present"}}) {
        const QVariant v = reg.GetReg(key, value, HKEY_CURRENT_USER, false);
        EXPECT_FALSE(v.isValid()) << key << " " << value;
        // An invalid QVariant converts to an empty string, so callers reading text see "".
        EXPECT_EQ(v.toString(), "");
    }
    // Asking for text does not turn an absent value into a present one.
    EXPECT_FALSE(reg.GetReg("Software\\Veltrano", "Missing", HKEY_CURRENT_USER, true).isValid());
    // No store file at all.
    EXPECT_FALSE(cQueryReg(tmp.path() + "/none/registry.json").GetReg("Software", "x").isValid());
}

// The last GetReg argument chooses between the stored type and a text form. Traces: DWORD 11001
// reads as qint32 11001 or "0x00002AF9 (11001)"; 0xFFFFFFFF reads as signed -1; binary bytes
// become upper-case hex each followed by a space; a multi-string joins its parts with NUL; the
// binary value stored with type 11 reads as invalid both ways.
TEST_F(Registry, ReadsEveryTypeAsText) {
    const QString key = "Software\\Types";
    struct Case {
        const char* name;
        RegValue value;
        QVariant plain;
        QVariant asString;
    } cases[] = {
        {"dw", RegValue::dwordValue(11001), QVariant(qint32(11001)), QVariant(QString("0x00002AF9 (11001)"))},
        {"dwmax", RegValue::dwordValue(0xFFFFFFFFu), QVariant(qint32(-1)), QVariant(QString("0xFFFFFFFF (-1)"))},
        {"sz", RegValue::sz("Perfil d'Outlook ñ"), QVariant(QString("Perfil d'Outlook ñ")),
         QVariant(QString("Perfil d'Outlook ñ"))},
        {"expand", RegValue::sz("%TEMP%\\x", REG_EXPAND_SZ), QVariant(QString("%TEMP%\\x")),
         QVariant(QString("%TEMP%\\x"))},
        {"multi", RegValue::multiSz({"a", "bc"}), QVariant(QString("a") + QChar(0) + "bc"),
         QVariant(QString("a") + QChar(0) + "bc")},
        {"bin", RegValue::binary(QByteArray("\x0a\xff\x00", 3)), QVariant(QByteArray("\x0a\xff\x00", 3)),
         QVariant(QString("0A FF 00 "))},
        {"qword", RegValue::binary(QByteArray(8, 1), 11), QVariant(), QVariant()},
    };
    // Written through the store so each type is set exactly, without SetReg's conversions.
    for (const Case& c : cases) ASSERT_EQ(store.setValue(HKEY_CURRENT_USER, key, c.name, c.value, true), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(reg.GetReg(key, c.name, HKEY_CURRENT_USER, false), c.plain) << c.name;
        EXPECT_EQ(reg.GetReg(key, c.name, HKEY_CURRENT_USER, true), c.asString) << c.name;
    }
    // A plain DWORD converts to decimal text.
    EXPECT_EQ(reg.GetReg(key, "dw", HKEY_CURRENT_USER, false).toString(), "11001");
}

TEST_F(Registry, SetRegWritesAndCreatesTheWholePath) {
    const QString key = "Software\\Microsoft\\Office\\16.0\\Outlook";
    // Without permission to create, a missing key gives 2 and nothing is written: not even the
    // file appears.
    EXPECT_EQ(reg.SetReg(key, "DefaultProfile", "Perfil", HKEY_CURRENT_USER, REG_SZ, false), 2);
    EXPECT_FALSE(reg.ExistKey("Software"));
    EXPECT_FALSE(QFileInfo::exists(file));

    // With permission, every key along the path is made, not only the last.
    EXPECT_EQ(reg.SetReg(key, "DefaultProfile", "Perfil", HKEY_CURRENT_USER, REG_SZ, true), 0);
    for (const QString& k : {QString("Software"), QString("Software\\Microsoft"), key})
        EXPECT_TRUE(reg.ExistKey(k)) << k.toStdString();
    EXPECT_EQ(reg.GetReg(key, "DefaultProfile", HKEY_CURRENT_USER, false), QVariant(QString("Perfil")));

    // The key exists now: no creation needed; numbers given as text are converted.
    EXPECT_EQ(reg.SetReg(key, "Mode", "11001", HKEY_CURRENT_USER, REG_DWORD, false), 0);
    // The text "11001" was converted to the number before storing.
    EXPECT_EQ(store.value(HKEY_CURRENT_USER, key, "Mode"), RegValue::dwordValue(11001));
    EXPECT_EQ(reg.SetReg(key, "Flag", true, HKEY_CURRENT_USER, REG_DWORD, false), 0);
    // true stored as a DWORD reads back as -1.
    EXPECT_EQ(reg.GetReg(key, "Flag").toInt(), -1);

    // A value that is no number is refused, not written as 0.
    EXPECT_EQ(reg.SetReg(key, "Bad", "abc", HKEY_CURRENT_USER, REG_DWORD, true), winerr::InvalidParameter);
    // 4294967296 is one more than the largest DWORD, so it is refused instead of wrapping to 0.
    EXPECT_EQ(reg.SetReg(key, "Big", "4294967296", HKEY_CURRENT_USER, REG_DWORD, true), winerr::InvalidParameter);
    EXPECT_FALSE(store.value(HKEY_CURRENT_USER, key, "Bad"));
    EXPECT_FALSE(store.value(HKEY_CURRENT_USER, key, "Big"));
}

TEST_F(Registry, SpellingVariantsAddressTheSameKeyAndValue) {
    // The HKCU prefix wins over the HKEY_LOCAL_MACHINE default; spaces and the trailing backslash
    // are dropped.
    ASSERT_EQ(reg.SetReg("  HKCU\\Software\\Veltrano\\  ", "Modo", 1, HKEY_LOCAL_MACHINE, REG_DWORD, true), 0);
    // Long and short hive prefixes mean the same hive, and key and value names match without
    // regard to letter case.
    for (const char* k : {"Software\\Veltrano", "Software\\Veltrano\\", " HKEY_CURRENT_USER\\SOFTWARE\\veltrano ",
                          "HKCU\\software\\VELTRANO"})
        EXPECT_EQ(reg.GetReg(k, "MODO", HKEY_CURRENT_USER, false).toString(), "1") << k;
    // Rewriting under another spelling keeps one key and one value, with the first spelling.
    ASSERT_EQ(reg.SetReg("HKCU\\SOFTWARE\\VELTRANO", "modo", 2, HKEY_CURRENT_USER, REG_DWORD, false), 0);
    // Still one key Software at the top and one value Modo: the new spelling updated them without
    // renaming.
    EXPECT_EQ(store.subkeyNames(HKEY_CURRENT_USER, ""), QStringList{"Software"});
    EXPECT_EQ(store.valueNames(HKEY_CURRENT_USER, "Software\\Veltrano"), QStringList{"Modo"});
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Modo").toInt(), 2);
    // Other hives are separate.
    EXPECT_FALSE(reg.GetReg("HKLM\\Software\\Veltrano", "Modo").isValid());
}

// An empty value name makes DeleteKey remove the key with all keys beneath it; the sibling key
// under base and its value survive.
TEST_F(Registry, DeleteKeyRemovesNestedKeysAndNothingElse) {
    const QString base = "Software\\Microsoft\\Office\\16.0\\Outlook\\Profiles";
    for (const QString& k : {base + "\\VeltranoApp\\a\\b\\c", base + "\\VeltranoApp\\a\\d", base + "\\VeltranoApp\\e",
                             base + "\\Outlook"})
        ASSERT_EQ(reg.SetReg(k, "v", "x", HKEY_CURRENT_USER, REG_SZ, true), 0);
    ASSERT_EQ(reg.SetReg(base + "\\VeltranoApp", "top", 7, HKEY_CURRENT_USER, REG_DWORD, false), 0);

    EXPECT_EQ(reg.DeleteKey(base + "\\VeltranoApp\\", "", HKEY_CURRENT_USER), 0);
    EXPECT_FALSE(reg.ExistKey(base + "\\VeltranoApp"));
    EXPECT_FALSE(reg.ExistKey(base + "\\VeltranoApp\\a\\b\\c"));
    EXPECT_EQ(store.subkeyNames(HKEY_CURRENT_USER, base), QStringList{"Outlook"});
    EXPECT_EQ(reg.GetReg(base + "\\Outlook", "v").toString(), "x");

    // Missing key: error 2 and the file is not touched.
    const QByteArray before = fileBytes();
    EXPECT_EQ(reg.DeleteKey(base + "\\VeltranoApp"), winerr::FileNotFound);
    EXPECT_EQ(reg.DeleteKey("Software\\Nowhere\\Deeper"), winerr::FileNotFound);
    // A hive is never wiped because a path came out empty.
    EXPECT_EQ(reg.DeleteKey("HKEY_CURRENT_USER\\"), winerr::AccessDenied);
    EXPECT_EQ(reg.DeleteKey("   "), winerr::AccessDenied);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Registry, DeleteValueAndDeleteKeyWithAValueName) {
    const QString key = "Software\\Microsoft\\Office\\16.0\\Outlook";
    ASSERT_EQ(reg.SetReg(key, "ZXCVX", "Backup", HKEY_CURRENT_USER, REG_SZ, true), 0);
    ASSERT_EQ(reg.SetReg(key, "DefaultProfile", "Perfil", HKEY_CURRENT_USER, REG_SZ, true), 0);
    // The same value name is also written under HKEY_LOCAL_MACHINE, to show which hive each
    // deletion touches.
    ASSERT_EQ(reg.SetReg("HKLM\\" + key, "ZXCVX", "Machine", HKEY_CURRENT_USER, REG_SZ, true), 0);

    EXPECT_EQ(reg.DeleteValue(key, "", HKEY_CURRENT_USER), 0);  // nothing to do
    // The hive comes from the path: hKey is not consulted.
    EXPECT_EQ(reg.DeleteValue(key, "zxcvx", HKEY_LOCAL_MACHINE), 0);
    EXPECT_FALSE(reg.GetReg(key, "ZXCVX").isValid());
    EXPECT_EQ(reg.GetReg("HKLM\\" + key, "ZXCVX").toString(), "Machine");
    // A second deletion finds nothing: error 2, as for a key that does not exist.
    EXPECT_EQ(reg.DeleteValue(key, "ZXCVX"), winerr::FileNotFound);
    EXPECT_EQ(reg.DeleteValue("Software\\Nowhere", "ZXCVX"), winerr::FileNotFound);

    // Given a value name, DeleteKey removes only that value and keeps the key.
    EXPECT_EQ(reg.DeleteKey(key, "DefaultProfile"), 0);
    EXPECT_TRUE(reg.ExistKey(key));
    EXPECT_FALSE(reg.GetReg(key, "DefaultProfile").isValid());
}

TEST_F(Registry, KeepsValuesAcrossInstancesInAnOwnerOnlyFile) {
    {
        // The writer lives in its own scope, so the read below goes through a new instance and the
        // value must come from the file.
        cQueryReg writer(file);
        ASSERT_EQ(writer.SetReg("Software\\Veltrano", "Ruta", "C:\\Datos", HKEY_CURRENT_USER, REG_SZ, true), 0);
    }
    EXPECT_EQ(cQueryReg(file).GetReg("Software\\Veltrano", "Ruta").toString(), "C:\\Datos");
    // The file must carry no read bit for group or others and no write bit for others.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(Registry, AnUnreadableFileIsNeverOverwritten) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A JSON text cut off in the middle: reads find nothing and writes refuse with
    // RegistryCorrupt, leaving the bytes as they were.
    f.write("{\"format\":1,\"hives\":{\"HKEY_CURRENT_USER\":{\"keys\":{\"Soft");
    f.close();
    const QByteArray before = fileBytes();

    EXPECT_FALSE(reg.GetReg("Software", "x").isValid());
    EXPECT_FALSE(reg.ExistKey("Software"));
    EXPECT_EQ(reg.SetReg("Software", "x", "y", HKEY_CURRENT_USER, REG_SZ, true), winerr::RegistryCorrupt);
    EXPECT_EQ(reg.DeleteKey("Software"), winerr::RegistryCorrupt);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Registry, AFailedWriteKeepsEveryValueAndIsReported) {
    ASSERT_EQ(reg.SetReg("Software\\Veltrano", "Valor", "antes", HKEY_CURRENT_USER, REG_SZ, true), 0);
    const QByteArray before = fileBytes();

    atomic::testing::failNextWrites(1);  // the disk is full for the next write
    EXPECT_EQ(reg.SetReg("Software\\Veltrano", "Otro", "nuevo", HKEY_CURRENT_USER, REG_SZ, true),
              winerr::RegistryIoFailed);
    // The failed write leaves the old bytes and no temporary file beside them.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Valor").toString(), "antes");
    EXPECT_TRUE(leftovers(QFileInfo(file).absolutePath()).isEmpty());

    // Once there is room again the store takes writes as before.
    EXPECT_EQ(reg.SetReg("Software\\Veltrano", "Otro", "nuevo", HKEY_CURRENT_USER, REG_SZ, true), 0);
    // The earlier value survived both the failed and the later write.
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Valor").toString(), "antes");
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Otro").toString(), "nuevo");
}

TEST(RegistryOnAFullDisk, KeepsEveryValueAndReportsTheFailure) {
    // A small real file system; the test is skipped when it cannot be mounted, with the reason
    // given.
    test::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    const QString file = disk.path() + "/registry.json";
    cQueryReg reg(file);
    ASSERT_EQ(reg.SetReg("Software\\Veltrano", "Valor", "antes", HKEY_CURRENT_USER, REG_SZ, true), 0);
    // Filled after the first write, so the store file exists but no room is left for the large
    // value.
    ASSERT_TRUE(disk.fill());

    EXPECT_EQ(reg.SetReg("Software\\Veltrano", "Grande", QString(8192, 'x'), HKEY_CURRENT_USER, REG_SZ, true),
              winerr::RegistryIoFailed);
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Valor").toString(), "antes");
    EXPECT_FALSE(reg.GetReg("Software\\Veltrano", "Grande").isValid());
    // Hidden is listed too so that any dot-named temporary file would be seen.
    EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).filter(".vxtmp-").isEmpty());
}

TEST_F(Registry, AKeyDeeperThanTheFileCanHoldIsRefusedAndTheStoreStaysReadable) {
    ASSERT_EQ(reg.SetReg("Software\\Veltrano", "Valor", "antes", HKEY_CURRENT_USER, REG_SZ, true), 0);
    // path(3) gives "k\k\k": depth counts the components.
    const auto path = [](int depth) { return QStringList(depth, QStringLiteral("k")).join('\\'); };

    // Each depth over 256 is refused by SetReg and by the store's createKey; DeleteKey reports 2
    // since such a key was never made.
    for (int depth : {257, 520, 2000}) {
        EXPECT_EQ(reg.SetReg(path(depth), "v", "x", HKEY_CURRENT_USER, REG_SZ, true), winerr::InvalidParameter)
            << depth;
        EXPECT_EQ(store.createKey(HKEY_CURRENT_USER, path(depth)), winerr::InvalidParameter) << depth;
        EXPECT_EQ(reg.DeleteKey(path(depth)), winerr::FileNotFound) << depth;
    }
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Valor").toString(), "antes");

    // The deepest key allowed is written and read back, and the rest stays readable.
    ASSERT_EQ(reg.SetReg(path(256), "v", "hondo", HKEY_CURRENT_USER, REG_SZ, true), 0);
    // A new instance reads the file again, so the 256-deep key really round-trips and the file
    // still parses.
    EXPECT_EQ(cQueryReg(file).GetReg(path(256), "v").toString(), "hondo");
    EXPECT_EQ(cQueryReg(file).GetReg("Software\\Veltrano", "Valor").toString(), "antes");
    // The store keeps taking ordinary writes afterwards.
    EXPECT_EQ(reg.SetReg("Software\\Veltrano", "Otro", 1, HKEY_CURRENT_USER, REG_DWORD, true), 0);
}

// Runs body in a child process and returns its exit status (0 when it returned true).
template <class F>
pid_t spawn(F body) {
    // The child runs body and leaves with _exit, 0 for true and 1 for false, so it never returns
    // into the test framework; the parent gets the pid back.
    const pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    // Returns -1 when waitpid does not report this child; otherwise the exit status, or 128 plus
    // the signal number. A child ending in _exit(42) gives 42.
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(Registry, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 4, kValues = 40;
    // The key exists before the children start, since they write their own values without
    // permission to create.
    ASSERT_EQ(reg.SetReg("Software\\Race", "start", 1, HKEY_CURRENT_USER, REG_DWORD, true), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        // Each child opens its own cQueryReg on the file and exits with 1 at its first failing
        // SetReg.
        children.push_back(spawn([&, w] {
            cQueryReg mine(file);
            for (int i = 0; i < kValues; ++i) {
                const QString name = QStringLiteral("w%1_%2").arg(w).arg(i);
                // Writers also share one value, rewriting it all the time.
                if (mine.SetReg("Software\\Race", name, i, HKEY_CURRENT_USER, REG_DWORD, false) != 0 ||
                    mine.SetReg("Software\\Race\\Shared", "last", name, HKEY_CURRENT_USER, REG_SZ, true) != 0)
                    return false;
            }
            return true;
        }));
    }
    // 0 from every child means all its writes were reported successful.
    for (pid_t c : children) EXPECT_EQ(waitExit(c), 0);

    // Every one of the 4 × 40 values must be present with its own number.
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(reg.GetReg("Software\\Race", QStringLiteral("w%1_%2").arg(w).arg(i)), QVariant(qint32(i)))
                << w << " " << i;
    // 160 child values plus the start value: 161 names.
    EXPECT_EQ(store.valueNames(HKEY_CURRENT_USER, "Software\\Race").size(), kWriters * kValues + 1);
    // Each writer's last name ends in _39, so whichever wrote last, the shared value ends that
    // way.
    EXPECT_TRUE(reg.GetReg("Software\\Race\\Shared", "last").toString().endsWith(QString("_%1").arg(kValues - 1)));
}

TEST_F(Registry, CrashMidWriteKeepsThePreviousFileAndFreesTheLock) {
    ASSERT_EQ(reg.SetReg("Software\\Veltrano", "Valor", "antes", HKEY_CURRENT_USER, REG_SZ, true), 0);
    const QByteArray before = fileBytes();

    // The hook ends the child with 42 while its SetReg is under way; the checks below show the
    // file kept its previous bytes.
    const pid_t child = spawn([&] {
        // Set in the child only; the parent's copy of the process never sees the hook.
        RegistryStore::setBeforeReplaceHook([] { _exit(42); });
        cQueryReg(file).SetReg("Software\\Veltrano", "Valor", "después", HKEY_CURRENT_USER, REG_SZ, true);
        // Reached only if the hook never fired; the child would then exit 1 and fail the
        // assertion.
        return false;
    });
    ASSERT_EQ(waitExit(child), 42);

    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Valor").toString(), "antes");
    // create is false here since the key exists; the call must not be held up by a lock the dead
    // child took.
    EXPECT_EQ(reg.SetReg("Software\\Veltrano", "Valor", "otra vez", HKEY_CURRENT_USER, REG_SZ, false), 0);
    EXPECT_EQ(reg.GetReg("Software\\Veltrano", "Valor").toString(), "otra vez");
}

}  // namespace
