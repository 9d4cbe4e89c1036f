#pragma once
// Signing of the update engine: the launcher starts a downloaded engine only when
// "<file>.sig" beside it verifies against the installed public key.
#include <QString>
#include <optional>

namespace vxadmin {

struct SigningKeyPair {
    QString publicKeyHex;  // 32 bytes: the value of the update/public_key setting
    QString secretKeyHex;  // 64 bytes: keep it off the stations, readable by its owner only
};

// A fresh Ed25519 key pair; both halves empty when the crypto library cannot start.
SigningKeyPair generateSigningKeyPair();

// What a signature binds: the engine's version and compilation, so that the stations
// refuse this engine once the directory offers a newer one.
struct EngineRelease {
    int version = 0;
    int compilation = 0;
};

// Writes "<file>.sig": without a release, the raw 64-byte detached signature of file's
// whole content; with one, the bound form (content/SignatureCheck.h).
bool signFile(const QString& file, const QString& secretKeyHex, QString* error = nullptr,
              const std::optional<EngineRelease>& release = std::nullopt);

}  // namespace vxadmin
