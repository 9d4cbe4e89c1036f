/*
 * Turns a fresh key pair into two hex key files, and signs files with a key read from disk.
 * writeSigningKeyFiles checks both names before generating anything. It writes the secret key
 * first and removes it again if the public one cannot be written. signFileWithKeyFile leaves every
 * key check to signFile.
 */
#include "SigningKeyFiles.h"

#include <QFile>

#include "Signing.h"
#include "platform/AtomicWrite.h"

namespace vxadmin {
namespace {

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

bool writeNew(const QString& path, const QString& text, QFile::Permissions permissions, QString* error) {
    // Created with its permissions from the start, and never over an existing key.
    const QByteArray bytes = text.toLatin1() + '\n';
    const vx::atomic::Result written = vx::atomic::writeFile(path, bytes, vx::atomic::modeOf(permissions), false);
    if (!written.ok()) return fail(error, QStringLiteral("No se puede escribir %1: %2").arg(path, written.reason));
    return true;
}

}  // namespace

bool writeSigningKeyFiles(const QString& publicOut, const QString& secretOut, QString* error) {
    if (publicOut.isEmpty() || secretOut.isEmpty())
        return fail(error, QStringLiteral("Faltan los archivos de las claves"));
    // Compares the names as given, so the same name passed twice is caught before any key exists.
    if (QFile(publicOut).fileName() == QFile(secretOut).fileName())
        return fail(error, QStringLiteral("La clave pública y la privada deben ir en archivos distintos"));
    // Both files are checked before generation, so no key is made when either one is already
    // there.
    for (const QString& path : {publicOut, secretOut})
        if (QFile::exists(path))
            return fail(error, QStringLiteral("%1 ya existe; no se reemplaza una clave").arg(path));

    const SigningKeyPair pair = generateSigningKeyPair();
    if (pair.secretKeyHex.isEmpty()) return fail(error, QStringLiteral("No se pudo iniciar libsodium"));

    if (!writeNew(secretOut, pair.secretKeyHex, QFile::ReadOwner | QFile::WriteOwner, error)) return false;
    // The public half is readable by everyone. If it cannot be written, the secret file is removed
    // so that no lone secret key remains.
    if (!writeNew(publicOut, pair.publicKeyHex,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther, error)) {
        QFile::remove(secretOut);
        return false;
    }
    return true;
}

bool signFileWithKeyFile(const QString& file, const QString& secretKeyFile, QString* error,
                         const std::optional<EngineRelease>& release) {
    QFile key(secretKeyFile);
    if (!key.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("No se puede leer la clave privada %1").arg(secretKeyFile));
    // A key file is one line of hex; reading a little more shows a wrong file as a bad key.
    const QString hex = QString::fromLatin1(key.read(1024)).trimmed();
    // signFile trims the text and refuses anything that is not exactly one secret key in hex.
    return signFile(file, hex, error, release);
}

}  // namespace vxadmin
