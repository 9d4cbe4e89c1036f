/*
 * Implements cQueryReg on top of RegistryStore. Each call passes the key path through ParseKey to
 * get a hive and the path below it, then converts between QVariant and RegValue by registry type.
 * Reads turn absent values into an invalid QVariant; writes return the store's code, or
 * InvalidParameter when the value cannot take the requested type. The user name is captured once
 * at construction from the identity service, else from the USER environment variable.
 */
#include "workstation/cQueryReg.h"

#include <QByteArray>
#include <QStringList>
#include <cmath>
#include <optional>

#include "platform/Services.h"

namespace vx {
namespace {

// Only spaces are stripped, unlike QString::trimmed, so tabs and line breaks stay part of a key.
QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

// Compares against hiveName for each number from HKEY_CLASSES_ROOT through HKEY_DYN_DATA; an
// unknown name falls back to HKEY_CLASSES_ROOT.
quint32 hiveFromName(const QString& name) {
    for (quint32 h = HKEY_CLASSES_ROOT; h <= HKEY_DYN_DATA; ++h)
        if (name == hiveName(h)) return h;
    return HKEY_CLASSES_ROOT;
}

QString currentUserName() {
    if (IIdentity* id = services().identity.get()) return id->userName();
    return qEnvironmentVariable("USER");
}

// The 32-bit pattern of a number given as any variant; nullopt when it is not one.
std::optional<quint32> toDword(const QVariant& v) {
    if (!v.isValid()) return 0u;  // Empty converts to 0
    double d = 0;
    switch (v.typeId()) {
        case QMetaType::Bool: return v.toBool() ? 0xFFFFFFFFu : 0u;  // True is -1
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            bool ok = false;
            const QString s = v.toString().trimmed();
            // Surrounding spaces are accepted. Text such as "0x10" fails both the integer and the
            // floating parse and gives nullopt.
            const qlonglong n = s.toLongLong(&ok);
            if (ok) {
                d = double(n);
                break;
            }
            d = s.toDouble(&ok);
            if (!ok) return std::nullopt;
            break;
        }
        default: {
            bool ok = false;
            d = v.toDouble(&ok);
            if (!ok) return std::nullopt;
        }
    }
    if (!std::isfinite(d)) return std::nullopt;
    d = std::nearbyint(d);  // rounds half to even
    // The signed and unsigned 32-bit ranges are accepted together: -1 becomes 0xFFFFFFFF through
    // the qint64 cast, 4294967295 stays 0xFFFFFFFF, 2.5 rounds to 2, and 4294967296 is rejected.
    if (d < -2147483648.0 || d > 4294967295.0) return std::nullopt;
    return quint32(qint64(d));
}

}  // namespace

cQueryReg::cQueryReg() : userName_(currentUserName()) {}

cQueryReg::cQueryReg(const QString& storeFile) : store_(storeFile), userName_(currentUserName()) {}

// The order of steps: strip spaces and one trailing backslash, then split on "HKEY_" anywhere in
// the text (for example "HKEY_LOCAL_MACHINE\Software\X" gives HKEY_LOCAL_MACHINE and
// "Software\X"), then try the short prefixes. A path naming no hive keeps its full text and uses
// hKey when it is in range, else HKEY_CLASSES_ROOT.
quint32 cQueryReg::ParseKey(QString& sKey, quint32 hKey) {
    static const struct {
        const char* prefix;
        quint32 hive;
    } kShort[] = {{"HKCR\\", HKEY_CLASSES_ROOT}, {"HKCU\\", HKEY_CURRENT_USER}, {"HKLM\\", HKEY_LOCAL_MACHINE},
                  {"HKU\\", HKEY_USERS},         {"HKCC\\", HKEY_CURRENT_CONFIG}, {"HKDD\\", HKEY_DYN_DATA},
                  {"HKPD\\", HKEY_PERFORMANCE_DATA}};

    sKey = trimBlanks(sKey);
    // Only one trailing backslash is removed.
    if (sKey.endsWith(QLatin1Char('\\'))) sKey.chop(1);

    if (sKey.contains(QLatin1String("HKEY_"))) {
        const qsizetype slash = sKey.indexOf(QLatin1Char('\\'));
        const QString name = slash < 0 ? sKey : sKey.left(slash);
        sKey = slash < 0 ? QString() : sKey.mid(slash + 1);
        return hiveFromName(name);
    }
    for (const auto& s : kShort) {
        if (sKey.startsWith(QLatin1String(s.prefix))) {
            // Prefixes are compared case-sensitively, so "hkcu\X" is not recognised and stays the
            // whole path.
            sKey.remove(0, qsizetype(qstrlen(s.prefix)));
            return s.hive;
        }
    }
    return hKey >= HKEY_CLASSES_ROOT && hKey <= HKEY_DYN_DATA ? hKey : HKEY_CLASSES_ROOT;
}

