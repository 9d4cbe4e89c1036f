#pragma once
// The platform database of one institution: a Local pair of files, or the
// institution's database on the platform's database server (see Server.h).
#include <QString>

namespace vx::db {
class Connection;
}

namespace vxadmin {

struct InstitutionSpec {
    QString id;       // 6 characters, upper case (ins_ide)
    QString ending;   // 4 characters: the rest of the 10-character platform ID
    QString name;
    int validityDays = 365;  // length of a student's membership
};

// Why plan cannot be used, or an empty text.
QString institutionProblem(const InstitutionSpec& plan);

// The file names of a Local platform database folder.
QString platformFile(const QString& folder);    // folder + "/VXDBMSLocal.vxx"
QString companionFile(const QString& folder);   // folder + "/VXDBMSLocal.mdb"

// Turns the template's placeholder institution into plan's (the only institution row
// afterwards) and stores the ending in TBL_PARAMETROS.Testo1. cloudDatabase: the
// institution's own database name on the server, empty for a Local database.
void setInstitution(vx::db::Connection& db, const InstitutionSpec& plan, const QString& cloudDatabase = {});

// Writes the Local pair into folder (which must exist): "VXDBMSLocal.vxx" from the
// program's template, keyed with jetPassword, holding plan's institution, and its
// companion "VXDBMSLocal.mdb". An existing pair is refused unless replace is set;
// then it is replaced only once the new pair is complete. On failure nothing new is
// left behind. Throws AdminError.
void createLocalPlatform(const QString& folder, const InstitutionSpec& plan, const QString& jetPassword,
                         const QString& templatePassword, bool replace);

// Opens a Local platform database (throws AdminError with the reason).
void openLocalPlatform(vx::db::Connection& db, const QString& file, const QString& jetPassword);

}  // namespace vxadmin
