/*
 * Holds the steps every vx-admin command runs before and after its work: parse adds --help and
 * checks the arguments, requireOptions checks that required options have values, and finish turns
 * a result into an exit status. Messages go through two streams that last for the whole process.
 * Each failed check stores the status in *exitCode and returns false, so the caller can return
 * that status at once.
 */
#include "Cli.h"

#include <QCoreApplication>

namespace vxadmin::cli {
namespace {

// Qt's help names the program only; the usage line should name the command too.
QString helpText(const QCommandLineParser& parser, const QString& name) {
    QString text = parser.helpText();
    const qsizetype end = text.indexOf('\n');
    const QString program = QCoreApplication::arguments().constFirst();
    // Only the usage line is searched. With no newline, end is -1 and left() returns the whole
    // text. Only the first match is replaced.
    const qsizetype at = text.left(end).indexOf(program);
    if (at >= 0) text.replace(at, program.size(), "vx-admin " + name);
    return text;
}

}  // namespace

namespace {
// Qt's help names the program only; the usage line should name the command too.
QString helpText(const QCommandLineParser& parser, const QString& name) {
    QString text = parser.helpText();
    const qsizetype end = text.indexOf('\n');
    const QStringList arguments = QCoreApplication::arguments();
    // With no arguments there is no program name to look for, so the help text is returned
    // unchanged.
    if (arguments.isEmpty()) return text;
    const QString program = arguments.constFirst();
    const qsizetype at = text.left(end).indexOf(program);
    if (at >= 0) text.replace(at, program.size(), "vx-admin " + name);
    return text;
}
}  // namespace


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
    // Qt takes the first element as the program name, so "vx-admin <name>" is put in front of the
    // command's own arguments.
    if (!parser.parse(QStringList{"vx-admin " + name} + args)) {
        err() << name << ": " << parser.errorText() << "\n" << helpText(parser, name);
        *exitCode = kUsage;
        return false;
    }
    if (parser.isSet(help)) {
        out() << helpText(parser, name);
        *exitCode = kOk;
        return false;
    }
    if (parser.positionalArguments().size() != positionals) {
        err() << name << ": número de argumentos incorrecto\n" << helpText(parser, name);
        *exitCode = kUsage;
        return false;
    }
    return true;
}

bool requireOptions(const QCommandLineParser& parser, const QString& name,
                    std::initializer_list<const QCommandLineOption*> options, int* exitCode) {
    for (const QCommandLineOption* o : options) {
        // An option given with an empty value counts as missing, just like one that was never
        // given.
        if (parser.value(*o).isEmpty()) {
            err() << name << ": falta --" << o->names().constLast() << "\n" << helpText(parser, name);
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
