#include "Signing.h"

#include <sodium.h>

#include <QByteArray>
#include <QFile>

#include "content/SignatureCheck.h"
#include "platform/AtomicWrite.h"

namespace vxadmin {

namespace {

// sodium_bin2hex writes a terminating NUL, so the buffer holds 2n+1 characters and the NUL is
// chopped: 32 bytes give 64 hex characters.
QString toHex(const unsigned char* bytes, size_t n) {
    QByteArray hex(qsizetype(n * 2 + 1), '\0');
    sodium_bin2hex(hex.data(), size_t(hex.size()), bytes, n);
    hex.chop(1);
    return QString::fromLatin1(hex);
}

bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

SigningKeyPair generateSigningKeyPair() {
    // A failed library start yields the empty pair that callers test for.
    if (sodium_init() < 0) return {};
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    SigningKeyPair pair{toHex(pk, sizeof pk), toHex(sk, sizeof sk)};
    sodium_memzero(sk, sizeof sk);
    return pair;
}

bool signFile(const QString& file, const QString& secretKeyHex, QString* error,
              const std::optional<EngineRelease>& release) {
    if (sodium_init() < 0) return fail(error, QStringLiteral("No se pudo iniciar libsodium"));

    const QByteArray hex = secretKeyHex.trimmed().toLatin1();
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    size_t length = 0;
    const char* end = nullptr;
    // Separators are not accepted. The key is taken only when all input is consumed and it fills
    // exactly the 64-byte secret key, that is 128 hex characters, so trailing text or a 32-byte
    // public key is refused.
    const bool keyOk = sodium_hex2bin(sk, sizeof sk, hex.constData(), size_t(hex.size()), nullptr,
                                      &length, &end) == 0 &&
                       length == sizeof sk && end == hex.constData() + hex.size();
    if (!keyOk) {
        sodium_memzero(sk, sizeof sk);
        return fail(error, QStringLiteral("La clave privada no es válida"));
    }

    // Negative numbers are refused before the file is even opened.
    if (release && (release->version < 0 || release->compilation < 0)) {
        sodium_memzero(sk, sizeof sk);
        return fail(error, QStringLiteral("La versión y la compilación son números positivos"));
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        sodium_memzero(sk, sizeof sk);
        return fail(error, QStringLiteral("No se puede leer %1").arg(file));
    }
    const QByteArray content = in.readAll();
    in.close();

    unsigned char sig[crypto_sign_BYTES];
    QByteArray line;
    // The multi-part API signs the release line and then the content as one message. Its signature
    // differs from what the detached call gives for the same bytes, so the verifier must use the
    // matching form.
    if (release) {
        line = vx::boundSignatureLine(release->version, release->compilation);
        crypto_sign_state state;
        crypto_sign_init(&state);
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(line.constData()), size_t(line.size()));
        crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size()));
        crypto_sign_final_create(&state, sig, nullptr, sk);
    } else {
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(content.constData()),
                             size_t(content.size()), sk);
    }
    sodium_memzero(sk, sizeof sk);

    // The .sig holds the release line, which is empty without a release, followed by the 64
    // signature bytes.
    const vx::atomic::Result written = vx::atomic::writeFile(
        file + QStringLiteral(".sig"), line + QByteArray(reinterpret_cast<const char*>(sig), sizeof sig));
    if (!written.ok()) return fail(error, QStringLiteral("No se puede escribir %1.sig: %2").arg(file, written.reason));
    return true;
}

}  // namespace vxadmin
