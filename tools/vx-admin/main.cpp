// vx-admin: installation and provisioning commands of the launcher.
// Each command is one function taking its own arguments; the table below lists them.
// A new command: write its function, add one row.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <optional>

#include "Cli.h"
#include "Commands.h"
#include "SigningKeyFiles.h"

namespace {

using namespace vxadmin::cli;

// One row of the command table; run receives the command name, for its messages, and only the
// arguments after that name, and its result becomes the process exit code.
struct Command {
    const char* name;
    const char* synopsis;  // arguments after the command name
    const char* summary;
    int (*run)(const QString& name, const QStringList& args);
};

// Both key paths are required, and no positional argument is accepted; writeSigningKeyFiles does
// the work, and the two paths are printed only when it succeeds.
int keygen(const QString& name, const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Genera el par de claves Ed25519 que firma el Motor de actualización. La clave pública es el "
        "valor del ajuste update/public_key de las estaciones; la privada se guarda legible solo por su "
        "dueño.");
    const QCommandLineOption publicOut("public-out", "Archivo de la clave pública (hex).", "archivo");
    const QCommandLineOption secretOut("secret-out", "Archivo de la clave privada (hex).", "archivo");
    parser.addOptions({publicOut, secretOut});
    // code starts as success; when parse or requireOptions returns false, it is returned as those
    // functions left it, so they decide between a usage error and a plain exit.
    int code = kOk;
    if (!parse(parser, name, args, 0, &code) || !requireOptions(parser, name, {&publicOut, &secretOut}, &code))
        return code;
    QString error;
    const bool ok = vxadmin::writeSigningKeyFiles(parser.value(publicOut), parser.value(secretOut), &error);
    if (ok) out() << "Clave pública: " << parser.value(publicOut) << "\nClave privada: " << parser.value(secretOut) << "\n";
    // finish maps the outcome and error text to the exit code.
    return finish(ok, name, error);
}

// Writes a detached signature for one file; without --version and --compilacion the signature is
// not tied to any engine release.
int sign(const QString& name, const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Firma un archivo y escribe la firma separada en \"<archivo>.sig\". Con --version y --compilacion la "
        "firma queda ligada a esa versión y compilación del Motor de actualización: las estaciones rechazan un "
        "Motor firmado para una versión o compilación anterior a la que ofrece el directorio.");
    const QCommandLineOption key("key", "Archivo de la clave privada escrito por keygen.", "archivo");
    const QCommandLineOption version({"version", "versión"}, "Versión del Motor que liga la firma (número).", "versión");
    const QCommandLineOption compilation({"compilacion", "compilación"},
                                         "Compilación del Motor que liga la firma (número); va con --version.",
                                         "compilación");
    parser.addOptions({key, version, compilation});
    parser.addPositionalArgument("archivo", "El archivo que se firma.");
    int code = kOk;
    if (!parse(parser, name, args, 1, &code) || !requireOptions(parser, name, {&key}, &code)) return code;
    // Left empty unless a release was asked for; signFileWithKeyFile receives it either way.
    std::optional<vxadmin::EngineRelease> release;
    // Either option alone counts as a request, so both are then checked. For example, "--version
    // 3" alone reads an empty compilation value, toInt fails, and the command ends with kUsage.
    if (parser.isSet(version) || parser.isSet(compilation)) {
        bool okVersion = false, okCompilation = false;
        const int v = parser.value(version).toInt(&okVersion);
        const int c = parser.value(compilation).toInt(&okCompilation);
        // A missing value and a non-numeric value both fail toInt; negative numbers are refused as
        // well.
        if (!okVersion || !okCompilation || v < 0 || c < 0) {
            err() << "vx-admin " << name << ": --version y --compilacion van juntas, cada una con un número\n";
            return kUsage;
        }
        release = vxadmin::EngineRelease{v, c};
    }
    const QString file = parser.positionalArguments().constFirst();
    QString error;
    const bool ok = vxadmin::signFileWithKeyFile(file, parser.value(key), &error, release);
    // On success only the name of the signature file is printed.
    if (ok) out() << file << ".sig\n";
    return finish(ok, name, error);
}

