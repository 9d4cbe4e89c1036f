/*
 * Each vx-admin command is a function that declares its options and lets cli::parse and
 * requireOptions reject bad usage with kUsage. It then runs its work inside guarded, which turns
 * AdminError and vx::Error into kFailed. Three option groups are shared. SettingsOptions builds
 * InstallSettings from a file plus --set overrides. ServerOptions builds the server connection
 * from the environment, the settings and flags. TargetOptions opens either a Local file or a
 * server database. Each command reads and checks its inputs, then prints the paths, names or IDs
 * it produced to standard output.
 */
#include "Commands.h"
#include "MaintenanceDatabases.h"
#include "MaintenanceStandIn.h"
#include "UsbFolder.h"

#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <tuple>
#include <utility>

#include "AdminError.h"
#include "Cli.h"
#include "Demo.h"
#include "InstallSettings.h"
#include "PgAdmin.h"
#include "Platform.h"
#include "Server.h"
#include "Station.h"
#include "Users.h"
#include "db/Connection.h"
#include "platform/AppPaths.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace vxadmin {

using namespace cli;

namespace {

// --settings and --set, shared by every command that writes or opens databases.
struct SettingsOptions {
    QCommandLineOption file{"settings", "Archivo de ajustes instalado (por omisión: los documentados).", "archivo"};
    QCommandLineOption set{"set", "Cambia un ajuste: sección/clave=valor (se puede repetir).", "ajuste"};

    void addTo(QCommandLineParser& p) const { p.addOptions({file, set}); }

    // fallbackFile is used when --settings is absent and the file exists.
    InstallSettings load(const QCommandLineParser& p, const QString& fallbackFile = {}) const {
        // Picks the base settings in this order: the --settings file, else fallbackFile if it
        // names an existing regular file, else the built-in defaults. For example, --db
        // /srv/a/VXDBMSLocal.vxx with no --settings reads /srv/a/launcher.ini when that file
        // exists.
        InstallSettings s = p.isSet(file)                                          ? InstallSettings::fromFile(p.value(file))
                            : !fallbackFile.isEmpty() && QFileInfo(fallbackFile).isFile() ? InstallSettings::fromFile(fallbackFile)
                                                                                   : InstallSettings::defaults();
        // --set assignments are applied on top of whichever base was chosen, one by one in the
        // order they were given.
        for (const QString& a : p.values(set)) s.setAssignment(a);
        return s;
    }
};

// Where the database server is: options, else VX_PG_*, else the settings.
struct ServerOptions {
    QCommandLineOption host{"pg-host", "Servidor de bases de datos (VX_PG_HOST).", "host"};
    QCommandLineOption port{"pg-port", "Puerto del servidor (VX_PG_PORT).", "puerto"};
    QCommandLineOption user{"pg-user", "Superusuario del servidor (VX_PG_ADMIN_USER); su contraseña solo se toma de "
                                       "VX_PG_ADMIN_PASSWORD.",
                            "usuario"};

    // Records whether --pg-user was added to the parser, so load asks for that option only when
    // the parser knows it.
    bool withUser = false;

    void addTo(QCommandLineParser& p, bool superuser) {
        p.addOptions({host, port});
        withUser = superuser;
        if (withUser) p.addOption(user);
    }

