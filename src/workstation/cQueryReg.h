#pragma once
// Registry access for the Office and desktop settings. Each call opens what it needs
// in the registry store and leaves nothing open; failures never escape: reads give
// Empty, writes give a Windows result code.
#include <QString>
#include <QVariant>

#include "workstation/RegistryStore.h"

namespace vx {

class cQueryReg {
public:
    cQueryReg();                                // the user's registry store
    explicit cQueryReg(const QString& storeFile);

    const QString& UserName() const { return userName_; }

    // Resolves the hive of a key path and rewrites sKey to the part below it.
    static quint32 ParseKey(QString& sKey, quint32 hKey);

    // Empty (an invalid QVariant) when the key or value is absent. REG_SZ and REG_EXPAND_SZ
    // give the text, REG_MULTI_SZ the strings joined by zero characters, REG_DWORD a qint32
    // (bAsString: "0x00002AF9 (11001)"), REG_BINARY a QByteArray (bAsString: "0A FF ").
    QVariant GetReg(const QString& sKey, const QString& sValue, quint32 hKey = HKEY_CURRENT_USER,
                    bool bAsString = false) const;

    // 0 on success; 2 when the key is missing and bCreateKey is false; 87 when vValue does
    // not convert to RegDataType (nothing is written then).
    qint32 SetReg(const QString& sKey, const QString& sName, const QVariant& vValue, quint32 hKey,
                  quint32 RegDataType, bool bCreateKey);

    // The hive comes from sKey alone (HKEY_CURRENT_USER when it names none); hKey is not consulted.
    qint32 DeleteValue(const QString& sKey, const QString& sValue, quint32 hKey = HKEY_CURRENT_USER);
    // Empty sValue: the key with everything below it. Otherwise like DeleteValue.
    qint32 DeleteKey(const QString& sKey, const QString& sValue = QString(), quint32 hKey = HKEY_CURRENT_USER);

    bool ExistKey(const QString& sKey, quint32 hKey = HKEY_CURRENT_USER) const;

private:
    RegistryStore store_;
    QString userName_;
};

}  // namespace vx
