// The key computed for an encrypted file must be the library's own, bit for bit.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "db/KeyDerivation.h"

using namespace vx::db;

namespace {

// The fourth case asks for 25 bytes, more than one 20-byte SHA-1 output, so a second output block
// is needed. The fifth has zero bytes inside the password and salt, built with explicit lengths,
// which must be hashed as data.
TEST(KeyDerivation, PublishedPbkdf2HmacSha1Vectors) {
    // RFC 6070.
    const struct {
        QByteArray password, salt;
        int iterations, length;
        QByteArray hex;
    } cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password.toStdString() + " / " + std::to_string(c.iterations));
        // toHex() gives lowercase digits, matching the expected strings.
        EXPECT_EQ(pbkdf2HmacSha1(c.password, c.salt, c.iterations, c.length).toHex(), c.hex);
    }
}

// The expected key comes straight from OpenSSL with the same kKdfIterations and kKeyBytes.
// rawKeyFor must return it as the literal x'…' with lowercase hex.
TEST(KeyDerivation, RawKeyMatchesTheLibraryDerivation) {
    // A password longer than a hash block is hashed first; a 16-byte binary salt.
    const QByteArray salt = QByteArray::fromHex("00ff10203040506070808090a0b0c0d0");
    // The three passwords are short ASCII, 100 bytes (longer than the 64-byte HMAC block, so HMAC
    // hashes it first) and one with a non-ASCII letter.
    for (const QByteArray& password : {QByteArray("qzk4830mwB"), QByteArray(100, 'x'), QByteArray("contraseña")}) {
        unsigned char expected[kKeyBytes];
        ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                                         reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                         kKdfIterations, kKeyBytes, expected),
                  1);
        const QByteArray hex = QByteArray(reinterpret_cast<const char*>(expected), kKeyBytes).toHex();
        EXPECT_EQ(rawKeyFor(password, salt), "x'" + hex + "'");
    }
}

}  // namespace
