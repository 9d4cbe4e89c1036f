#pragma once
// A complete demonstration installation in one folder: the launcher, its station
// database and settings, the platform database (Local: the file pair in the folder;
// Cloud: distributor and institution databases on a server), the libraries folder
// the launcher checks at start, stand-in panel programs that record the command line
// they receive in "panel-launches.log", and demo users with fresh passwords.
#include <QList>
#include <QString>

#include "InstallSettings.h"
#include "PgAdmin.h"
#include "Station.h"

namespace vxadmin {

struct DemoSpec {
    QString folder;
    PlatformMode mode = PlatformMode::Local;
    QString launcher;  // the launcher executable; empty: found next to vx-admin's build
    bool force = false;  // replace an existing demo (its databases start afresh)
    PgAdminOptions server;  // Cloud: the superuser session on the server
    QString serverPrefix = QStringLiteral("vx_demo");  // Cloud: names of the demo's databases
    QString platformFolder;  // Local: folder of the platform database; empty: the demo folder
    bool stationKnowsFolder = true;  // Local: false leaves the folder out of the station, so the launcher asks
};

// The demo's --mode words: "local", "cloud", and "sin-ruta" (Local, with the platform
// database in "<folder>/Servidor Veltrano" and a station that does not know where it is).
// Sets plan's mode and layout; false for another word.
bool parseDemoMode(const QString& text, DemoSpec* plan);

struct DemoAccount {
    QString role;
    QString id;
    QString login;
    QString password;
    bool confirmed = true;
};

struct DemoResult {
    QString institutionId;  // the 10-character ID a Cloud user types
    QList<DemoAccount> accounts;
};

// The launcher executable: explicit when given, else ORVXLogIn in the build tree
// around vx-admin. Throws AdminError when there is none.
QString findLauncher(const QString& explicitPath);

// The stand-in panel programs of the demo.
QStringList demoPanelPrograms();

// Builds the demo; refuses a folder that already holds one unless plan.force.
// Throws AdminError; on failure a folder it created is removed again.
DemoResult createDemo(const DemoSpec& plan, InstallSettings settings);

}  // namespace vxadmin
