#pragma once
// Cloud mode on the platform's database server: one database and login per
// distributor (the directory of its institutions) and per institution (the
// platform tables). Every login's password is the shared server password of the
// settings; its name is the database name.
#include <QList>
#include <QString>

#include "InstallSettings.h"
#include "PgAdmin.h"
#include "Platform.h"
#include "Users.h"
#include "platform/ServerPolicy.h"

namespace vx::db {
class Connection;
}

namespace vxadmin {

struct DistributorSpec {
    QString database;                 // e.g. vx_dist_mexico
    QString resellerId = "R00001";    // IdDistribuidor of its print settings row
    QString logoUrl;
};

struct CloudInstitutionSpec {
    QString distributorDatabase;  // directory that lists the institution
    QString database;             // the institution's own database and login
    InstitutionSpec institution;
    QString resellerId = "R00001";  // ins_res: the distributor row the login joins
    QString distribution;           // Distribucion, handed to the panels
    bool replace = false;           // drop an existing database of that name first
    // The server of the directory when it is not the admin's one (opened as the
    // distributor's own login); port 0: the directory is on the admin's server.
    QString directoryHost;
    int directoryPort = 0;
    // "host,port" the launchers use to reach the institution's server (a pooler in front
    // of it); empty: the admin's server when the directory is elsewhere.
    QString route;
    // "host,port" of the standby of a highly available pair; the entry then names both.
    QString routePartner;
};

// What the directory row says of where the institution's database is: the name alone
// when it lives on the directory's own server (the launchers' server of the settings),
// else "Data Source=host,port; [Failover Partner=host,port; ]Initial Catalog=name".
QString directoryEntry(const CloudInstitutionSpec& plan, const PgAdminOptions& institutionServer);

// The launcher's server rules for these settings (the launcher's VX_SERVER_* environment
// included), with the server the command was pointed at allowed as well.
vx::ServerPolicy serverPolicyFor(const PgAdminOptions& server, const InstallSettings& settings);

// Opens name on the admin's server as its own login, with the settings' password.
void openServerDatabase(vx::db::Connection& db, const PgAdminOptions& server, const QString& name,
                        const InstallSettings& settings);

// Creates the distributor's database and login with the directory tables and its
// print settings row. Throws AdminError; on failure nothing is left on the server.
void createDistributor(PgAdmin& admin, const DistributorSpec& plan, const InstallSettings& settings);

// Creates the institution's database and login with the platform tables and its
// institution, lists it in the distributor's directory, and adds users. Throws
// AdminError; on failure the new database and login are dropped again and the
// directory is left as it was.
QStringList createCloudInstitution(PgAdmin& admin, const CloudInstitutionSpec& plan, const QList<UserSpec>& users,
                                   const InstallSettings& settings);

}  // namespace vxadmin
