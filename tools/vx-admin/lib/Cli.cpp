#include "Cli.h"

namespace vxadmin::cli {

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

bool parse(QCommandLineParser& parser, const QString& name, const QStringList& args, int positionals, int* exitCode) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"}, "Muestra esta ayuda.");
    parser.addOption(help);
    if (!parser.parse(QStringList{"vx-admin " + name} + args)) {
        err() << name << ": " << parser.errorText() << "\n" << parser.helpText();
        *exitCode = kUsage;
        return false;
    }
    if (parser.isSet(help)) {
        out() << parser.helpText();
        *exitCode = kOk;
        return false;
    }
    if (parser.positionalArguments().size() != positionals) {
        err() << name << ": número de argumentos incorrecto\n" << parser.helpText();
        *exitCode = kUsage;
        return false;
    }
    return true;
}

bool requireOptions(const QCommandLineParser& parser, const QString& name,
                    std::initializer_list<const QCommandLineOption*> options, int* exitCode) {
    for (const QCommandLineOption* o : options) {
        if (parser.value(*o).isEmpty()) {
            err() << name << ": falta --" << o->names().constLast() << "\n" << parser.helpText();
            *exitCode = kUsage;
            return false;
        }
    }
    return true;
}

int finish(bool ok, const QString& name, const QString& error) {
    if (ok) return kOk;
    err() << name << ": " << error << "\n";
    return kFailed;
}

}  // namespace vxadmin::cli
