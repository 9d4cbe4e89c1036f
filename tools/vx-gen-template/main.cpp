// Build step: writes the empty platform database that the launcher carries as its
// template, keyed with the installed Jet password.
//
//   vx-gen-template --settings share/launcher.ini --output VXDBMSLocal.vxx
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace {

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
