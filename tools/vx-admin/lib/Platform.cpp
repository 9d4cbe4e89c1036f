/*
 * Checks an institution plan, builds a Local platform database from the template embedded in the
 * program, and writes the plan into a database's institution and parameter rows.
 * createLocalPlatform drives the build. It writes the template to a ".part" file, opens it with
 * the template password, rekeys it when the target password differs and stores the institution. It
 * then creates the companion as its own ".part" file, and only after that renames both over their
 * final names. setInstitution needs an already open connection; openLocalPlatform leaves db closed
 * whenever it throws.
 */
#include "Platform.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>

#include "AdminError.h"
#include "database/CreaRecursoPrin.h"
#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "platform/AtomicWrite.h"
#include "platform/Error.h"

namespace vxadmin {

namespace {

// Files under construction sit beside their final names and are renamed at the end.
QString partName(const QString& file) { return file + QStringLiteral(".part"); }

// A resource that cannot be opened is reported as the program lacking the template; the whole
// template is read into memory before the write.
void writeTemplate(const QString& path) {
    QFile source(vx::rutaDelRecurso(vx::RecursoPlantillaBD));
    if (!source.open(QIODevice::ReadOnly)) throw AdminError("este programa no lleva la plantilla de la base de datos");
    const QByteArray data = source.readAll();
    const vx::atomic::Result written = vx::atomic::writeFile(path, data, vx::atomic::kKeepMode, false);
    if (!written.ok()) throw AdminError("no se puede escribir " + written.text);
}

// Replaces target by part in one step (rename(2) replaces an existing file).
void putInPlace(const QString& part, const QString& target) {
    // rename replaces the target in one step only within one filesystem; each part file sits in
    // the same folder as its target.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        throw AdminError("no se puede colocar el archivo nuevo en " + target);
}

}  // namespace

QString institutionProblem(const InstitutionSpec& s) {
    // Example: id "AB12CD" with ending "EF34" passes, while "ab12cd" fails, since nothing is
    // upper-cased here.
    static const QRegularExpression id(QStringLiteral("^[A-Z0-9]{6}$")), ending(QStringLiteral("^[A-Z0-9]{4}$"));
    if (!id.match(s.id).hasMatch()) return "el ID de institución '" + s.id + "' no tiene 6 letras o dígitos";
    if (!ending.match(s.ending).hasMatch()) return "la terminación del ID '" + s.ending + "' no tiene 4 letras o dígitos";
    // The name is trimmed before both tests, so a name of spaces counts as empty, and surrounding
    // spaces do not count toward the 255 limit.
    if (s.name.trimmed().isEmpty()) return QStringLiteral("el nombre de la institución está vacío");
    if (s.name.trimmed().size() > 255) return QStringLiteral("el nombre de la institución tiene más de 255 caracteres");
    if (s.validityDays < 1 || s.validityDays > 36500) return QStringLiteral("la vigencia de los alumnos debe ser de 1 a 36500 días");
    return {};
}

QString platformFile(const QString& folder) { return folder + QStringLiteral("/VXDBMSLocal.vxx"); }
QString companionFile(const QString& folder) { return folder + QStringLiteral("/VXDBMSLocal.mdb"); }

void setInstitution(vx::db::Connection& db, const InstitutionSpec& plan, const QString& cloudDatabase) {
    if (const QString problem = institutionProblem(plan); !problem.isEmpty()) throw AdminError(problem);
    const QDateTime now = QDateTime::currentDateTime();
    const bool cloud = !cloudDatabase.isEmpty();

    // All ids are read before the transaction. Two or more rows are refused with no change; zero
    // rows lead to an insert, and one row is renamed to plan.id.
    QStringList existing;
    for (auto rs = db.execute(QStringLiteral("SELECT ins_ide FROM TBL_INSTITUCION")); !rs.eof(); rs.moveNext())
        existing << rs["ins_ide"].text();
    if (existing.size() > 1)
        throw AdminError(QStringLiteral("la base de datos ya tiene %1 instituciones").arg(existing.size()));

    db.beginTrans();
    try {
        // After this step a row with plan.id exists in either case, so the next UPDATE can find it
        // by plan.id.
        if (existing.isEmpty())
            db.execute(QStringLiteral("INSERT INTO TBL_INSTITUCION (ins_ide) VALUES (?)"), {plan.id});
        else
            db.execute(QStringLiteral("UPDATE TBL_INSTITUCION SET ins_ide = ? WHERE ins_ide = ?"), {plan.id, existing[0]});
        // A database provisioned now carries current parameters: its last update is today.
        db.execute(QStringLiteral("UPDATE TBL_INSTITUCION SET ins_nom = ?, ins_fec_alta = ?, ins_fec_reg = ?, "
                                  "ins_DiasDeVigenciaDeAlumnos = ?, Cloud = ?, CadenaDeConexionCloud = ?, "
                                  "FechaDeUltimaSincronizacion = ? WHERE ins_ide = ?"),
                   {plan.name.trimmed(), now, now, plan.validityDays, cloud, cloudDatabase, now, plan.id});
        // There is no WHERE clause, so every TBL_PARAMETROS row receives the ending.
        db.execute(QStringLiteral("UPDATE TBL_PARAMETROS SET Testo1 = ?"), {plan.ending});
        db.commitTrans();
    } catch (const vx::Error& e) {
        db.rollbackTrans();
        throw AdminError("no se pudo guardar la institución: " + e.text());
    }
}

// Checking for a file first gives a plain message before the engine tries to open it.
void openLocalPlatform(vx::db::Connection& db, const QString& file, const QString& jetPassword) {
    if (!QFileInfo(file).isFile()) throw AdminError("no existe la base de datos " + file);
    db.setConnectionString(vx::db::jetConnectionString(file, jetPassword));
    try {
        db.open();
        // Reading Plataforma proves that the key opens the file and that it has the platform's
        // parameter table. A WrongPassword failure gets its own message.
        db.execute(QStringLiteral("SELECT Plataforma FROM TBL_PARAMETROS"));
    } catch (const vx::Error& e) {
        db.close();
        if (e.errorClass() == vx::ErrorClass::WrongPassword)
            throw AdminError(file + " rechaza la contraseña de base de datos de los ajustes");
        throw AdminError("no se puede abrir " + file + ": " + e.text());
    }
}

void createLocalPlatform(const QString& folder, const InstitutionSpec& plan, const QString& jetPassword,
                         const QString& templatePassword, bool replace) {
    if (const QString problem = institutionProblem(plan); !problem.isEmpty()) throw AdminError(problem);
    if (!QFileInfo(folder).isDir()) throw AdminError("no existe la carpeta " + folder);
    const QString file = platformFile(folder), companion = companionFile(folder);
    if (!replace && (QFileInfo::exists(file) || QFileInfo::exists(companion)))
        throw AdminError(folder + " ya contiene una base de datos de la plataforma; usa --force para reemplazarla");

    // Part files left by an interrupted earlier run are removed first, so both are created from
    // nothing.
    const QString filePart = partName(file), companionPart = partName(companion);
    QFile::remove(filePart);
    QFile::remove(companionPart);
    try {
        writeTemplate(filePart);
        {
            vx::db::Connection db;
            openLocalPlatform(db, filePart, templatePassword);
            // The file is opened with the template's password and then rekeyed, so it ends up
            // keyed with jetPassword; the engine is treated as SqlCipherEngine.
            if (jetPassword != templatePassword)
                static_cast<vx::db::SqlCipherEngine*>(db.engine())->rekey(jetPassword);
            setInstitution(db, plan);
            // The connection is closed at the end of this block, before the file is renamed.
            db.close();
        }
        // The companion only has to exist beside the database; it is a database of
        // its own with the same password, as the folder's tools expect.
        vx::db::createJetDatabase(companionPart, jetPassword);
        // The renames run only after both part files are complete.
        putInPlace(filePart, file);
        putInPlace(companionPart, companion);
    } catch (const vx::Error& e) {
        QFile::remove(filePart);
        QFile::remove(companionPart);
        throw AdminError("no se pudo crear la base de datos en " + folder + ": " + e.text());
    } catch (...) {
        QFile::remove(filePart);
        QFile::remove(companionPart);
        throw;
    }
}

}  // namespace vxadmin
