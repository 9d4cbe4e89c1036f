#include "content/SignatureCheck.h"

#include <sodium.h>

#include <QFile>

namespace vx {

bool verifyDetachedSignature(const QString& file, const QByteArray& signature,
                             const QString& publicKeyHex) {
    try {
        if (sodium_init() < 0) return false;
        if (signature.size() != qsizetype(crypto_sign_BYTES)) return false;

        const QByteArray hex = publicKeyHex.trimmed().toLatin1();
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        size_t length = 0;
        const char* end = nullptr;
        if (sodium_hex2bin(publicKey, sizeof publicKey, hex.constData(), size_t(hex.size()),
                           nullptr, &length, &end) != 0 ||
            length != sizeof publicKey || end != hex.constData() + hex.size())
            return false;

        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray content = f.readAll();
        if (f.error() != QFileDevice::NoError) return false;

        return crypto_sign_verify_detached(
                   reinterpret_cast<const unsigned char*>(signature.constData()),
                   reinterpret_cast<const unsigned char*>(content.constData()),
                   size_t(content.size()), publicKey) == 0;
    } catch (...) {
        return false;
    }
}

}  // namespace vx
