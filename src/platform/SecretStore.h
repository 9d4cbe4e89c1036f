#pragma once
// Remembered secrets live in the desktop's keyring (Secret Service), never in a file.
#include "platform/Services.h"

namespace vx {

// Keys are stored under the service name "Veltrano". Each call waits for the keyring
// while the event loop runs. Without a reachable keyring (or without a running
// QCoreApplication) writes fail and reads come back empty; there is no fallback to
// plain storage.
class KeyringSecretStore : public ISecretStore {
public:
    explicit KeyringSecretStore(int timeoutMs = 25000);

    bool write(const QString& key, const QString& secret) override;
    QString read(const QString& key) const override;
    bool remove(const QString& key) override;

    // False when the program was built without keyring support.
    static bool supported();

private:
    int timeoutMs_;
};

}  // namespace vx
