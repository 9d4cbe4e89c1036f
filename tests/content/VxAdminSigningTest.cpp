// vx-admin's key generation and engine signing, run as the built tool, checked the way
// the stations check an engine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "SigningKeyFiles.h"
#include "TestFiles.h"
#include "content/SignatureCheck.h"

namespace {

// Runs the built `vx-admin` tool as a separate process and checks its exit codes, messages and
// output files. The signatures it writes are then checked with the same calls the stations use.
// `vxAdmin` starts the executable at `VX_ADMIN_EXE` and collects a `ToolRun`. Each test gets a new
// temporary folder from the fixture, holding a sample engine file and the paths for a public key
// and a secret key. The tests cover key generation, plain signing, and signing bound to a version
// and compilation. They also check that existing keys are never replaced, that wrong command lines
// are refused, and that help is printed.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// If the process does not finish within 30 seconds or crashes, `exitCode` stays -1 and the output
// stays empty, so every exit-code assertion on the run fails.
ToolRun vxAdmin(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VX_ADMIN_EXE), args);
    ToolRun r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

using vx::test::readFile;
using vx::test::writeFile;

mode_t modeOf(const QString& path) {
    struct stat st {};
    // Returns only the permission bits. If `stat` fails it returns 0777, so a missing file can
    // never pass an owner-only check.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0777;
}

class VxAdminSigning : public ::testing::Test {
protected:
    void SetUp() override {
        pub = dir.filePath("update.pub");
        sec = dir.filePath("update.key");
        engine = dir.filePath("Motor de actualizacion.exe");
        // 9 bytes repeated 500 times gives 4,500 bytes of engine content.
        ASSERT_TRUE(writeFile(engine, QByteArray("\x7f" "ELF motor", 9).repeated(500)));
    }

    QTemporaryDir dir;
    QString pub, sec, engine;
};

TEST_F(VxAdminSigning, KeygenThenSignGivesAnEngineTheStationsAccept) {
    const ToolRun keygen = vxAdmin({"keygen", "--public-out", pub, "--secret-out", sec});
    ASSERT_EQ(keygen.exitCode, 0) << keygen.err.toStdString();
    // Masking with 077 keeps the group and other bits. For example, mode 0600 gives 0, while 0644
    // gives 044 and fails.
    EXPECT_EQ(modeOf(sec) & 077, 0u) << "the secret key is readable by its owner only";
    // Trimmed because the key file may end with a newline; 64 hex characters are 32 bytes.
    const QString publicKey = QString::fromLatin1(readFile(pub)).trimmed();
    EXPECT_EQ(publicKey.size(), 64);
    EXPECT_EQ(readFile(sec).trimmed().size(), 128);

    const ToolRun sign = vxAdmin({"sign", "--key", sec, engine});
    ASSERT_EQ(sign.exitCode, 0) << sign.err.toStdString();
    const QByteArray signature = readFile(engine + ".sig");
    // A plain signature with no bound version is the raw 64 bytes.
    EXPECT_EQ(signature.size(), 64);
    EXPECT_TRUE(vx::verifyDetachedSignature(engine, signature, publicKey));

    // Another pair does not vouch for this engine.
    const QString pub2 = dir.filePath("otra.pub");
    // Writes the second pair directly through the library instead of the tool; this call passes no
    // error pointer.
    ASSERT_TRUE(vxadmin::writeSigningKeyFiles(pub2, dir.filePath("otra.key")));
    // The key is passed untrimmed; the verifier trims whitespace itself.
    EXPECT_FALSE(vx::verifyDetachedSignature(engine, signature, QString::fromLatin1(readFile(pub2))));
}

