/*
 * Lays out a portable update on a drive. It checks the inputs, copies the source database to a
 * ".part" file and marks that copy's parameter row. It then clears older update files from the
 * folder, copies the result to its dated name and adds the advertising files. Failed checks and
 * vx::Error failures come back as an empty path with error text.
 */
#include "UsbFolder.h"

#include <QFile>
#include <QFileInfo>

#include "db/Connection.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace vxadmin {
namespace {

bool fails(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

// The database folder and the advertising folder differ: the latter has "ID " before the ID and a
// Publicidad subfolder.
QString usbDatabaseFolder(const QString& mountPoint, const QString& institutionId) {
    return mountPoint + QStringLiteral("/Actualizador Portable ") + institutionId;
}

QString usbAdvertisingFolder(const QString& mountPoint, const QString& institutionId) {
    return mountPoint + QStringLiteral("/Actualizador Portable ID ") + institutionId + QStringLiteral("/Publicidad");
}

QString usbDatabaseFileName(const QDate& date) {
    return QStringLiteral("BDVX") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".VXX");
}

QString prepareUsbFolder(const UsbFolderSpec& plan, QString* error) {
    // Each check returns through the comma operator: fails records the text and the function
    // returns an empty path.
    if (plan.institutionId.size() != 10)
        return fails(error, "The institution ID must have 10 characters (ID and ending): " + plan.institutionId),
               QString();
    if (!QFileInfo(plan.mountPoint).isDir()) return fails(error, "No such folder: " + plan.mountPoint), QString();
    if (!QFileInfo(plan.sourceDatabase).isFile())
        return fails(error, "No such database: " + plan.sourceDatabase), QString();
    for (const QString& f : plan.advertisingFiles)
        if (!QFileInfo(f).isFile()) return fails(error, "No such advertising file: " + f), QString();

    const QString folder = usbDatabaseFolder(plan.mountPoint, plan.institutionId);
    const QString target =
        folder + '/' + usbDatabaseFileName(plan.date.isValid() ? plan.date : QDate::currentDate());
    const QString work = target + QStringLiteral(".part");
    try {
        vx::files::createFolder(folder);
        vx::files::copyFile(plan.sourceDatabase, work, true);
        {
            // Only the copy is opened, so the source stays as it was.
            vx::db::Connection cn;
            cn.setConnectionString(vx::db::jetConnectionString(work, plan.jetPassword));
            cn.open();
            vx::db::Recordset rs = cn.execute(QStringLiteral("SELECT COUNT(*) FROM TBL_PARAMETROS"));
            // A table without rows is refused, since the UPDATE below would then mark nothing.
            if (rs.field(0).toInt() == 0) throw vx::Error(vx::err::FileNotFound, "The database has no parameter row");
            rs.close();
            cn.execute(QStringLiteral("UPDATE TBL_PARAMETROS SET IdSinc = ?"), {QStringLiteral("2")});
            cn.close();
        }
        // An older update left in the folder could be imported in place of this one.
        for (const QString& old : vx::files::listFiles(folder, QStringLiteral("BDVX*.VXX")))
            if (folder + '/' + old != target) vx::files::deleteFile(folder + '/' + old, true);
        // Older files were removed first, and the loop above skips the target name itself.
        vx::files::copyFile(work, target, true);
        QFile::remove(work);

        if (!plan.advertisingFiles.isEmpty()) {
            const QString ads = usbAdvertisingFolder(plan.mountPoint, plan.institutionId);
            vx::files::createFolder(ads);
            for (const QString& f : plan.advertisingFiles) vx::files::copyFile(f, ads + '/', true);
        }
    } catch (const vx::Error& e) {
        QFile::remove(work);
        return fails(error, e.text()), QString();
    }
    return target;
}

}  // namespace vxadmin
