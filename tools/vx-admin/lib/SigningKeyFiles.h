#pragma once
// Key files for the update engine's signature. The public key file holds the value of
// the stations' update/public_key setting; the secret key file stays with whoever
// publishes engines and is readable by its owner only.
#include <QString>
#include <optional>

#include "Signing.h"

namespace vxadmin {

// Generates a key pair and writes each half as hex text plus a line end. Neither file
// may exist yet (a key in use is never replaced by accident); the secret file is
// created owner-only from the start. On failure no new file is left behind.
bool writeSigningKeyFiles(const QString& publicOut, const QString& secretOut, QString* error = nullptr);

// Signs file with the secret key read from secretKeyFile, writing "<file>.sig".
// A release binds the signature to that engine version and compilation.
bool signFileWithKeyFile(const QString& file, const QString& secretKeyFile, QString* error = nullptr,
                         const std::optional<EngineRelease>& release = std::nullopt);

}  // namespace vxadmin
