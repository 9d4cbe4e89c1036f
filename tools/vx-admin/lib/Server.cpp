/*
 * Provisions databases on the platform's server through a PgAdmin session. A distributor database
 * gets the central schema and its reseller row. An institution database gets the platform schema,
 * its institution, optional users, and a directory row in a distributor database. withNewDatabase
 * creates the login database, opens it with the server password from the settings, runs the given
 * body, and drops the database again if anything throws. Connections open under the settings'
 * server policy, widened to the host the command targets; for institutions, every check and the
 * directory lookup come first, and the directory row is written last.
 */
#include "Server.h"

#include <QRegularExpression>

#include "AdminError.h"
#include "database/schema/Populate.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "db/ServerRoute.h"
#include "platform/ServerPolicy.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace vxadmin {

namespace {

void checkReseller(const QString& id) {
    // Example: "R1" passes; "r1" (lower case) and "ABCDEFG" (seven characters) fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{1,6}$"));
    if (!pattern.match(id).hasMatch()) throw AdminError("el ID de distribuidor '" + id + "' no tiene de 1 a 6 letras o dígitos");
}

// Inserts only when no row has this id, so a repeated call changes nothing, including an existing
// UrlLogo.
void ensureResellerRow(vx::db::Connection& db, const QString& reseller, const QString& logoUrl) {
    auto rs = db.execute(QStringLiteral("SELECT IdDistribuidor FROM TBL_DistribuidoresInfo WHERE IdDistribuidor = ?"),
                         {reseller});
    if (!rs.eof()) return;
    // The result set is closed before the insert runs on the same connection.
    rs.close();
    db.execute(QStringLiteral("INSERT INTO TBL_DistribuidoresInfo (IdDistribuidor, UrlLogo, ImprimirLogoEnConstancias) "
                              "VALUES (?, ?, ?)"),
               {reseller, logoUrl, false});
}

// Runs body on a new login database; drops it again when body fails.
template <class F>
void withNewDatabase(PgAdmin& admin, const QString& name, const InstallSettings& settings, F&& body) {
    // The new login's password is the settings' server password, the same one openServerDatabase
    // logs in with.
    admin.createLoginDatabase(name, settings.value(vx::setting::ServerPassword));
    try {
        vx::db::Connection db;
        openServerDatabase(db, admin.options(), name, settings);
        body(db);
        db.close();
    } catch (...) {
        try {
            admin.dropLoginDatabase(name);
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
}

}  // namespace

vx::ServerPolicy serverPolicyFor(const PgAdminOptions& server, const InstallSettings& settings) {
    vx::ServerPolicy policy;
    QString problem;
    // Settings that yield no valid policy stop here, with vx::serverPolicy's reason.
    if (!vx::serverPolicy(settings.asLauncherSettings(), &policy, &problem)) throw AdminError(problem);
    // The server this command was pointed at is the administrator's own choice.
    if (!policy.allows(server.host) && vx::isServerHostName(server.host))
        policy.allowedHosts << vx::serverHostKey(server.host);
    return policy;
}

void openServerDatabase(vx::db::Connection& db, const PgAdminOptions& server, const QString& name,
                        const InstallSettings& settings) {
    db.setServerPolicy(serverPolicyFor(server, settings));
    // The login name and the database name are both name.
    db.setConnectionString(vx::db::serverConnectionString(vx::db::serverDataSource(server.host, server.port), name,
                                                          settings.value(vx::setting::ServerPassword)));
    try {
        db.open();
    } catch (const vx::Error& e) {
        // A LoginFailed error names the login and the settings' password; any other failure
        // carries the engine's text.
        if (e.errorClass() == vx::ErrorClass::LoginFailed)
            throw AdminError("el servidor rechaza el inicio de sesión " + name + " con la contraseña del servidor de los ajustes");
        throw AdminError("no se puede abrir la base de datos " + name + ": " + e.text());
    }
}

void createDistributor(PgAdmin& admin, const DistributorSpec& plan, const InstallSettings& settings) {
    checkReseller(plan.resellerId);
    withNewDatabase(admin, plan.database, settings, [&](vx::db::Connection& db) {
        try {
            vx::schema::populate(db, vx::schema::centralSchema());
            ensureResellerRow(db, plan.resellerId, plan.logoUrl);
        } catch (const vx::Error& e) {
            throw AdminError("no se pudieron crear las tablas del distribuidor: " + e.text());
        }
    });
}

// Example: an empty route, no partner and directoryPort 0 give the bare database name. Route
// "db1,5433" with partner "db2" gives "Data Source=db1,5433; Failover Partner=db2; Initial
// Catalog=<database>". An empty route with a partner or a separate directory takes the institution
// server's data source as the address.
QString directoryEntry(const CloudInstitutionSpec& plan, const PgAdminOptions& institutionServer) {
    QString address = plan.route.trimmed();
    const QString partner = plan.routePartner.trimmed();
    if (address.isEmpty() && (plan.directoryPort > 0 || !partner.isEmpty()))
        address = vx::db::serverDataSource(institutionServer.host, institutionServer.port);
    if (address.isEmpty()) return plan.database;
    for (const QString& a : {address, partner}) {
        // ';', '=' and '"' are refused because they would end the value or add keys to the entry.
        // This test runs before the empty check, so an empty partner simply passes.
        if (a.contains(';') || a.contains('=') || a.contains('"'))
            throw AdminError("dirección de servidor no válida: " + a);
        if (a.isEmpty()) continue;
        // The launchers take only a TCP server ("host" or "host,port") from a directory row.
        try {
            // A policy allowing only this entry's own host lets allowedRoute judge only the
            // route's form; any vx::Error it throws becomes the format message.
            vx::ServerPolicy any;
            const qsizetype comma = a.indexOf(',');
            any.allowedHosts << vx::serverHostKey(comma < 0 ? a : a.left(comma));
            vx::db::allowedRoute(a, any);
        } catch (const vx::Error&) {
            throw AdminError("dirección de servidor no válida: " + a + " (se espera servidor o servidor,puerto)");
        }
    }
    return "Data Source=" + address + (partner.isEmpty() ? QString() : "; Failover Partner=" + partner) +
           "; Initial Catalog=" + plan.database;
}

QStringList createCloudInstitution(PgAdmin& admin, const CloudInstitutionSpec& plan, const QList<UserSpec>& users,
                                   const InstallSettings& settings) {
    if (const QString problem = institutionProblem(plan.institution); !problem.isEmpty()) throw AdminError(problem);
    checkReseller(plan.resellerId);
    if (plan.distribution.size() > 50) throw AdminError("la distribución tiene más de 50 caracteres");
    if (!isValidDatabaseName(plan.database))
        throw AdminError("'" + plan.database + "' no es un nombre de base válido (minúsculas, dígitos y _)");

    // The directory must take the institution before anything is created.
    if (plan.directoryPort <= 0 && !admin.databaseExists(plan.distributorDatabase))
        throw AdminError("no existe la base del distribuidor " + plan.distributorDatabase + " en el servidor");
    // The entry is built and its length checked before anything is created or changed.
    const QString entry = directoryEntry(plan, admin.options());
    if (entry.size() > 255) throw AdminError("la entrada del directorio tiene más de 255 caracteres");
    vx::db::Connection directory;
    PgAdminOptions directoryServer = admin.options();
    // A positive directoryPort sends the directory connection to directoryHost:directoryPort with
    // the administrator's other options; otherwise the directory is on the admin's own server.
    if (plan.directoryPort > 0) {
        directoryServer.host = plan.directoryHost;
        directoryServer.port = plan.directoryPort;
    }
    openServerDatabase(directory, directoryServer, plan.distributorDatabase, settings);
    // The lookup also tests that the database has TBL_INSTITUCION; a vx::Error there is reported
    // as the database not being a distributor's. An existing row is refused unless replace is set.
    try {
        auto rs = directory.execute(QStringLiteral("SELECT ins_ide FROM TBL_INSTITUCION WHERE ins_ide = ?"),
                                    {plan.institution.id});
        if (!rs.eof() && !plan.replace)
            throw AdminError("la institución " + plan.institution.id + " ya está en el directorio de " + plan.distributorDatabase);
    } catch (const vx::Error& e) {
        throw AdminError(plan.distributorDatabase + " no es una base de distribuidor: " + e.text());
    }
    // With replace, an existing institution database is dropped before the new one is created; its
    // directory row is replaced later in the body.
    if (plan.replace && admin.databaseExists(plan.database)) admin.dropLoginDatabase(plan.database);

    QStringList ids;
    // ids receives addUsers' result and stays empty when no users are given.
    withNewDatabase(admin, plan.database, settings, [&](vx::db::Connection& db) {
        try {
            vx::schema::populate(db, vx::schema::platformSchema());
        } catch (const vx::Error& e) {
            throw AdminError("no se pudieron crear las tablas de la plataforma: " + e.text());
        }
        // Passing plan.database as cloudDatabase marks the institution as Cloud, with its own
        // database name.
        setInstitution(db, plan.institution, plan.database);
        if (!users.isEmpty()) ids = addUsers(db, users);

        // Listed last: a failure above leaves the directory untouched.
        try {
            directory.beginTrans();
            // Delete then insert in one transaction leaves exactly one directory row for the id,
            // whether or not one existed before.
            directory.execute(QStringLiteral("DELETE FROM TBL_INSTITUCION WHERE ins_ide = ?"), {plan.institution.id});
            directory.execute(
                QStringLiteral("INSERT INTO TBL_INSTITUCION (ins_ide, ins_res, ins_nom, Cloud, CadenaDeConexionCloud, "
                               "Distribucion, auleon_EsIDAuleon, ObligarActualizarParametros, "
                               "ins_DiasDeVigenciaDeAlumnos) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {plan.institution.id, plan.resellerId, plan.institution.name.trimmed(), true, entry,
                 plan.distribution, false, false, plan.institution.validityDays});
            // A reseller that is new to the directory gets a row with no logo.
            ensureResellerRow(directory, plan.resellerId, QString());
            directory.commitTrans();
        } catch (const vx::Error& e) {
            // A failing rollback is ignored so that the registration error is the one reported;
            // that AdminError then makes withNewDatabase drop the new database.
            try {
                directory.rollbackTrans();
            } catch (...) {
            }
            throw AdminError("no se pudo registrar la institución en " + plan.distributorDatabase + ": " + e.text());
        }
    });
    // Empty when no users were added.
    return ids;
}

}  // namespace vxadmin
