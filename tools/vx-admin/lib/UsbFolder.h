#pragma once
// A portable parameter update on a removable drive, as the launcher's
// "Actualizar desde USB" imports it:
//   <mount>/Actualizador Portable <ID>/BDVX<yyyy-mm-dd>.VXX      the database, IdSinc "2"
//   <mount>/Actualizador Portable ID <ID>/Publicidad/<files>     optional advertising
#include <QDate>
#include <QString>
#include <QStringList>

namespace vxadmin {

struct UsbFolderSpec {
    QString mountPoint;          // root of the drive
    QString institutionId;       // 10 characters: the institution and its ending
    QString sourceDatabase;      // the up-to-date platform database of the institution
    QString jetPassword;         // its database password
    QDate date;                  // written into the file name; today when not valid
    QStringList advertisingFiles;
};

// The folder and file names the launcher looks for.
QString usbDatabaseFolder(const QString& mountPoint, const QString& institutionId);
QString usbAdvertisingFolder(const QString& mountPoint, const QString& institutionId);
QString usbDatabaseFileName(const QDate& date);

// Writes the update: a copy of the source database marked as a portable update, and
// the advertising files. The source is never changed; a database file is written
// completely or not at all. Returns the database path, or an empty text with error.
QString prepareUsbFolder(const UsbFolderSpec& plan, QString* error = nullptr);

}  // namespace vxadmin
