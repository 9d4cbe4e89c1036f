#pragma once
// Downloaded code runs only when its detached Ed25519 signature verifies against the
// installed public key.
#include <QByteArray>
#include <QString>

namespace vx {

// True only when signature (64 raw bytes) is a valid signature of the whole content of
// file under publicKeyHex (32 bytes in hex). A missing file, a malformed key or
// signature, or a mismatch give false; nothing is thrown.
bool verifyDetachedSignature(const QString& file, const QByteArray& signature,
                             const QString& publicKeyHex);

}  // namespace vx
