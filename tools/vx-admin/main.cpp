// vx-admin: installation and provisioning commands of the launcher.
// Each command is one function taking its own arguments; the table below lists them.
// A new command: write its function, add one row.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "SigningKeyFiles.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

struct Command {
    const char* name;
    const char* synopsis;  // arguments after the command name
    const char* summary;
    int (*run)(const QString& name, const QStringList& args);
};

// Qt's help names the program only; the usage line should name the command too.
QString helpText(const QCommandLineParser& parser, const QString& name) {
    QString text = parser.helpText();
    const qsizetype end = text.indexOf('\n');
    const QString program = QCoreApplication::arguments().constFirst();
    const qsizetype at = text.left(end).indexOf(program);
    if (at >= 0) text.replace(at, program.size(), "vx-admin " + name);
    return text;
}

// Parses a command's arguments; false (after telling why) when they do not fit.
// "--help" prints the command's usage and makes the command return kOk.
bool parse(QCommandLineParser& parser, const QString& name, const QStringList& args, int positionals,
           int* exitCode) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"}, "Muestra esta ayuda.");
    parser.addOption(help);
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

// Every option of a command is required; false (after telling which) when one is missing.
bool requireOptions(const QCommandLineParser& parser, const QString& name,
                    std::initializer_list<const QCommandLineOption*> options, int* exitCode) {
    for (const QCommandLineOption* o : options) {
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

int keygen(const QString& name, const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Genera el par de claves Ed25519 que firma el Motor de actualización. La clave pública es el "
        "valor del ajuste update/public_key de las estaciones; la privada se guarda legible solo por su "
        "dueño.");
    const QCommandLineOption publicOut("public-out", "Archivo de la clave pública (hex).", "archivo");
    const QCommandLineOption secretOut("secret-out", "Archivo de la clave privada (hex).", "archivo");
    parser.addOptions({publicOut, secretOut});
    int code = kOk;
    if (!parse(parser, name, args, 0, &code) || !requireOptions(parser, name, {&publicOut, &secretOut}, &code))
        return code;
    QString error;
    const bool ok = vxadmin::writeSigningKeyFiles(parser.value(publicOut), parser.value(secretOut), &error);
    if (ok) out() << "Clave pública: " << parser.value(publicOut) << "\nClave privada: " << parser.value(secretOut) << "\n";
    return finish(ok, name, error);
}

int sign(const QString& name, const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Firma un archivo y escribe la firma separada en \"<archivo>.sig\".");
    const QCommandLineOption key("key", "Archivo de la clave privada escrito por keygen.", "archivo");
    parser.addOption(key);
    parser.addPositionalArgument("archivo", "El archivo que se firma.");
    int code = kOk;
    if (!parse(parser, name, args, 1, &code) || !requireOptions(parser, name, {&key}, &code)) return code;
    const QString file = parser.positionalArguments().constFirst();
    QString error;
    const bool ok = vxadmin::signFileWithKeyFile(file, parser.value(key), &error);
    if (ok) out() << file << ".sig\n";
    return finish(ok, name, error);
}

const Command kCommands[] = {
    {"keygen", "--public-out ARCHIVO --secret-out ARCHIVO", "genera el par de claves de firma", keygen},
    {"sign", "--key CLAVE_PRIVADA ARCHIVO", "firma un archivo (escribe ARCHIVO.sig)", sign},
};

void usage(QTextStream& s) {
    s << "uso: vx-admin <orden> [argumentos]\n"
         "     vx-admin <orden> --help\n\nÓrdenes:\n";
    for (const Command& c : kCommands)
        s << "  " << QString::fromLatin1(c.name).leftJustified(8) << " " << c.synopsis << "\n"
          << "  " << QString(8, ' ') << " " << c.summary << "\n";
}

int dispatch(const QStringList& args) {
    if (args.isEmpty()) {
        usage(err());
        return kUsage;
    }
    const QString name = args.constFirst();
    if (name == "--help" || name == "-h" || name == "help") {
        usage(out());
        return kOk;
    }
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name)) return c.run(name, args.mid(1));
    err() << "vx-admin: orden desconocida: " << name << "\n";
    usage(err());
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int code = dispatch(app.arguments().mid(1));
    out().flush();
    err().flush();
    return code;
}
