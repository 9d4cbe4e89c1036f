#pragma once
// Opening an encrypted database derives its key from the password and the salt at the
// head of the file with tens of thousands of PBKDF2 rounds. The library's own derivation
// pays a provider look-up on every round; computing the very same key here and handing
// it over raw opens a file in a fraction of the time, with the same key and rounds.
#include <QByteArray>

namespace vx::db {

// PBKDF2 with HMAC-SHA1 (RFC 8018): length bytes of key from password and salt.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int length);

// What the encrypted file format derives for a password: a 32-byte key from the
// 16-byte salt that opens the file, 64,000 rounds.
inline constexpr int kSaltBytes = 16;
inline constexpr int kKeyBytes = 32;
inline constexpr int kKdfIterations = 64000;

// The engine's raw-key form of that key: "x'<64 hex digits>'".
QByteArray rawKeyFor(const QByteArray& password, const QByteArray& salt);

}  // namespace vx::db
