// Build step: writes the empty platform database that the launcher carries as its
// template, keyed with the installed Jet password.
//
//   vx-gen-template --settings share/launcher.ini --output VXDBMSLocal.vxx
//
// The file is the same for the same settings: the cipher's salt and page IVs come from a
// stream derived from the settings file instead of the system's generator. That gives nothing
// away: the template is embedded in the program, so every installation of a package already
// starts from the same bytes; a build only becomes repeatable.
#define OPENSSL_SUPPRESS_DEPRECATED  // RAND_set_rand_method is the one hook the cipher reaches
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace {

// SHA-256 in counter mode over a seed: repeatable bytes for the build, never used at run time.
struct RepeatableRandom {
    static inline QByteArray seed;
    static inline quint64 counter = 0;

    static int bytes(unsigned char* out, int num) {
        int done = 0;
        while (done < num) {
            QByteArray block = seed;
            block.append(reinterpret_cast<const char*>(&counter), sizeof counter);
            ++counter;
            const QByteArray h = QCryptographicHash::hash(block, QCryptographicHash::Sha256);
            const int n = std::min<int>(num - done, int(h.size()));
            std::copy_n(h.constData(), n, out + done);
            done += n;
        }
        return 1;
    }
    static int seedFn(const void*, int) { return 1; }
    static int addFn(const void*, int, double) { return 1; }
    static int status() { return 1; }

    static void install(const QByteArray& from) {
        seed = QCryptographicHash::hash(QByteArrayLiteral("vx-gen-template:") + from,
                                        QCryptographicHash::Sha256);
        static const RAND_METHOD method = {seedFn, bytes, nullptr, addFn, bytes, status};
        RAND_set_rand_method(&method);
    }
};

int usage() {
    std::fputs("usage: vx-gen-template --settings <launcher.ini> --output <file>\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString settingsFile, output;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--settings") && i + 1 < args.size())
            settingsFile = args[++i];
        else if (args[i] == QLatin1String("--output") && i + 1 < args.size())
            output = args[++i];
        else
            return usage();
    }
    if (settingsFile.isEmpty() || output.isEmpty()) return usage();
    if (!QFile::exists(settingsFile)) {
        std::fprintf(stderr, "vx-gen-template: %s not found\n", qPrintable(settingsFile));
        return 1;
    }

    // Built beside the output and renamed at the end, so a failed run never leaves a
    // file that the build would take as up to date.
    const QString partial = output + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QFile f(settingsFile);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "vx-gen-template: cannot read %s\n", qPrintable(settingsFile));
            return 1;
        }
        RepeatableRandom::install(f.readAll());
    }
    try {
        vx::Settings::instance().load(settingsFile);
        const QString password = vx::Settings::instance().value(vx::setting::JetPassword);
        vx::schema::createDatabaseFile(partial, password, vx::schema::platformSchema());
    } catch (const vx::Error& e) {
        QFile::remove(partial);
        std::fprintf(stderr, "vx-gen-template: error %d: %s\n", e.number(), qPrintable(e.text()));
        return 1;
    }
    if (QFile::exists(output) && !QFile::remove(output)) {
        std::fprintf(stderr, "vx-gen-template: cannot replace %s\n", qPrintable(output));
        return 1;
    }
    if (!QFile::rename(partial, output)) {
        std::fprintf(stderr, "vx-gen-template: cannot write %s\n", qPrintable(output));
        QFile::remove(partial);
        return 1;
    }
    return 0;
}
