// The update engine's detached signature: made by vx-admin, checked by the launcher.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Signing.h"
#include "content/SignatureCheck.h"

namespace {

// Checks that a file signed by `vxadmin::signFile` passes `vx::verifyDetachedSignature`, and that
// changed, wrong or malformed inputs fail it. Each test starts from the fixture's `SetUp`, which
// writes a sample engine file, makes a fresh key pair, signs the file and keeps the bytes of the
// `.sig` file written beside it. The signature is checked against the public key in hex form. The
// last test covers the signing side, which must refuse a bad key or a missing file and leave no
// `.sig` behind.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Signature : public ::testing::Test {
protected:
    void SetUp() override {
        engine = dir.filePath("Motor de actualizacion.exe");
        QFile f(engine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The explicit length of 18 keeps the bytes after the embedded NUL, which a plain C-string
        // constructor would drop; repeating it 1000 times gives 18,000 bytes of content.
        f.write(QByteArray("\x7f" "ELF motor\0binario", 18).repeated(1000));
        f.close();
        keys = vxadmin::generateSigningKeyPair();
        // Hex strings, so 64 characters are 32 bytes of public key and 128 characters are 64 bytes
        // of secret key.
        ASSERT_EQ(keys.publicKeyHex.size(), 64);
        ASSERT_EQ(keys.secretKeyHex.size(), 128);
        QString error;
        ASSERT_TRUE(vxadmin::signFile(engine, keys.secretKeyHex, &error)) << error.toStdString();
        // `readAll` returns an empty array if signing left no `.sig`, so the size check in each
        // test catches that too.
        signature = readAll(engine + ".sig");
    }

    QTemporaryDir dir;
    QString engine;
    vxadmin::SigningKeyPair keys;
    QByteArray signature;
};

TEST_F(Signature, SignedFileVerifies) {
    EXPECT_EQ(signature.size(), 64);
    EXPECT_TRUE(vx::verifyDetachedSignature(engine, signature, keys.publicKeyHex));
    // The verifier trims whitespace around the key and accepts upper-case hex.
    EXPECT_TRUE(vx::verifyDetachedSignature(engine, signature, " " + keys.publicKeyHex.toUpper() + "\n"));
}

// Overwriting one byte at offset 500 inside the 18,000-byte file is enough to invalidate the
// signature.
TEST_F(Signature, TamperedFileFails) {
    QFile f(engine);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(500);
    f.write("X");
    f.close();
    EXPECT_FALSE(vx::verifyDetachedSignature(engine, signature, keys.publicKeyHex));
}

TEST_F(Signature, WrongOrMalformedInputsFail) {
    const QString otherKey = vxadmin::generateSigningKeyPair().publicKeyHex;
    QByteArray flipped = signature;
    // Flips the lowest bit of byte 10, so the signature keeps its valid length of 64 bytes and
    // only its content is wrong.
    flipped[10] = char(flipped[10] ^ 1);
    const struct {
        const char* why;
        QString file;
        QByteArray signature;
        QString key;
    } cases[] = {
        {"other key", engine, signature, otherKey},
        {"altered signature", engine, flipped, keys.publicKeyHex},
        {"short signature", engine, signature.left(63), keys.publicKeyHex},
        {"long signature", engine, signature + '\0', keys.publicKeyHex},
        {"empty key", engine, signature, ""},
        {"short key", engine, signature, keys.publicKeyHex.left(62)},
        {"long key", engine, signature, keys.publicKeyHex + "00"},
        {"not hex", engine, signature, QString(64, 'z')},
        {"missing file", dir.filePath("no existe.exe"), signature, keys.publicKeyHex},
    };
    // `SCOPED_TRACE` labels any failure with the case's `why`, because every case runs through the
    // same assertion.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(vx::verifyDetachedSignature(c.file, c.signature, c.key));
    }
}

TEST_F(Signature, SigningRefusesABadKeyOrFile) {
    QString error;
    EXPECT_FALSE(vxadmin::signFile(engine, keys.publicKeyHex, &error));  // 32 bytes, not a secret key
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(vxadmin::signFile(dir.filePath("no existe.exe"), keys.secretKeyHex, &error));
    // A failed signing must not leave a `.sig` file.
    EXPECT_FALSE(QFile::exists(dir.filePath("no existe.exe.sig")));
}

}  // namespace
