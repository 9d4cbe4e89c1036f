#pragma once
// The per-user store that stands in for the Windows registry: hives, keys and typed
// values in one JSON file. Every change is a transaction (exclusive lock beside the
// file, read, change, atomic replace), so two launchers never lose each other's
// values and a crash mid-write leaves the previous file in place. Readers take no
// lock: the file they read is always a complete version.
//
// Key and value names compare without regard to letter case and keep the spelling
// they were created with, like the registry they replace.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vx {

// Predefined hives.
inline constexpr quint32 HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
inline constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr quint32 HKEY_USERS = 0x80000003u;
inline constexpr quint32 HKEY_PERFORMANCE_DATA = 0x80000004u;
inline constexpr quint32 HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr quint32 HKEY_DYN_DATA = 0x80000006u;

// Value types.
inline constexpr quint32 REG_NONE = 0;
inline constexpr quint32 REG_SZ = 1;
inline constexpr quint32 REG_EXPAND_SZ = 2;
inline constexpr quint32 REG_BINARY = 3;
inline constexpr quint32 REG_DWORD = 4;
inline constexpr quint32 REG_MULTI_SZ = 7;

// Result codes, the same numbers the Windows registry functions return.
namespace winerr {
inline constexpr qint32 Success = 0;
inline constexpr qint32 FileNotFound = 2;      // key or value does not exist
inline constexpr qint32 AccessDenied = 5;
inline constexpr qint32 InvalidHandle = 6;     // not a predefined hive
inline constexpr qint32 InvalidParameter = 87;
inline constexpr qint32 RegistryCorrupt = 1015;
inline constexpr qint32 RegistryIoFailed = 1016;
}  // namespace winerr

// The full name of a hive ("HKEY_CURRENT_USER"), or "" when hive is none of the seven.
QString hiveName(quint32 hive);

struct RegValue {
    quint32 type = REG_NONE;
    QString text;         // REG_SZ, REG_EXPAND_SZ
    QStringList strings;  // REG_MULTI_SZ
    quint32 dword = 0;    // REG_DWORD
    QByteArray bytes;     // REG_BINARY and any other type

    static RegValue sz(const QString& s, quint32 type = REG_SZ);
    static RegValue dwordValue(quint32 v);
    static RegValue binary(const QByteArray& b, quint32 type = REG_BINARY);
    static RegValue multiSz(const QStringList& l);

    bool operator==(const RegValue&) const = default;
};

class RegistryStore {
public:
    // VX_REGISTRY_FILE, else "veltrano/registry.json" in the user's data folder.
    static QString defaultFile();

    explicit RegistryStore(QString file = defaultFile());
    const QString& file() const { return file_; }

    // path is the part below the hive, names separated by "\"; "" is the hive itself.
    bool keyExists(quint32 hive, const QString& path) const;
    std::optional<RegValue> value(quint32 hive, const QString& path, const QString& name) const;
    QStringList subkeyNames(quint32 hive, const QString& path) const;
    QStringList valueNames(quint32 hive, const QString& path) const;

    // Changes return a winerr code and change nothing unless they return Success.
    qint32 createKey(quint32 hive, const QString& path);  // with every missing parent
    qint32 setValue(quint32 hive, const QString& path, const QString& name, const RegValue& v,
                    bool createKey);
    qint32 deleteValue(quint32 hive, const QString& path, const QString& name);
    qint32 deleteKey(quint32 hive, const QString& path);  // with everything below it

    // Tests only: runs between writing the new version and replacing the file, so a
    // test can end the process there as a crash would.
    static void setBeforeReplaceHook(std::function<void()> hook);

private:
    QString file_;
};

}  // namespace vx
