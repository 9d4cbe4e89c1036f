#pragma once
// The station database of one installation ("Base de datos/VXDataBase.mdb" under the
// program folder) and its settings file ("launcher.ini" beside the program).
#include <QList>
#include <QString>

#include "InstallSettings.h"

namespace vxadmin {

enum class PlatformMode { Local = 1, Cloud = 2 };

bool parsePlatformMode(const QString& text, PlatformMode* mode);  // "local" / "cloud"

struct DistributorRoute {
    QString ending;    // 4-character ID ending served
    QString database;  // the distributor's database (and login) on the server
};

struct StationSpec {
    QString programFolder;
    PlatformMode mode = PlatformMode::Local;
    QString platformFolder;               // Local: folder of VXDBMSLocal.vxx; empty: the program folder
    QList<DistributorRoute> distributors; // added to (or replacing) the shipped routes
    bool replace = false;                 // overwrite an existing station database and settings
};

QString stationFile(const QString& programFolder);     // .../Base de datos/VXDataBase.mdb
QString settingsFilePath(const QString& programFolder); // .../launcher.ini

// Parses "ENDING=DATABASE"; throws AdminError.
DistributorRoute parseDistributorRoute(const QString& text);

// Writes the station database, keyed with the settings' database password, and the
// settings file; both readable by their owner only. Refuses to overwrite either
// unless plan.replace. On failure nothing new is left behind. Throws AdminError.
void createStation(const StationSpec& plan, const InstallSettings& settings);

}  // namespace vxadmin
