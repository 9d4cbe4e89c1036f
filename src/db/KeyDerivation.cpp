/*
 * Derives keys with PBKDF2 over HMAC-SHA1. An Hmac object hashes the password's inner and outer
 * pads once, and each round starts from copies of those saved states. Every round after the first
 * hashes a 20-byte digest, so mac20 finishes it with a single compression call per hash instead of
 * going through update and final. pbkdf2HmacSha1 builds each output block from the salt plus a
 * big-endian block index, XORs all rounds together and cuts the last block short. rawKeyFor writes
 * the result as an x'…' hex literal, and temporaries holding key material are wiped.
 */
#include "db/KeyDerivation.h"

// The low-level SHA-1 calls are the fast path: no provider look-up per call.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vx::db {
namespace {

constexpr int kBlock = 64;  // SHA-1 input block
constexpr int kDigest = SHA_DIGEST_LENGTH;
using Digest = std::array<unsigned char, kDigest>;

// HMAC-SHA1 with the key's inner and outer pads hashed once, reused for every message.
class Hmac {
public:
    explicit Hmac(const QByteArray& key) {
        unsigned char k[kBlock] = {};
        // A key longer than one block is replaced by its SHA-1 digest. A shorter key is
        // zero-padded to 64 bytes.
        if (key.size() > kBlock) SHA1(reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size()), k);
        else std::memcpy(k, key.constData(), size_t(key.size()));
        unsigned char pad[kBlock];
        for (int i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x36;
        SHA1_Init(&inner_);
        SHA1_Update(&inner_, pad, kBlock);
        for (int i = 0; i < kBlock; ++i) pad[i] = k[i] ^ 0x5c;
        SHA1_Init(&outer_);
        SHA1_Update(&outer_, pad, kBlock);
        OPENSSL_cleanse(k, sizeof k);
        OPENSSL_cleanse(pad, sizeof pad);
    }
    ~Hmac() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;

    // The same for a 20-byte message (every round after the first), straight on the
    // compression function: the message and its padding fill exactly one block.
    void mac20(const unsigned char* data, unsigned char* out) const {
        unsigned char block[kBlock] = {};
        std::memcpy(block, data, kDigest);
        block[kDigest] = 0x80;
        // Bit length of pad block + message: (64 + 20) * 8 = 672.
        block[kBlock - 2] = 0x02;
        block[kBlock - 1] = 0xa0;
        // inner_ has already absorbed the 64-byte pad, so one transform of this padded block gives
        // the inner hash. store then writes it back into block as the outer message.
        SHA_CTX c = inner_;
        SHA1_Transform(&c, block);
        store(c, block);
        c = outer_;
        SHA1_Transform(&c, block);
        store(c, out);
        OPENSSL_cleanse(&c, sizeof c);
        OPENSSL_cleanse(block, sizeof block);
    }

    void mac(const unsigned char* data, size_t size, unsigned char* out) const {
        SHA_CTX c = inner_;
        SHA1_Update(&c, data, size);
        SHA1_Final(out, &c);
        c = outer_;
        SHA1_Update(&c, out, kDigest);
        SHA1_Final(out, &c);
        OPENSSL_cleanse(&c, sizeof c);
    }

private:
    // Writes the five state words big-endian. This matches what SHA1_Final would output once no
    // data is left to pad.
    static void store(const SHA_CTX& c, unsigned char* out) {
        const SHA_LONG h[] = {c.h0, c.h1, c.h2, c.h3, c.h4};
        for (int i = 0; i < 5; ++i) {
            out[4 * i] = (unsigned char)(h[i] >> 24);
            out[4 * i + 1] = (unsigned char)(h[i] >> 16);
            out[4 * i + 2] = (unsigned char)(h[i] >> 8);
            out[4 * i + 3] = (unsigned char)h[i];
        }
    }

    SHA_CTX inner_{};
    SHA_CTX outer_{};
};

}  // namespace

QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    // Zero or negative counts yield an empty array rather than a key.
    if (iterations < 1 || length < 1) return {};
    const Hmac hmac(password);
    QByteArray out(length, '\0');
    // Leaves room after the salt for the 4-byte block index, which is rewritten on each pass.
    // Block 1 gives bytes 00 00 00 01.
    QByteArray first = salt + QByteArray(4, '\0');
    for (int block = 1, done = 0; done < length; ++block) {
        first[salt.size()] = char((block >> 24) & 0xff);
        first[salt.size() + 1] = char((block >> 16) & 0xff);
        first[salt.size() + 2] = char((block >> 8) & 0xff);
        first[salt.size() + 3] = char(block & 0xff);
        Digest u{}, t{};
        hmac.mac(reinterpret_cast<const unsigned char*>(first.constData()), size_t(first.size()), u.data());
        t = u;
        for (int i = 1; i < iterations; ++i) {
            hmac.mac20(u.data(), u.data());
            for (int j = 0; j < kDigest; ++j) t[size_t(j)] ^= u[size_t(j)];
        }
        // With a length of 32, block 1 supplies 20 bytes and block 2 the remaining 12.
        const int n = std::min(kDigest, length - done);
        std::memcpy(out.data() + done, t.data(), size_t(n));
        done += n;
        OPENSSL_cleanse(u.data(), u.size());
        OPENSSL_cleanse(t.data(), t.size());
    }
    return out;
}

QByteArray rawKeyFor(const QByteArray& password, const QByteArray& salt) {
    QByteArray key = pbkdf2HmacSha1(password, salt, kKdfIterations, kKeyBytes);
    // Each key byte becomes two hex digits inside x'…'. The binary key is then wiped, so only this
    // text form survives.
    QByteArray raw = "x'" + key.toHex() + "'";
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return raw;
}

}  // namespace vx::db