// A signature bound to the engine's version and compilation: what it binds is read back
// by the stations' check, and the binding is part of what is signed.
TEST_F(VxAdminSigning, SignBindsTheVersionAndCompilation) {
    ASSERT_EQ(vxAdmin({"keygen", "--public-out", pub, "--secret-out", sec}).exitCode, 0);
    const QString publicKey = QString::fromLatin1(readFile(pub)).trimmed();

    const ToolRun help = vxAdmin({"sign", "--help"});
    // The help text of `sign` must mention both options, in Spanish.
    EXPECT_TRUE(help.out.contains(QStringLiteral("versión")) && help.out.contains(QStringLiteral("compilación")))
        << help.out.toStdString();

    const ToolRun sign = vxAdmin({"sign", "--key", sec, "--version", "7", "--compilacion", "1203", engine});
    ASSERT_EQ(sign.exitCode, 0) << sign.err.toStdString();
    const QByteArray signature = readFile(engine + ".sig");
    // A bound signature carries extra text, so only its upper bound `vx::kMaxSignatureBytes` is
    // checked, not the exact 64 bytes.
    EXPECT_LE(signature.size(), vx::kMaxSignatureBytes);
    QFile f(engine);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    vx::EngineSignature bound;
    QString why;
    // Checks the open file through its descriptor and fills `bound` with what the signature binds,
    // or `why` with the reason for failure.
    EXPECT_TRUE(vx::verifyEngineSignature(f.handle(), signature, publicKey, &bound, &why)) << why.toStdString();
    EXPECT_TRUE(bound.bound);
    EXPECT_EQ(bound.version, 7);
    EXPECT_EQ(bound.compilation, 1203);

    // Claiming a newer release in the signature's line breaks the signature.
    QByteArray claimed = signature;
    // The bound signature holds a readable `compilation=` line. Changing it without re-signing
    // must fail, because that line is covered by the signature.
    claimed.replace("compilation=1203", "compilation=9999");
    EXPECT_FALSE(vx::verifyEngineSignature(f.handle(), claimed, publicKey, &bound, &why));
    EXPECT_FALSE(why.isEmpty());

    // Both numbers or neither.
    EXPECT_EQ(vxAdmin({"sign", "--key", sec, "--version", "7", engine}).exitCode, 2);
    EXPECT_EQ(vxAdmin({"sign", "--key", sec, "--version", "7", "--compilacion", "x", engine}).exitCode, 2);
}

TEST_F(VxAdminSigning, KeygenNeverReplacesAKey) {
    ASSERT_EQ(vxAdmin({"keygen", "--public-out", pub, "--secret-out", sec}).exitCode, 0);
    const QByteArray publicBefore = readFile(pub), secretBefore = readFile(sec);

    const ToolRun again = vxAdmin({"keygen", "--public-out", pub, "--secret-out", sec});
    // Exit code 1 marks a refused operation, not a usage error. The message must name the public
    // key file that already exists.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(pub)) << again.err.toStdString();
    EXPECT_EQ(readFile(pub), publicBefore);
    EXPECT_EQ(readFile(sec), secretBefore);

    // Only one of the two exists: nothing new is written either.
    const QString newSecret = dir.filePath("nueva.key");
    QString error;
    // The public key file exists but the secret key file does not. The call must fail without
    // creating the secret key file.
    EXPECT_FALSE(vxadmin::writeSigningKeyFiles(pub, newSecret, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(newSecret));
    // Passing the same path for both keys is refused before anything is written.
    EXPECT_FALSE(vxadmin::writeSigningKeyFiles(dir.filePath("misma"), dir.filePath("misma"), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("misma")));
}

TEST_F(VxAdminSigning, CommandLineMistakesAreRefused) {
    // A readable file whose content is not a key, used to tell a missing key file apart from an
    // unusable one.
    ASSERT_TRUE(writeFile(dir.filePath("no es clave"), "hola\n"));
    const struct {
        const char* why;
        QStringList args;
        int exitCode;
    } cases[] = {
        {"no command", {}, 2},
        {"unknown command", {"firmar"}, 2},
        {"keygen without the secret file", {"keygen", "--public-out", pub}, 2},
        {"sign without a file", {"sign", "--key", sec}, 2},
        {"sign without a key", {"sign", engine}, 2},
        {"sign with a missing key file", {"sign", "--key", dir.filePath("falta.key"), engine}, 1},
        {"sign with a file that is no key", {"sign", "--key", dir.filePath("no es clave"), engine}, 1},
    };
    // Each case must exit with its expected code, print an error, and create neither a signature
    // nor a secret key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ToolRun r = vxAdmin(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(engine + ".sig"));
        EXPECT_FALSE(QFile::exists(sec));
    }
}

TEST_F(VxAdminSigning, HelpListsEveryCommand) {
    const ToolRun help = vxAdmin({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"keygen", "sign"}) EXPECT_TRUE(help.out.contains(command)) << command;

    const ToolRun keygenHelp = vxAdmin({"keygen", "--help"});
    EXPECT_EQ(keygenHelp.exitCode, 0);
    EXPECT_TRUE(keygenHelp.out.contains("--public-out"));
    EXPECT_TRUE(keygenHelp.out.contains("--secret-out"));
    // Asking for help must not run key generation.
    EXPECT_FALSE(QFile::exists(pub));
}

}  // namespace
