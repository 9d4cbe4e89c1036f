/*
 * Checks an update engine against its detached Ed25519 signature through an already open
 * descriptor, so the bytes checked are the bytes that descriptor will later run.
 * verifyEngineSignature first validates the library, the installed key and that the descriptor is
 * a regular file. It then splits an optional bound header line off the signature and verifies in
 * one of two ways: a bound signature streams the file through a pre-hashed state, while a plain
 * one reads the whole file into memory. verifyDetachedSignature opens a file by name and
 * delegates, discarding the details.
 */
#include "content/SignatureCheck.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cerrno>

namespace vx {

namespace {

// boundSignatureLine writes this prefix and the parse regex below repeats it literally, so the two
// must stay in step.
constexpr char kBoundTag[] = "VXSIG2 ";
constexpr qsizetype kReadBlock = 1 << 16;

bool refuse(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

// Accepts only hex that decodes to exactly 32 bytes and uses up the whole trimmed text, so 63
// digits or trailing characters fail the length or end check.
bool publicKeyOf(const QString& hexText, unsigned char (&key)[crypto_sign_PUBLICKEYBYTES]) {
    const QByteArray hex = hexText.trimmed().toLatin1();
    size_t length = 0;
    const char* end = nullptr;
    return sodium_hex2bin(key, sizeof key, hex.constData(), size_t(hex.size()), nullptr, &length, &end) == 0 &&
           length == sizeof key && end == hex.constData() + hex.size();
}

// Feeds the file's whole content to take(block, size), from offset 0.
template <class Take>
bool readAll(int fd, Take&& take) {
    QByteArray buffer(kReadBlock, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        // The offset is passed explicitly, so the descriptor's own position never moves; a read
        // interrupted by a signal retries at the same offset.
        const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        take(reinterpret_cast<const unsigned char*>(buffer.constData()), size_t(n));
        offset += n;
    }
}

}  // namespace

QByteArray boundSignatureLine(int version, int compilation) {
    return QByteArray(kBoundTag) + "version=" + QByteArray::number(version) + " compilation=" +
           QByteArray::number(compilation) + "\n";
}

bool verifyEngineSignature(int fd, const QByteArray& signature, const QString& publicKeyHex,
                           EngineSignature* info, QString* why) {
    try {
        if (sodium_init() < 0) return refuse(why, QStringLiteral("no se pudo iniciar la biblioteca de firmas"));
        if (publicKeyHex.trimmed().isEmpty())
            return refuse(why, QStringLiteral("no hay clave pública instalada (ajuste update/public_key)"));
        unsigned char key[crypto_sign_PUBLICKEYBYTES];
        if (!publicKeyOf(publicKeyHex, key))
            return refuse(why, QStringLiteral("la clave pública instalada (ajuste update/public_key) no es válida"));
        struct stat st {};
        // A directory, pipe or device is refused before any byte is read.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return refuse(why, QStringLiteral("el Motor no es un archivo que se pueda leer"));

        EngineSignature found;
        QByteArray raw = signature;
        QByteArray line;
        if (signature.startsWith(kBoundTag)) {
            const qsizetype newline = signature.indexOf('\n');
            // At most 9 digits keeps toInt within int, since 999999999 is below 2^31.
            static const QRegularExpression shape(QStringLiteral("^VXSIG2 version=(\\d{1,9}) compilation=(\\d{1,9})$"));
            const auto m = newline < 0 ? QRegularExpressionMatch()
                                       : shape.match(QString::fromLatin1(signature.left(newline)));
            if (!m.hasMatch()) return refuse(why, QStringLiteral("la firma no tiene la forma esperada"));
            found = {true, m.captured(1).toInt(), m.captured(2).toInt()};
            // The newline stays in line because the signed message is this line followed by the
            // content; for "VXSIG2 version=3 compilation=12\n" plus 64 bytes, raw is left with
            // exactly those 64 bytes.
            line = signature.left(newline + 1);
            raw = signature.mid(newline + 1);
        }
        if (raw.size() != qsizetype(crypto_sign_BYTES))
            return refuse(why, QStringLiteral("la firma no tiene la forma esperada (%1 bytes)").arg(signature.size()));
        const auto* sig = reinterpret_cast<const unsigned char*>(raw.constData());

        bool valid = false;
        // Ed25519ph hashes as it goes, so memory stays constant; plain Ed25519 needs the whole
        // message, so the other branch holds the file in memory.
        if (found.bound) {
            crypto_sign_state state;
            crypto_sign_init(&state);
            crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(line.constData()), size_t(line.size()));
            if (!readAll(fd, [&](const unsigned char* b, size_t n) { crypto_sign_update(&state, b, n); }))
                return refuse(why, QStringLiteral("no se pudo leer el Motor"));
            valid = crypto_sign_final_verify(&state, sig, key) == 0;
        } else {
            QByteArray content;
            if (!readAll(fd, [&](const unsigned char* b, size_t n) {
                    content.append(reinterpret_cast<const char*>(b), qsizetype(n));
                }))
                return refuse(why, QStringLiteral("no se pudo leer el Motor"));
            valid = crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(content.constData()),
                                                size_t(content.size()), key) == 0;
        }
        if (!valid)
            return refuse(why, QStringLiteral("la firma no corresponde al Motor (firmado con otra clave o "
                                              "modificado después de firmarse)"));
        // info is written only after a valid signature.
        if (info) *info = found;
        return true;
    } catch (...) {
        // Any exception, such as a failed allocation while holding a large plain engine, becomes a
        // refusal.
        return refuse(why, QStringLiteral("no se pudo comprobar la firma"));
    }
}

bool verifyDetachedSignature(const QString& file, const QByteArray& signature, const QString& publicKeyHex) {
    // O_NOFOLLOW refuses a final symbolic link; O_NONBLOCK keeps the open from waiting on a pipe,
    // which fstat then rejects as not a regular file.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool ok = verifyEngineSignature(fd, signature, publicKeyHex, nullptr, nullptr);
    ::close(fd);
    return ok;
}

}  // namespace vx
