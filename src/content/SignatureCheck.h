#pragma once
// Downloaded code runs only when its detached Ed25519 signature verifies against the
// installed public key. A signature may also bind the engine's version and compilation,
// so that an older engine, validly signed in its day, cannot pass for the one offered.
//
// Two forms of "<engine>.sig":
//   plain: 64 bytes, the Ed25519 signature of the file's content;
//   bound: the line "VXSIG2 version=<n> compilation=<m>\n", then 64 bytes, the Ed25519ph
//          (pre-hashed) signature of that line followed by the file's content.
#include <QByteArray>
#include <QString>

namespace vx {

// No .sig is longer: a longer body is no signature (and is not downloaded whole).
inline constexpr qint64 kMaxSignatureBytes = 512;

struct EngineSignature {
    bool bound = false;  // names the version and compilation below
    int version = 0;
    int compilation = 0;
};

// The first line of a bound signature.
QByteArray boundSignatureLine(int version, int compilation);

// Verifies the file open on fd (read from its start with pread; its offset is left
// alone) against signature (a .sig file's bytes) under publicKeyHex (32 bytes in hex).
// True when valid, *info then says what it binds; otherwise *why names, in Spanish, the
// check that failed. Nothing is thrown.
bool verifyEngineSignature(int fd, const QByteArray& signature, const QString& publicKeyHex,
                           EngineSignature* info, QString* why);

// The same for a file by its name (opened without following a link).
bool verifyDetachedSignature(const QString& file, const QByteArray& signature,
                             const QString& publicKeyHex);

}  // namespace vx