// The order of the rows is the order of the help listing; dispatch runs the first row whose name
// matches exactly, so names must stay distinct.
const Command kCommands[] = {
    {"station", "--dir CARPETA --mode local|cloud [--db-folder CARPETA] [--distributor TERM=BASE]",
     "crea la base de la estación y el archivo de ajustes", vxadmin::stationCommand},
    {"platform", "--dir CARPETA --institution ID --ending TERM --name NOMBRE [--users CSV]",
     "crea la base de datos Local de una institución", vxadmin::platformCommand},
    {"add-user", "--db ARCHIVO|--server-db BASE --kind TIPO --login USUARIO --name NOMBRE ...",
     "agrega un usuario", vxadmin::addUserCommand},
    {"import-users", "--db ARCHIVO|--server-db BASE --csv ARCHIVO", "agrega los usuarios de un archivo CSV",
     vxadmin::importUsersCommand},
    {"distributor", "--database BASE", "crea la base de un distribuidor en el servidor", vxadmin::distributorCommand},
    {"institution", "--distributor BASE --institution ID --ending TERM --name NOMBRE [--users CSV]",
     "crea la base Cloud de una institución en el servidor", vxadmin::institutionCommand},
    {"demo", "--dir CARPETA [--mode local|cloud] [--force]", "prepara una instalación de demostración",
     vxadmin::demoCommand},
    {"usb-folder", "--mount CARPETA --id ID --db ARCHIVO [--date AAAA-MM-DD] [--ad ARCHIVO]",
     "prepara una actualización portable de parámetros en una memoria USB", vxadmin::usbFolderCommand},
    {"platform-old", "ARCHIVO [--version N] [--with-descriptions] [--missing-table T] [--missing-column T.C]",
     "crea una base de datos vacía de una versión anterior", vxadmin::olderPlatformCommand},
    {"damage", "ORIGEN COPIA [--page N]", "copia una base de datos y daña una página de la copia",
     vxadmin::damageCommand},
    {"security-standin", "CARPETA_DEL_PROGRAMA [--silent]",
     "escribe un sustituto de la utilería de seguridad de carpetas", vxadmin::securityStandInCommand},
    {"keygen", "--public-out ARCHIVO --secret-out ARCHIVO", "genera el par de claves de firma", keygen},
    {"sign", "--key CLAVE_PRIVADA [--version N --compilacion M] ARCHIVO",
     "firma un archivo (escribe ARCHIVO.sig), ligado a la versión y compilación del Motor", sign},
};

// Each name is padded to 12 columns, and its summary goes on the next line under the synopsis. For
// example, "sign" becomes "sign" plus 8 spaces. A name longer than 12 characters is not cut, so
// its synopsis shifts right.
void usage(QTextStream& s) {
    s << "uso: vx-admin <orden> [argumentos]\n"
         "     vx-admin <orden> --help\n\nÓrdenes:\n";
    for (const Command& c : kCommands)
        s << "  " << QString::fromLatin1(c.name).leftJustified(12) << " " << c.synopsis << "\n"
          << "  " << QString(12, ' ') << " " << c.summary << "\n";
}

// args holds the arguments without the program path; the first one names the command.
int dispatch(const QStringList& args) {
    // With no command at all, the usage text goes to the error stream and the result is a usage
    // error.
    if (args.isEmpty()) {
        usage(err());
        return kUsage;
    }
    const QString name = args.constFirst();
    // Help words are recognised only as the first argument; "sign --help" is passed on to the sign
    // command's own parser.
    if (name == "--help" || name == "-h" || name == "help") {
        usage(out());
        return kOk;
    }
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name)) return c.run(name, args.mid(1));
    // An unknown command prints the usage to the error stream and returns kUsage, not kOk.
    err() << "vx-admin: orden desconocida: " << name << "\n";
    usage(err());
    return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // The application object must exist before arguments() is read; mid(1) drops the program path.
    QCoreApplication app(argc, argv);
    const int code = dispatch(app.arguments().mid(1));
    // Both streams are flushed before main returns, so buffered text is written out before the
    // process exits.
    out().flush();
    err().flush();
    return code;
}
