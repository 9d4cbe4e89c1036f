/*
 * Builds a station's database and settings file under the program folder. createStation checks the
 * folders and any existing files, then creates the database from the station schema under a
 * ".part" name and fills its parameter and distributor rows through fillStation. It writes the
 * settings file and only then renames the database into place. On an exception the partial
 * database is removed, and so is the data folder when this call created it.
 */
#include "Station.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "AdminError.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Settings.h"

namespace vxadmin {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerOnly | QFileDevice::ExeOwner;

// One lower-case letter or underscore, then up to 62 lower-case letters, digits or underscores, so
// 63 characters at most: "vx_dist_mexico" matches, "Vx" and "1db" do not.
QRegularExpression databaseNamePattern() { return QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$")); }

void fillStation(vx::db::Connection& db, const StationSpec& plan) {
    // Only Local mode records a folder: the absolute, cleaned platform folder, or the program
    // folder when none was given. Cloud stores an empty path.
    const QString folder = plan.mode == PlatformMode::Local
                               ? QDir::cleanPath(QFileInfo(plan.platformFolder.isEmpty() ? plan.programFolder
                                                                                         : plan.platformFolder)
                                                     .absoluteFilePath())
                               : QString();
    // VersionPlataforma takes the enum's number, 1 or 2.
    db.execute(QStringLiteral("UPDATE TBL_PARAMETROS SET VersionPlataforma = ?, sRutaAlServidorLocal = ?"),
               {QString::number(int(plan.mode)), folder});
    const QString version = QString::number(VX_VERSION_MAJOR);
    for (const DistributorRoute& r : plan.distributors) {
        // Each route deletes the row for its ending and the current major version before
        // inserting. A shipped route is therefore replaced rather than doubled, rows of other
        // versions stay, and a repeated ending keeps the last one.
        db.execute(QStringLiteral("DELETE FROM TBL_Distribuidores WHERE TerminacionDeID = ? AND Version = ?"),
                   {r.ending, version});
        db.execute(QStringLiteral("INSERT INTO TBL_Distribuidores (TerminacionDeID, Version, BaseDistribuidor) "
                                  "VALUES (?, ?, ?)"),
                   {r.ending, version, r.database});
    }
}

}  // namespace

bool parsePlatformMode(const QString& text, PlatformMode* mode) {
    const QString t = text.trimmed().toLower();
    // Names and numbers are accepted without regard to case; on false, mode is left untouched.
    if (t == "local" || t == "1") return *mode = PlatformMode::Local, true;
    if (t == "cloud" || t == "2") return *mode = PlatformMode::Cloud, true;
    return false;
}

QString stationFile(const QString& programFolder) {
    return programFolder + QStringLiteral("/Base de datos/VXDataBase.mdb");
}

QString settingsFilePath(const QString& programFolder) { return programFolder + QStringLiteral("/launcher.ini"); }

DistributorRoute parseDistributorRoute(const QString& text) {
    static const QRegularExpression ending(QStringLiteral("^[A-Z0-9]{4}$"));
    const qsizetype eq = text.indexOf('=');
    // Without '=', indexOf gives -1 and left and mid return the whole text, which the eq test then
    // refuses. The ending is upper-cased before matching: " ab12 = vx_dist_mexico" gives AB12 and
    // vx_dist_mexico.
    DistributorRoute r{text.left(eq).trimmed().toUpper(), text.mid(eq + 1).trimmed()};
    if (eq < 0 || !ending.match(r.ending).hasMatch() || !databaseNamePattern().match(r.database).hasMatch())
        throw AdminError("se esperaba TERMINACION=BASE (4 letras o dígitos y un nombre de base en minúsculas): '" + text + "'");
    return r;
}

void createStation(const StationSpec& plan, const InstallSettings& settings) {
    if (!QFileInfo(plan.programFolder).isDir()) throw AdminError("no existe la carpeta " + plan.programFolder);
    if (plan.mode == PlatformMode::Local && !plan.platformFolder.isEmpty() && !QFileInfo(plan.platformFolder).isDir())
        throw AdminError("no existe la carpeta de la base de datos " + plan.platformFolder);
    const QString file = stationFile(plan.programFolder), ini = settingsFilePath(plan.programFolder);
    if (!plan.replace && (QFileInfo::exists(file) || QFileInfo::exists(ini)))
        throw AdminError(plan.programFolder + " ya contiene una base de la estación o un archivo de ajustes; usa --force "
                         "para reemplazarlos");

    const QString password = settings.value(vx::setting::JetPassword);
    const QString dataFolder = QFileInfo(file).absolutePath();
    // Remembered so that cleanup removes only a folder this call created.
    const bool folderIsNew = !QFileInfo(dataFolder).isDir();
    if (folderIsNew && !QDir().mkpath(dataFolder)) throw AdminError("no se puede crear " + dataFolder);
    // The folder holds the station's parameters and the error log.
    QFile::setPermissions(dataFolder, kOwnerFolder);

    const QString part = file + QStringLiteral(".part");
    // A leftover .part from an earlier run is removed before the schema is written.
    QFile::remove(part);
    try {
        vx::schema::createDatabaseFile(part, password, vx::schema::stationSchema());
        QFile::setPermissions(part, kOwnerOnly);
        vx::db::Connection db;
        db.setConnectionString(vx::db::jetConnectionString(part, password));
        db.open();
        fillStation(db, plan);
        db.close();
        settings.writeTo(ini);
        // The database gets its final name last, so the file named by stationFile appears only
        // once it is filled.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0)
            throw AdminError("no se puede colocar la base de la estación en " + file);
    } catch (const vx::Error& e) {
        QFile::remove(part);
        if (folderIsNew) QDir(dataFolder).removeRecursively();
        throw AdminError("no se pudo crear la base de la estación " + file + ": " + e.text());
    } catch (...) {
        QFile::remove(part);
        if (folderIsNew) QDir(dataFolder).removeRecursively();
        throw;
    }
}

}  // namespace vxadmin