QVariant cQueryReg::GetReg(const QString& sKey, const QString& sValue, quint32 hKey, bool bAsString) const {
    QString path = sKey;
    const quint32 hive = ParseKey(path, hKey);
    const std::optional<RegValue> v = store_.value(hive, path, sValue);
    if (!v) return QVariant();
    switch (v->type) {
        case REG_SZ:
        case REG_EXPAND_SZ: return v->text;
        // Multi-string values come back as one QString with NUL separators, the same form SetReg
        // splits.
        case REG_MULTI_SZ: return v->strings.join(QChar(0));
        case REG_DWORD: {
            // The stored 32-bit pattern is read as signed, so 0xFFFFFFFF gives -1, and with
            // bAsString it gives "0xFFFFFFFF (-1)".
            const qint32 n = qint32(v->dword);
            if (!bAsString) return n;
            const QString hex = QStringLiteral("%1").arg(v->dword, 8, 16, QLatin1Char('0')).toUpper();
            return QStringLiteral("0x%1 (%2)").arg(hex).arg(n);
        }
        case REG_BINARY: {
            if (!bAsString) return v->bytes;
            QString s;
            // Each byte becomes two uppercase hex digits and a space, trailing space included;
            // empty data give an empty string.
            for (char c : v->bytes) s += QStringLiteral("%1 ").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
            return s;
        }
        default: return QVariant();
    }
}

qint32 cQueryReg::SetReg(const QString& sKey, const QString& sName, const QVariant& vValue, quint32 hKey,
                         quint32 RegDataType, bool bCreateKey) {
    QString path = sKey;
    const quint32 hive = ParseKey(path, hKey);
    RegValue v;
    switch (RegDataType) {
        case REG_DWORD: {
            const std::optional<quint32> d = toDword(vValue);
            // Nothing reaches the store when the variant is not a number.
            if (!d) return winerr::InvalidParameter;
            v = RegValue::dwordValue(*d);
            break;
        }
        case REG_SZ:
        case REG_EXPAND_SZ: v = RegValue::sz(vValue.toString(), RegDataType); break;
        case REG_MULTI_SZ:
            // A QStringList is taken as it is; any other variant is split at NUL characters,
            // dropping empty strings.
            v = RegValue::multiSz(vValue.typeId() == QMetaType::QStringList
                                      ? vValue.toStringList()
                                      : vValue.toString().split(QChar(0), Qt::SkipEmptyParts));
            break;
        case REG_BINARY: v = RegValue::binary(vValue.toByteArray()); break;
        default: return winerr::InvalidParameter;
    }
    return store_.setValue(hive, path, sName, v, bCreateKey);
}

qint32 cQueryReg::DeleteValue(const QString& sKey, const QString& sValue, quint32 /*hKey*/) {
    QString path = sKey;
    const quint32 hive = ParseKey(path, HKEY_CURRENT_USER);
    // An empty value name deletes nothing and reports success.
    if (sValue.isEmpty()) return winerr::Success;
    return store_.deleteValue(hive, path, sValue);
}

qint32 cQueryReg::DeleteKey(const QString& sKey, const QString& sValue, quint32 hKey) {
    if (!sValue.isEmpty()) return DeleteValue(sKey, sValue, hKey);
    QString path = sKey;
    // As in DeleteValue, hKey plays no part here: a path naming no hive is taken under
    // HKEY_CURRENT_USER.
    const quint32 hive = ParseKey(path, HKEY_CURRENT_USER);
    return store_.deleteKey(hive, path);
}

bool cQueryReg::ExistKey(const QString& sKey, quint32 hKey) const {
    QString path = sKey;
    // Unlike the delete calls, ExistKey passes hKey on, so a path naming no hive is looked up
    // under it.
    const quint32 hive = ParseKey(path, hKey);
    return store_.keyExists(hive, path);
}

}  // namespace vx