    PgAdminOptions load(const QCommandLineParser& p, const InstallSettings* settings = nullptr) const {
        // Flags beat the environment, and the environment beats the settings. A settings value
        // replaces what fromEnvironment produced only when the matching VX_PG_* variable is empty
        // or unset. For example, with VX_PG_HOST unset, a settings host of db1 and --pg-host db2,
        // the result is db2.
        PgAdminOptions o = PgAdminOptions::fromEnvironment();
        if (settings && qEnvironmentVariableIsEmpty("VX_PG_HOST")) o.host = settings->value(vx::setting::ServerHost, o.host);
        if (settings && qEnvironmentVariableIsEmpty("VX_PG_PORT"))
            o.port = settings->value(vx::setting::ServerPort, QString::number(o.port)).toInt();
        // TLS mode, CA file and channel binding have no flags. They come only from the environment
        // or, when settings are passed, from the settings.
        if (settings && qEnvironmentVariableIsEmpty("VX_PG_TLS_MODE"))
            o.tlsMode = settings->value(vx::setting::ServerTlsMode, o.tlsMode);
        if (settings && qEnvironmentVariableIsEmpty("VX_PG_CA_FILE"))
            o.caFile = settings->value(vx::setting::ServerCaFile, o.caFile);
        if (settings && qEnvironmentVariableIsEmpty("VX_PG_CHANNEL_BINDING"))
            o.channelBinding = settings->value(vx::setting::ServerChannelBinding, o.channelBinding);
        if (p.isSet(host)) o.host = p.value(host);
        if (p.isSet(port)) {
            bool ok = false;
            o.port = p.value(port).toInt(&ok);
            // A --pg-port that does not parse as an integer stops the command before any
            // connection is made.
            if (!ok) throw AdminError("puerto no válido: " + p.value(port));
        }
        // No flag sets the password. It stays whatever fromEnvironment put in o.
        if (withUser && p.isSet(user)) o.user = p.value(user);
        return o;
    }
};

// The platform database a user command works on: a Local file or a server database.
struct TargetOptions {
    QCommandLineOption file{"db", "Base de datos Local (VXDBMSLocal.vxx).", "archivo"};
    QCommandLineOption server{"server-db", "Base de datos de una institución Cloud en el servidor.", "base"};

    void addTo(QCommandLineParser& p) const { p.addOptions({file, server}); }

    void open(const QCommandLineParser& p, vx::db::Connection& db, const SettingsOptions& so,
              const ServerOptions& server_) const {
        // Comparing the two isSet results rejects both cases at once: both options given, or
        // neither.
        if (p.isSet(file) == p.isSet(server)) throw AdminError("indica --db o --server-db (uno de los dos)");
        if (p.isSet(file)) {
            const QString path = p.value(file);
            // For a Local file, the settings default to launcher.ini in the database's own folder.
            // That file supplies the JetPassword used to open the database.
            const InstallSettings s = so.load(p, QFileInfo(path).absolutePath() + "/launcher.ini");
            openLocalPlatform(db, path, s.value(vx::setting::JetPassword));
        } else {
            const InstallSettings s = so.load(p);
            // The same settings feed the server options too. Their server host, port and TLS
            // values apply unless the environment or flags override them.
            openServerDatabase(db, server_.load(p, &s), p.value(server), s);
        }
    }
};

// "host:port" of an option.
std::pair<QString, int> hostAndPort(const QCommandLineParser& p, const QCommandLineOption& o) {
    const QString v = p.value(o).trimmed();
    // The last colon splits host from port, so "db1:5432" gives ("db1", 5432). A value with no
    // colon or a leading colon is rejected, because colon > 0 is required before the port is
    // parsed. A port outside 1..65535 is also rejected.
    const qsizetype colon = v.lastIndexOf(':');
    bool ok = false;
    const int port = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
    if (!ok || port <= 0 || port > 65535)
        throw AdminError("--" + o.names().constLast() + " espera servidor:puerto: " + v);
    return {v.left(colon), port};
}

int intOption(const QCommandLineParser& p, const QCommandLineOption& o, int fallback) {
    // An absent option gives the fallback, such as 365 days. A value that does not parse as an
    // integer stops the command.
    if (!p.isSet(o)) return fallback;
    bool ok = false;
    const int v = p.value(o).toInt(&ok);
    if (!ok) throw AdminError("--" + o.names().constLast() + " no es un número: " + p.value(o));
    return v;
}

void printIds(const QList<UserSpec>& users, const QStringList& ids) {
    // Loops over ids and pairs the i-th ID with the i-th user, so users must have at least as many
    // entries. An empty ids list, as when no users were added, prints nothing.
    for (qsizetype i = 0; i < ids.size(); ++i)
        out() << ids[i] << "  " << users[i].login << "  (" << kindName(users[i].kind) << ")\n";
}

// Runs body and turns its failures into the command's exit status.
template <class F>
int guarded(const QString& name, F&& body) {
    // Only AdminError and vx::Error become kFailed with a printed message. Any other exception
    // leaves this function uncaught.
    try {
        body();
        return kOk;
    } catch (const AdminError& e) {
        return finish(false, name, e.message());
    } catch (const vx::Error& e) {
        return finish(false, name, e.text());
    }
}

}  // namespace

int stationCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Crea la base de datos de la estación (\"Base de datos/VXDataBase.mdb\") y el archivo de ajustes "
        "(launcher.ini) de una instalación del lanzador, legibles solo por su dueño.");
    const QCommandLineOption dir("dir", "Carpeta del programa; si tiene carpetas.ini (instalación del paquete), la "
                                        "carpeta del equipo que nombra (/var/lib/veltrano).",
                                 "carpeta");
    const QCommandLineOption mode("mode", "Modo de la plataforma: local o cloud.", "modo");
    const QCommandLineOption dbFolder("db-folder", "Local: carpeta de VXDBMSLocal.vxx (por omisión la del equipo).",
                                      "carpeta");
    const QCommandLineOption route("distributor", "Cloud: TERMINACION=BASE, la base del distribuidor que atiende los "
                                                  "IDs con esa terminación (se puede repetir).",
                                   "ruta");
    const QCommandLineOption force("force", "Reemplaza la base de la estación y los ajustes existentes.");
    SettingsOptions so;
    p.addOptions({dir, mode, dbFolder, route, force});
    so.addTo(p);
    int code = kOk;
    // The checks run before any work. Bad usage returns kUsage, --help returns kOk, and no
    // positional arguments are accepted. Every command below follows this same pattern.
    if (!parse(p, name, args, 0, &code) || !requireOptions(p, name, {&dir, &mode}, &code)) return code;
    return guarded(name, [&] {
        StationSpec plan;
        // Files go to the folder machineDataFolderOf returns for --dir, not necessarily to --dir
        // itself.
        plan.programFolder = vx::machineDataFolderOf(p.value(dir));
        if (!parsePlatformMode(p.value(mode), &plan.mode)) throw AdminError("modo desconocido: " + p.value(mode));
        plan.platformFolder = p.value(dbFolder);
        // Each --distributor value is parsed on its own and appended in the order given.
        for (const QString& r : p.values(route)) plan.distributors << parseDistributorRoute(r);
        plan.replace = p.isSet(force);
        createStation(plan, so.load(p));
        // Prints the station database path and the settings file path, one per line.
        out() << stationFile(plan.programFolder) << "\n" << settingsFilePath(plan.programFolder) << "\n";
    });
}

int platformCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Crea la base de datos Local de una institución en una carpeta: \"VXDBMSLocal.vxx\" a partir de la "
        "plantilla del programa y su compañero \"VXDBMSLocal.mdb\"; con --users agrega los usuarios de un "
        "archivo CSV.");
    const QCommandLineOption dir("dir", "Carpeta de la base de datos.", "carpeta");
    const QCommandLineOption institution("institution", "ID de la institución (6 caracteres).", "id");
    const QCommandLineOption ending("ending", "Terminación del ID (4 caracteres).", "terminacion");
    const QCommandLineOption insName("name", "Nombre de la institución.", "nombre");
    const QCommandLineOption days("days", "Días de vigencia de los alumnos (365).", "dias");
    const QCommandLineOption users("users", "Archivo CSV de usuarios (ver import-users --help).", "archivo");
    const QCommandLineOption force("force", "Reemplaza una base de datos existente.");
    SettingsOptions so;
    p.addOptions({dir, institution, ending, insName, days, users, force});
    so.addTo(p);
    int code = kOk;
    if (!parse(p, name, args, 0, &code) || !requireOptions(p, name, {&dir, &institution, &ending, &insName}, &code))
        return code;
    return guarded(name, [&] {
        const QString folder = p.value(dir);
        const InstallSettings s = so.load(p, folder + "/launcher.ini");
        // The ID and ending are trimmed and upper-cased, so " ab12cd " becomes "AB12CD". --days
        // defaults to 365.
        const InstitutionSpec plan{p.value(institution).trimmed().toUpper(), p.value(ending).trimmed().toUpper(),
                                   p.value(insName), intOption(p, days, 365)};
        // A bad users file stops the command before anything is written.
        const QList<UserSpec> list = p.isSet(users) ? readUsersCsv(p.value(users)) : QList<UserSpec>{};
        // createLocalPlatform receives both the settings' JetPassword and the defaults'
        // JetPassword. The settings' value is then used to reopen the new file for adding users.
        const QString jet = s.value(vx::setting::JetPassword);
        createLocalPlatform(folder, plan, jet, InstallSettings::defaults().value(vx::setting::JetPassword),
                            p.isSet(force));
        QStringList ids;
        if (!list.isEmpty()) {
            vx::db::Connection db;
            openLocalPlatform(db, platformFile(folder), jet);
            // If adding users fails, the connection is closed before anything else happens.
            // Without --force, the newly created database and companion files are deleted; with
            // --force they are left as they are. The error is then rethrown to guarded.
            try {
                ids = addUsers(db, list);
            } catch (...) {
                db.close();
                if (!p.isSet(force)) {
                    QFile::remove(platformFile(folder));
                    QFile::remove(companionFile(folder));
                }
                throw;
            }
        }
        // Prints both database paths, then one line per added user. The users line is empty when
        // --users was not given.
        out() << platformFile(folder) << "\n" << companionFile(folder) << "\n";
        printIds(list, ids);
    });
}

int addUserCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription("Agrega un usuario a la base de datos de una institución (Local o Cloud).");
    const QCommandLineOption kind("kind", "alumno, profesor o coordinador (student, teacher, coordinator).", "tipo");
    const QCommandLineOption id("id", "ID del usuario (p. ej. E00012; C00001 y P00001 son las cuentas integradas). "
                                      "Por omisión el siguiente libre.",
                                "id");
    const QCommandLineOption login("login", "Nombre de usuario.", "usuario");
    const QCommandLineOption password("password", "Contraseña (mejor --password-stdin).", "contraseña");
    const QCommandLineOption passwordStdin("password-stdin", "Lee la contraseña de la primera línea de la entrada.");
    const QCommandLineOption userName("name", "Nombre.", "nombre");
    const QCommandLineOption surname("surname", "Apellidos.", "apellidos");
    const QCommandLineOption email("email", "Correo electrónico.", "correo");
    const QCommandLineOption confirmed("confirmed", "El perfil ya está confirmado (no se pide al primer ingreso).");
    TargetOptions target;
    SettingsOptions so;
    ServerOptions server;
    p.addOptions({kind, id, login, password, passwordStdin, userName, surname, email, confirmed});
    target.addTo(p);
    // false: this command offers no --pg-user, so the server user is whatever fromEnvironment
    // gives.
    server.addTo(p, false);
    so.addTo(p);
    int code = kOk;
    if (!parse(p, name, args, 0, &code) || !requireOptions(p, name, {&kind, &login, &userName}, &code)) return code;
    return guarded(name, [&] {
        UserSpec u;
        if (!parseUserKind(p.value(kind), &u.kind)) throw AdminError("tipo desconocido: " + p.value(kind));
        // Trimmed and upper-cased, so e00012 becomes E00012. It stays empty when --id is absent.
        u.id = p.value(id).trimmed().toUpper();
        u.login = p.value(login);
        // Exactly one password source is accepted. Giving both, or neither, stops the command.
        if (p.isSet(password) == p.isSet(passwordStdin)) throw AdminError("indica --password o --password-stdin");
        if (p.isSet(passwordStdin)) {
            QTextStream in(stdin);
            // Only the first line of standard input is read. readLine drops the line ending, so it
            // is not part of the password.
            u.password = in.readLine();
        } else {
            u.password = p.value(password);
        }
        u.name = p.value(userName);
        u.surname = p.value(surname);
        u.email = p.value(email);
        u.confirmed = p.isSet(confirmed);
        vx::db::Connection db;
        // The database is opened only after every field has been checked, so a bad kind or
        // password choice never touches it.
        target.open(p, db, so, server);
        // addUsers gets a one-element list, and printIds pairs its returned IDs with that same
        // user.
        const QStringList ids = addUsers(db, {u});
        printIds({u}, ids);
    });
}

int importUsersCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Agrega los usuarios de un archivo CSV a la base de datos de una institución; se guardan todos o "
        "ninguno.\n\nPrimera línea: los nombres de las columnas, separados por coma o punto y coma: kind, "
        "login, password, name (obligatorias) e id, surname, email, confirmed (opcionales). kind: alumno, "
        "profesor o coordinador; confirmed: si o no.");
    const QCommandLineOption csv("csv", "Archivo CSV (UTF-8).", "archivo");
    TargetOptions target;
    SettingsOptions so;
    ServerOptions server;
    p.addOption(csv);
    target.addTo(p);
    server.addTo(p, false);
    so.addTo(p);
    int code = kOk;
    if (!parse(p, name, args, 0, &code) || !requireOptions(p, name, {&csv}, &code)) return code;
    return guarded(name, [&] {
        // The CSV is read before any database is opened. Its users and the returned IDs are then
        // printed in matching order.
        const QList<UserSpec> users = readUsersCsv(p.value(csv));
        vx::db::Connection db;
        target.open(p, db, so, server);
        printIds(users, addUsers(db, users));
    });
}

int distributorCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Crea en el servidor la base de datos de un distribuidor (directorio de sus instituciones) y su "
        "inicio de sesión del mismo nombre, con la contraseña del servidor de los ajustes.");
    const QCommandLineOption database("database", "Nombre de la base (minúsculas, dígitos y _).", "base");
    const QCommandLineOption reseller("reseller", "ID del distribuidor en TBL_DistribuidoresInfo (R00001).", "id");
    const QCommandLineOption logo("logo-url", "Dirección del logotipo del distribuidor.", "url");
    SettingsOptions so;
    ServerOptions server;
    p.addOptions({database, reseller, logo});
    // true: --pg-user is offered here, and its value overrides the environment's server user.
    server.addTo(p, true);
    so.addTo(p);
    int code = kOk;
    if (!parse(p, name, args, 0, &code) || !requireOptions(p, name, {&database}, &code)) return code;
    return guarded(name, [&] {
        const InstallSettings s = so.load(p);
        // server.load gets no settings here, so host and port come only from the environment and
        // flags. The settings s go to createDistributor instead.
        PgAdmin admin(server.load(p));
        // An empty or absent --reseller becomes R00001. Any other value is upper-cased.
        createDistributor(admin, {p.value(database), p.value(reseller).isEmpty() ? "R00001" : p.value(reseller).toUpper(),
                                  p.value(logo)},
                          s);
        out() << p.value(database) << "\n";
    });
}

int institutionCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Crea en el servidor la base de datos Cloud de una institución y su inicio de sesión del mismo "
        "nombre, la registra en el directorio de su distribuidor y agrega los usuarios de --users.");
    const QCommandLineOption distributor("distributor", "Base del distribuidor que la lista.", "base");
    const QCommandLineOption database("database", "Nombre de la base de la institución (por omisión vx_<id><terminación>).",
                                      "base");
    const QCommandLineOption institution("institution", "ID de la institución (6 caracteres).", "id");
    const QCommandLineOption ending("ending", "Terminación del ID (4 caracteres).", "terminacion");
    const QCommandLineOption insName("name", "Nombre de la institución.", "nombre");
    const QCommandLineOption days("days", "Días de vigencia de los alumnos (365).", "dias");
    const QCommandLineOption reseller("reseller", "ID del distribuidor (ins_res, R00001).", "id");
    const QCommandLineOption distribution("distribution", "Distribución que reciben los paneles.", "texto");
    const QCommandLineOption users("users", "Archivo CSV de usuarios (ver import-users --help).", "archivo");
    const QCommandLineOption force("force", "Reemplaza la base de la institución si ya existe (sus datos se pierden).");
    const QCommandLineOption directoryServer(
        "directory-server",
        "servidor:puerto del directorio del distribuidor cuando no es el servidor donde se crea la institución "
        "(--pg-host/--pg-port); la fila del directorio lleva entonces la dirección de la institución.",
        "servidor");
    const QCommandLineOption route("route",
                                   "servidor:puerto por el que los lanzadores llegan a la institución (un "
                                   "agrupador de conexiones delante de su servidor), escrito en el directorio.",
                                   "servidor");
    const QCommandLineOption routePartner(
        "route-partner",
        "servidor:puerto del servidor en espera que sustituye al de la institución si este cae (par de alta "
        "disponibilidad); el directorio lo escribe como Failover Partner.",
        "servidor");
    SettingsOptions so;
    ServerOptions server;
    p.addOptions({distributor, database, institution, ending, insName, days, reseller, distribution, users, force,
                  directoryServer, route, routePartner});
    server.addTo(p, true);
    so.addTo(p);
    int code = kOk;
    if (!parse(p, name, args, 0, &code) ||
        !requireOptions(p, name, {&distributor, &institution, &ending, &insName}, &code))
        return code;
    return guarded(name, [&] {
        const InstallSettings s = so.load(p);
        CloudInstitutionSpec plan;
        plan.distributorDatabase = p.value(distributor);
        plan.institution = {p.value(institution).trimmed().toUpper(), p.value(ending).trimmed().toUpper(),
                            p.value(insName), intOption(p, days, 365)};
        // Without --database, the name is built from the ID and ending and lower-cased. For
        // example, ID AB12CD with ending 0001 gives vx_ab12cd0001.
        plan.database = p.isSet(database) ? p.value(database)
                                          : ("vx_" + plan.institution.id + plan.institution.ending).toLower();
        // resellerId is set only when --reseller is given. Otherwise the plan keeps its own value.
        if (p.isSet(reseller)) plan.resellerId = p.value(reseller).toUpper();
        plan.distribution = p.value(distribution);
        plan.replace = p.isSet(force);
        // The directory server's host and port go into two separate fields of the plan.
        if (p.isSet(directoryServer)) std::tie(plan.directoryHost, plan.directoryPort) = hostAndPort(p, directoryServer);
        if (p.isSet(route)) {
            const auto [host, port] = hostAndPort(p, route);
            // The route and its partner are each stored as one data source built from host and
            // port, unlike the directory server.
            plan.route = vx::db::serverDataSource(host, port);
        }
        if (p.isSet(routePartner)) {
            const auto [host, port] = hostAndPort(p, routePartner);
            plan.routePartner = vx::db::serverDataSource(host, port);
        }
        // The users file is read before any server connection is made.
        const QList<UserSpec> list = p.isSet(users) ? readUsersCsv(p.value(users)) : QList<UserSpec>{};
        // As in the distributor command, server.load gets no settings. The settings s go to
        // createCloudInstitution along with the users, and the IDs it returns are printed next to
        // them.
        PgAdmin admin(server.load(p));
        const QStringList ids = createCloudInstitution(admin, plan, list, s);
        // Prints the database name and the ID joined to its ending.
        out() << plan.database << "  ID " << plan.institution.id << plan.institution.ending << "\n";
        printIds(list, ids);
    });
}

int demoCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Prepara una instalación de demostración completa en una carpeta: el lanzador, la base de la "
        "estación, los ajustes, la base de datos (Local: en la carpeta; Cloud: en el servidor de VX_PG_*), "
        "la carpeta \"Utilerías/DLLs\", paneles de prueba que anotan su línea de órdenes en "
        "panel-launches.log y usuarios de demostración cuyas contraseñas se muestran al final.");
    const QCommandLineOption dir("dir", "Carpeta de la demostración.", "carpeta");
    const QCommandLineOption mode("mode",
                                  "local (por omisión), cloud o sin-ruta (Local; la base en \"<carpeta>-servidor/Servidor Veltrano\", "
                                  "fuera de la carpeta del programa, y la estación sin su ubicación, así que el "
                                  "lanzador la pide).",
                                  "modo");
    const QCommandLineOption dbFolder("db-folder", "Local: carpeta de VXDBMSLocal.vxx (por omisión la de la demostración).",
                                      "carpeta");
    const QCommandLineOption launcher("launcher", "Programa ORVXLogIn (por omisión el compilado junto a vx-admin).",
                                      "programa");
    const QCommandLineOption prefix("server-prefix", "Cloud: prefijo de los nombres de base (vx_demo).", "prefijo");
    const QCommandLineOption force("force", "Reemplaza una demostración existente (sus datos se pierden).");
    SettingsOptions so;
    ServerOptions server;
    p.addOptions({dir, mode, dbFolder, launcher, prefix, force});
    server.addTo(p, true);
    so.addTo(p);
    int code = kOk;
    if (!parse(p, name, args, 0, &code) || !requireOptions(p, name, {&dir}, &code)) return code;
    return guarded(name, [&] {
        DemoSpec plan;
        plan.folder = p.value(dir);
        plan.platformFolder = p.value(dbFolder);
        // Without --mode the plan keeps its own mode. parseDemoMode receives the whole plan, not
        // only its mode field.
        if (p.isSet(mode) && !parseDemoMode(p.value(mode), &plan))
            throw AdminError("modo desconocido: " + p.value(mode));
        // Checked only after the mode is known, because --db-folder applies only to a Local
        // platform.
        if (plan.mode == PlatformMode::Cloud && p.isSet(dbFolder))
            throw AdminError("--db-folder solo sirve en modo local");
        plan.launcher = p.value(launcher);
        plan.force = p.isSet(force);
        if (p.isSet(prefix)) plan.serverPrefix = p.value(prefix);
        // Server options are read only in Cloud mode, so a non-numeric --pg-port raises no error
        // in Local mode.
        if (plan.mode == PlatformMode::Cloud) plan.server = server.load(p);
        const DemoResult r = createDemo(plan, so.load(p));
        out() << "Demostración lista en " << plan.folder << " (modo "
              << (plan.mode == PlatformMode::Local ? "Local" : "Cloud") << ")\n";
        // Only Cloud mode prints the institution ID.
        if (plan.mode == PlatformMode::Cloud) out() << "ID de la institución: " << r.institutionId << "\n";
        out() << "Usuarios de demostración:\n";
        // Logins are padded to 14 characters so the password column lines up. Longer logins are
        // not cut.
        for (const DemoAccount& a : r.accounts)
            out() << "  " << a.login.leftJustified(14) << " contraseña " << a.password << "  " << a.id << "  "
                  << a.role << "\n";
        out() << "Las contraseñas no se guardan en ningún otro lugar.\n";
    });
}

int usbFolderCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Prepara en una memoria USB la actualización portable de parámetros de una institución: una copia de "
        "su base de datos marcada como actualización portable y, si se indican, los archivos de publicidad.");
    const QCommandLineOption mount("mount", "Punto de montaje de la memoria USB.", "carpeta");
    const QCommandLineOption id("id", "ID de la institución con su terminación (10 caracteres).", "id");
    const QCommandLineOption db("db", "Base de datos actualizada de la institución (VXDBMSLocal.vxx).", "archivo");
    const QCommandLineOption date("date", "Fecha del nombre del archivo, aaaa-mm-dd (por omisión hoy).", "fecha");
    const QCommandLineOption ad("ad", "Archivo de publicidad (se puede repetir).", "archivo");
    SettingsOptions so;
    p.addOptions({mount, id, db, date, ad});
    so.addTo(p);
    int code = kOk;
    if (!parse(p, name, args, 0, &code) || !requireOptions(p, name, {&mount, &id, &db}, &code)) return code;
    return guarded(name, [&] {
        UsbFolderSpec plan;
        plan.mountPoint = p.value(mount);
        plan.institutionId = p.value(id).trimmed().toUpper();
        // After trimming and upper-casing, the ID must be exactly 10 characters. The help
        // describes that as the institution ID followed by its ending.
        if (plan.institutionId.size() != 10) throw AdminError("el ID debe tener 10 caracteres: " + p.value(id));
        plan.sourceDatabase = p.value(db);
        // Only the ISO form yyyy-mm-dd is accepted. Without --date the plan keeps its own date.
        if (p.isSet(date)) {
            plan.date = QDate::fromString(p.value(date), Qt::ISODate);
            if (!plan.date.isValid()) throw AdminError("fecha no válida: " + p.value(date));
        }
        plan.advertisingFiles = p.values(ad);
        // The settings are loaded without a fallback file, and only their JetPassword is used.
        plan.jetPassword = so.load(p).value(vx::setting::JetPassword);
        QString error;
        // prepareUsbFolder reports failure by returning an empty path and filling error. That text
        // becomes the AdminError.
        const QString written = prepareUsbFolder(plan, &error);
        if (written.isEmpty()) throw AdminError(error);
        out() << written << "\n";
    });
}

int olderPlatformCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Crea una base de datos de la plataforma vacía de una versión anterior, para probar y dar soporte a la "
        "actualización de la base de datos.");
    const QCommandLineOption version("version", "Versión de la base (TBL_PARAMETROS.Plataforma; 2048).", "version");
    const QCommandLineOption descriptions("with-descriptions", "Guarda el orden de copia en las tablas.");
    const QCommandLineOption missingTable("missing-table", "Tabla que esa versión aún no tenía (se puede repetir).",
                                          "tabla");
    const QCommandLineOption missingColumn("missing-column", "TABLA.COLUMNA que esa versión aún no tenía.", "columna");
    const QCommandLineOption extraColumn("extra-column", "TABLA.COLUMNA que esa versión tenía de más.", "columna");
    SettingsOptions so;
    p.addOptions({version, descriptions, missingTable, missingColumn, extraColumn});
    so.addTo(p);
    int code = kOk;
    // Exactly one positional argument is required: the path of the database to create.
    if (!parse(p, name, args, 1, &code)) return code;
    return guarded(name, [&] {
        OlderDatabaseSpec plan;
        // Without --version the plan keeps its own version. A value that does not parse as an
        // integer stops the command.
        if (p.isSet(version)) {
            bool ok = false;
            plan.version = p.value(version).toInt(&ok);
            if (!ok) throw AdminError("versión no válida: " + p.value(version));
        }
        plan.withDescriptions = p.isSet(descriptions);
        plan.missingTables = p.values(missingTable);
        auto pairs = [](const QStringList& values) {
            QList<QPair<QString, QString>> result;
            for (const QString& v : values) {
                const int dot = v.indexOf('.');
                // Requires a dot with text on both sides. The split is at the first dot, so
                // "A.B.C" gives table A and column "B.C".
                if (dot <= 0 || dot == v.size() - 1) throw AdminError("se espera TABLA.COLUMNA: " + v);
                result.append({v.left(dot), v.mid(dot + 1)});
            }
            return result;
        };
        plan.missingColumns = pairs(p.values(missingColumn));
        plan.extraColumns = pairs(p.values(extraColumn));
        const QString path = p.positionalArguments().constFirst();
        // An existing path is refused, so this command never writes over a file.
        if (QFileInfo::exists(path)) throw AdminError("ya existe " + path);
        // Only the settings' JetPassword is passed on, and no fallback settings file is consulted.
        createOlderPlatformDatabase(path, so.load(p).value(vx::setting::JetPassword), plan);
        out() << path << "\n";
    });
}

int damageCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription("Copia una base de datos y daña una página de la copia (nunca el original).");
    const QCommandLineOption page("page", "Número de la página a dañar (por omisión, la de en medio).", "pagina");
    p.addOptions({page});
    int code = kOk;
    // Two positional arguments: the source database first, then the copy to write.
    if (!parse(p, name, args, 2, &code)) return code;
    return guarded(name, [&] {
        const QStringList pos = p.positionalArguments();
        // Absolute paths are compared, so "a.vxx" and "./a.vxx" count as the same file.
        if (QFileInfo(pos[0]).absoluteFilePath() == QFileInfo(pos[1]).absoluteFilePath())
            throw AdminError("la copia no puede reemplazar al original");
        // 0 leaves the choice of page to makeDamagedCopy. An explicit page must parse and be at
        // least 2, so 1 is refused.
        int pagina = 0;
        if (p.isSet(page)) {
            bool ok = false;
            pagina = p.value(page).toInt(&ok);
            if (!ok || pagina < 2) throw AdminError("página no válida: " + p.value(page));
        }
        QString error;
        const int danada = makeDamagedCopy(pos[0], pos[1], pagina, &error);
        // makeDamagedCopy returns the page it damaged, or 0 with error filled when it fails.
        if (danada == 0) throw AdminError(error);
        out() << pos[1] << " (página " << danada << ")\n";
    });
}

int securityStandInCommand(const QString& name, const QStringList& args) {
    QCommandLineParser p;
    p.setApplicationDescription(
        "Escribe en la carpeta del programa un sustituto de la utilería de seguridad de carpetas "
        "(Utilerías/SecurityFolder.exe) que registra sus llamadas y crea el archivo de aviso.");
    const QCommandLineOption silent("silent", "El sustituto no crea el archivo de aviso.");
    p.addOptions({silent});
    int code = kOk;
    if (!parse(p, name, args, 1, &code)) return code;
    return guarded(name, [&] {
        QString error;
        if (!writeFolderSecurityStandIn(p.positionalArguments().constFirst(), !p.isSet(silent), &error))
            throw AdminError(error);
    });
}

}  // namespace vxadmin
