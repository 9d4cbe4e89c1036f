#pragma once
// Signing of the update engine: the launcher starts a downloaded engine only when
// "<file>.sig" beside it verifies against the installed public key.
#include <QString>

namespace vxadmin {

struct SigningKeyPair {
    QString publicKeyHex;  // 32 bytes: the value of the update/public_key setting
    QString secretKeyHex;  // 64 bytes: keep it off the stations, readable by its owner only
};

// A fresh Ed25519 key pair; both halves empty when the crypto library cannot start.
SigningKeyPair generateSigningKeyPair();

// Writes the raw 64-byte detached signature of file's whole content to "<file>.sig".
bool signFile(const QString& file, const QString& secretKeyHex, QString* error = nullptr);

}  // namespace vxadmin
