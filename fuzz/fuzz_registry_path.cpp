// Key paths reach the registry store from settings and from the Office preparation.
// Whatever the path, a value that was written must read back, its key must exist,
// and a deleted key must be gone. Each input starts from an empty store.
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "FuzzInput.h"
#include "workstation/cQueryReg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (!dir.isValid()) abort();
    const QString file = dir.filePath(QStringLiteral("registry.json"));
    QFile::remove(file);

    const QList<QString> f = vx::fuzz::textFields(data, size, 3);
    const QString& key = f[0];
    const QString& name = f[1];
    const QString& text = f[2];

    QString below = key;
    const quint32 hive = vx::cQueryReg::ParseKey(below, vx::HKEY_CURRENT_USER);
    if (hive < vx::HKEY_CLASSES_ROOT || hive > vx::HKEY_DYN_DATA) abort();

    vx::cQueryReg reg(file);
    if (reg.SetReg(key, name, text, vx::HKEY_CURRENT_USER, vx::REG_SZ, true) != vx::winerr::Success)
        return 0;
    if (!reg.ExistKey(key)) abort();
    const QVariant back = reg.GetReg(key, name);
    if (back.typeId() != QMetaType::QString || back.toString() != text) abort();

    // The store keeps one value per name: a number written over the text replaces it.
    if (reg.SetReg(key, name, QVariant(qint32(size)), vx::HKEY_CURRENT_USER, vx::REG_DWORD, false) !=
            vx::winerr::Success ||
        reg.GetReg(key, name) != QVariant(qint32(size)))
        abort();

    const qint32 deleted = reg.DeleteKey(key);
    if (below.isEmpty()) {
        if (deleted == vx::winerr::Success || !reg.ExistKey(key)) abort();  // a hive stays
    } else if (deleted != vx::winerr::Success || reg.ExistKey(key)) {
        abort();
    }
    return 0;
}
