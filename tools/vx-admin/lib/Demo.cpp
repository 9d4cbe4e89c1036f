/*
 * Builds a complete demonstration installation in one folder. createDemo checks and prepares the
 * folder, then calls buildLocal or buildCloud according to plan.mode to create the station and
 * platform databases with the four demo users. After that it adds the libraries folder, the panel
 * programs and a copy of the launcher. Both builders hand the same InstallSettings to
 * createStation and the platform calls, so the created files are keyed with the values the
 * launcher will read. A failure removes a folder this call created, and buildCloud also drops the
 * server databases it made before the error is rethrown.
 */
#include "Demo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cstdio>

#include "AdminError.h"
#include "Platform.h"
#include "Server.h"
#include "Users.h"
#include "db/Connection.h"
#include "platform/AtomicWrite.h"
#include "platform/Settings.h"

namespace vxadmin {

namespace {

const QString kLauncherName = QStringLiteral("ORVXLogIn");
const QString kLibrariesFolder = QStringLiteral("Utilerías/DLLs");
// Together with kEnding this forms the 10-character institution ID returned in DemoResult:
// "I00001" + "00DM" gives "I00001" followed by "00DM".
const QString kInstitution = QStringLiteral("I00001");
const QString kEnding = QStringLiteral("00DM");

// Read, write and execute for the owner; read and execute for group and others. Used for the
// launcher copy and the panel scripts, which must be runnable.
constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Readable passwords without characters the login drops or that are easily confused.
QString freshPassword() {
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString out;
    // bounded(n) returns a value in [0, n), so each of the 10 characters is drawn from the
    // alphabet, which leaves out l, o, I, O, 0 and 1.
    for (int i = 0; i < 10; ++i) out += alphabet[int(QRandomGenerator::system()->bounded(alphabet.size()))];
    return out;
}

// Each call draws new passwords, so createDemo calls it once and passes that one list to both the
// database builder and accountsOf. The printed passwords then match the stored ones.
QList<UserSpec> demoUsers() {
    auto user = [](UserKind kind, const QString& id, const QString& login, const QString& name,
                   const QString& surname, bool confirmed) {
        UserSpec u;
        u.kind = kind;
        u.id = id;
        u.login = login;
        u.password = freshPassword();
        u.name = name;
        u.surname = surname;
        // The reserved .invalid domain keeps the demo addresses from reaching any real mailbox.
        u.email = login + QStringLiteral("@demo.invalid");
        u.confirmed = confirmed;
        return u;
    };
    return {user(UserKind::Coordinator, "C00001", "coordinador", "Carmen", "Demo", true),
            user(UserKind::Teacher, "P00001", "profesor", "Pablo", "Demo", true),
            user(UserKind::Student, "E00001", "alumno", "Elena", "Demo", true),
            // Shows the profile confirmation at the first login.
            user(UserKind::Student, "E00002", "alumno.nuevo", "Ernesto", "Demo", false)};
}

// Any one of these four files counts as an existing installation. The platform file is looked for
// in the platform folder, which for "sin-ruta" lies outside the demo folder.
bool holdsDemo(const QString& folder, const QString& platformFolder) {
    for (const QString& name : {settingsFilePath(folder), stationFile(folder), platformFile(platformFolder),
                                folder + "/" + kLauncherName})
        if (QFileInfo::exists(name)) return true;
    return false;
}

void writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
    // Writes through the atomic-write helper, so a failure never leaves a half-written target. A
    // failure becomes an AdminError carrying the helper's message.
    const vx::atomic::Result written = vx::atomic::writeFile(path, data, vx::atomic::modeOf(permissions));
    if (!written.ok()) throw AdminError("no se puede escribir " + written.text);
}

void copyLauncher(const QString& launcher, const QString& folder) {
    QFile source(launcher);
    if (!source.open(QIODevice::ReadOnly)) throw AdminError("no se puede leer " + launcher + ": " + source.errorString());
    // The whole launcher is read into memory and written under the fixed launcher name with
    // executable permissions.
    writeFile(folder + "/" + kLauncherName, source.readAll(), kExecutable);
}

void writePanels(const QString& folder) {
    // The launcher hands the session over as one argument; the stand-ins only record it.
    const QByteArray script =
        "#!/bin/sh\n"
        "# Stand-in panel program of the demo installation: records its command line.\n"
        "umask 077\n"
        "printf '%s %s\\n' \"$(basename \"$0\")\" \"$*\" >> \"$(dirname \"$0\")/panel-launches.log\"\n";
    // Every program name from demoPanelPrograms gets the same script. umask 077 makes the log
    // owner-only when the script creates it, and each run appends its own base name and arguments
    // to panel-launches.log beside it.
    for (const QString& name : demoPanelPrograms()) writeFile(folder + "/" + name, script, kExecutable);
}

// Pairs users and IDs by position; ids must follow the order of users. ids.value(i) yields an
// empty ID when fewer IDs than users came back.
QList<DemoAccount> accountsOf(const QList<UserSpec>& users, const QStringList& ids) {
    QList<DemoAccount> out;
    for (qsizetype i = 0; i < users.size(); ++i) {
        const UserSpec& u = users[i];
        QString role = kindName(u.kind);
        if (!u.confirmed) role += QStringLiteral(" (perfil sin confirmar)");
        out << DemoAccount{role, ids.value(i), u.login, u.password, u.confirmed};
    }
    return out;
}

QString platformFolderOf(const DemoSpec& plan) {
    // An empty platformFolder means the platform database lives in the demo folder itself.
    return plan.platformFolder.isEmpty() ? plan.folder : plan.platformFolder;
}

// Opens the station database with the configured Jet password and blanks sRutaAlServidorLocal in
// every TBL_PARAMETROS row, so the station no longer records where the platform is. It only makes
// sense after createStation has written the station.
void forgetPlatformFolder(const QString& folder, const InstallSettings& settings) {
    vx::db::Connection station;
    station.setConnectionString(vx::db::jetConnectionString(stationFile(folder), settings.value(vx::setting::JetPassword)));
    station.open();
    station.execute(QStringLiteral("UPDATE TBL_PARAMETROS SET sRutaAlServidorLocal = ?"), {QString()});
    station.close();
}

// Order matters. The platform folder must exist before createStation records it, the station path
// may then be blanked, and the platform is created before it is opened to add the users.
DemoResult buildLocal(const DemoSpec& plan, const InstallSettings& settings, const QList<UserSpec>& users) {
    const QString platformFolder = platformFolderOf(plan);
    if (!QDir().mkpath(platformFolder)) throw AdminError("no se puede crear la carpeta " + platformFolder);
    createStation({plan.folder, PlatformMode::Local, platformFolder, {}, plan.force}, settings);
    if (!plan.stationKnowsFolder) forgetPlatformFolder(plan.folder, settings);
    const QString jet = settings.value(vx::setting::JetPassword);
    createLocalPlatform(platformFolder, {kInstitution, kEnding, QStringLiteral("Escuela de demostración Veltrano"), 365},
                        jet, InstallSettings::defaults().value(vx::setting::JetPassword), plan.force);
    vx::db::Connection db;
    openLocalPlatform(db, platformFile(platformFolder), jet);
    const QStringList ids = addUsers(db, users);
    db.close();
    // addUsers returns the IDs in user order, which accountsOf relies on.
    return {kInstitution + kEnding, accountsOf(users, ids)};
}

// settings is taken by value. The server, web-check and TLS values set below affect only this
// build's copy, which then keys the distributor, the institution and the station.
DemoResult buildCloud(const DemoSpec& plan, InstallSettings settings, const QList<UserSpec>& users) {
    const QString distributor = plan.serverPrefix + QStringLiteral("_distribuidor");
    // With the default prefix "vx_demo" the names are "vx_demo_distribuidor" and "vx_demo_i00001".
    // isValidDatabaseName rejects prefixes that would make either name invalid.
    const QString institutionDb = plan.serverPrefix + "_" + kInstitution.toLower();
    if (!isValidDatabaseName(distributor) || !isValidDatabaseName(institutionDb))
        throw AdminError("'" + plan.serverPrefix + "' no sirve como prefijo de nombres de base (minúsculas, dígitos y _)");

    PgAdmin admin(plan.server);
    for (const QString& name : {distributor, institutionDb}) {
        // A leftover database or login role of either name counts as existing. Without force the
        // build stops here, before anything on the server has changed.
        if (!admin.databaseExists(name) && !admin.roleExists(name)) continue;
        if (!plan.force)
            throw AdminError("la base de datos " + name + " ya existe en el servidor; usa --force para reemplazarla");
        admin.dropLoginDatabase(name);
    }

    // The launcher reaches this server; its connection check needs some listening
    // address, and the demo has no web server, so it knocks at the database server.
    const QString host = plan.server.host, port = QString::number(plan.server.port);
    settings.set(vx::setting::ServerHost, host);
    settings.set(vx::setting::ServerPort, port);
    settings.set(vx::setting::WebCheckUrl, QStringLiteral("https://%1:%2").arg(host, port));
    // The launcher trusts the authority that vx-admin itself trusted, kept in the demo
    // folder: the cluster's own copy goes with the cluster.
    if (plan.server.tlsMode.trimmed().toLower() == QLatin1String("disable")) {
        settings.set(vx::setting::ServerTlsMode, QStringLiteral("disable"));
        settings.set(vx::setting::ServerCaFile, QString());
    } else if (!plan.server.caFile.isEmpty()) {
        QFile ca(plan.server.caFile);
        if (!ca.open(QIODevice::ReadOnly)) throw AdminError("no se puede leer " + plan.server.caFile + ": " + ca.errorString());
        const QString copy = plan.folder + QStringLiteral("/servidor-ca.crt");
        if (!QDir().mkpath(plan.folder)) throw AdminError("no se puede crear la carpeta " + plan.folder);
        writeFile(copy, ca.readAll(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
        settings.set(vx::setting::ServerTlsMode, QStringLiteral("verify-full"));
        settings.set(vx::setting::ServerCaFile, copy);
    }

    createDistributor(admin, {distributor, QStringLiteral("R00001"), QString()}, settings);
    QStringList ids;
    // Any failure while creating the institution or the station drops both demo databases. Errors
    // during that cleanup are swallowed so that the original exception is the one rethrown.
    try {
        CloudInstitutionSpec s;
        s.distributorDatabase = distributor;
        s.database = institutionDb;
        s.institution = {kInstitution, kEnding, QStringLiteral("Escuela de demostración Veltrano"), 365};
        s.distribution = QStringLiteral("DEMO");
        ids = createCloudInstitution(admin, s, users, settings);
        // The station maps the institution ending "00DM" to the distributor database.
        createStation({plan.folder, PlatformMode::Cloud, {}, {{kEnding, distributor}}, plan.force}, settings);
    } catch (...) {
        try {
            admin.dropLoginDatabase(institutionDb);
            admin.dropLoginDatabase(distributor);
        } catch (...) {
        }
        throw;
    }
    return {kInstitution + kEnding, accountsOf(users, ids)};
}

}  // namespace

// The word is trimmed and lowercased before matching, so " Cloud " selects cloud. plan->folder
// must already be set, because "sin-ruta" derives the platform folder from it.
bool parseDemoMode(const QString& text, DemoSpec* plan) {
    struct Row {
        const char* word;
        PlatformMode mode;
        // Beside the demo folder ("<folder>-servidor/..."): the launcher never takes its own
        // program folder as the database folder. nullptr: the demo folder itself.
        const char* platformFolder;
        bool stationKnowsFolder;
    };
    static const Row rows[] = {
        {"local", PlatformMode::Local, nullptr, true},
        {"cloud", PlatformMode::Cloud, nullptr, true},
        {"sin-ruta", PlatformMode::Local, "Servidor Veltrano", false},
    };
    const QString word = text.trimmed().toLower();
    for (const Row& r : rows) {
        if (word != QLatin1String(r.word)) continue;
        plan->mode = r.mode;
        plan->stationKnowsFolder = r.stationKnowsFolder;
        // An explicit platform folder wins. Otherwise cleanPath drops a trailing slash, so folder
        // "/tmp/demo/" gives "/tmp/demo-servidor/" followed by the row's folder name.
        if (r.platformFolder && plan->platformFolder.isEmpty())
            plan->platformFolder = QDir::cleanPath(plan->folder) + "-servidor/" + QString::fromUtf8(r.platformFolder);
        return true;
    }
    // Numeric mode words leave stationKnowsFolder and platformFolder as they were.
    return parsePlatformMode(text, &plan->mode);  // "1" and "2" as the station command takes them
}

QStringList demoPanelPrograms() {
    return {QStringLiteral("ORVXPanelAlumno.exe"), QStringLiteral("ORVXPanelMaestro.exe"),
            QStringLiteral("ORVXPanelMembresia.exe")};
}

// An explicit path must be an executable regular file. Otherwise four places around vx-admin's own
// binary are tried in order, and the first executable file found wins.
QString findLauncher(const QString& explicitPath) {
    if (!explicitPath.isEmpty()) {
        const QFileInfo f(explicitPath);
        if (!f.isFile() || !f.isExecutable()) throw AdminError("no existe el programa " + explicitPath);
        return f.absoluteFilePath();
    }
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {here + "/" + kLauncherName, here + "/../src/" + kLauncherName,
                                     here + "/../" + kLauncherName, here + "/../bin/" + kLauncherName}) {
        const QFileInfo f(candidate);
        if (f.isFile() && f.isExecutable()) return QDir::cleanPath(f.absoluteFilePath());
    }
    throw AdminError("no se encontró el programa " + kLauncherName + " junto a vx-admin; compílalo o indica --launcher");
}

DemoResult createDemo(const DemoSpec& plan, InstallSettings settings) {
    // Every check before mkpath only reads, so a rejected plan leaves the disk untouched.
    if (plan.folder.isEmpty()) throw AdminError("falta la carpeta de la demostración");
    const QString launcher = findLauncher(plan.launcher);
    const QFileInfo folderInfo(plan.folder);
    if (folderInfo.exists() && !folderInfo.isDir()) throw AdminError(plan.folder + " no es una carpeta");
    if (!plan.force && folderInfo.isDir() && holdsDemo(plan.folder, platformFolderOf(plan)))
        throw AdminError(plan.folder + " ya contiene una instalación; usa --force para reemplazarla (sus datos se pierden)");

    // Recorded before mkpath. Cleanup then removes only a folder this call created; a folder that
    // already existed is never removed.
    const bool folderIsNew = !folderInfo.exists();
    if (folderIsNew && !QDir().mkpath(plan.folder)) throw AdminError("no se puede crear la carpeta " + plan.folder);
    DemoSpec s = plan;
    // The builders receive absolute, cleaned paths, so relative input resolves against the current
    // directory only once, here.
    s.folder = QDir::cleanPath(QFileInfo(plan.folder).absoluteFilePath());
    if (!s.platformFolder.isEmpty()) s.platformFolder = QDir::cleanPath(QFileInfo(s.platformFolder).absoluteFilePath());
    try {
        const QList<UserSpec> users = demoUsers();
        DemoResult result = s.mode == PlatformMode::Local ? buildLocal(s, settings, users)
                                                          : buildCloud(s, settings, users);
        if (!QDir().mkpath(s.folder + "/" + kLibrariesFolder))
            throw AdminError("no se puede crear " + s.folder + "/" + kLibrariesFolder);
        writePanels(s.folder);
        // Skips the copy when the launcher found is already the demo's own launcher file;
        // otherwise the same file would be read and rewritten.
        if (QFileInfo(launcher) != QFileInfo(s.folder + "/" + kLauncherName)) copyLauncher(launcher, s.folder);
        return result;
    } catch (...) {
        if (folderIsNew) QDir(s.folder).removeRecursively();
        throw;
    }
}

}  // namespace vxadmin
