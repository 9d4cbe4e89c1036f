/*
 * Sets up the launcher tests. The constructor resets the shared platform context and gives it the
 * test title and the Jet password from the settings, and the destructor resets it again. Station
 * files come from the schema code and platform files from the embedded template. Statements run
 * through a connection opened just for that call, and the error log is read back as the procedure
 * names it records.
 */
#include "LauncherFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/CreaRecursoPrin.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "db/Connection.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

namespace vx::test {

LauncherFixture::LauncherFixture() {
    resetContext();
    ctx().sTituloFormulario = kTitulo;
    credenciales().setPasswordBD(jetPassword());
    // A retry loop that never stops would hang the run: end the "program" instead.
    fakes.dialogs->onBox = [d = fakes.dialogs.get()](const ShownBox&) {
        // Once more than 20 boxes have been recorded, the box handler ends the run with
        // ProgramEnd{99}, so a loop that keeps showing errors ends instead of hanging the test.
        if (d->boxes.size() > 20) throw ProgramEnd{99};
    };
}

// Resetting again here keeps one test's title, password and connections from reaching the next
// test.
LauncherFixture::~LauncherFixture() { resetContext(); }

QString LauncherFixture::jetPassword() const { return Settings::instance().value(setting::JetPassword); }

QString LauncherFixture::stationPath() const { return app.filePath(QStringLiteral("Base de datos/VXDataBase.mdb")); }

QString LauncherFixture::createStation() {
    const QString path = stationPath();
    QDir().mkpath(app.databaseFolder());
    schema::createDatabaseFile(path, jetPassword(), schema::stationSchema());
    return path;
}

QString LauncherFixture::createPlatform(const QString& folder, bool companion) {
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/VXDBMSLocal.vxx");
    // ADD_FAILURE marks the test failed but lets it go on, so the path is returned either way.
    if (!CreaRecursoPrin(RecursoPlantillaBD, path)) ADD_FAILURE() << "template not written to " << path.toStdString();
    if (companion) {
        QFile f(folder + QStringLiteral("/VXDBMSLocal.mdb"));
        // Only the file's existence matters: it is opened for writing to create it empty, and it
        // closes when f leaves scope.
        if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "companion file not written";
    }
    return path;
}

// Each call builds and opens its own connection c, which lives only for this call.
void LauncherFixture::execOn(const QString& file, const QString& sql, const QVariantList& params) {
    db::Connection c;
    c.setConnectionString(db::jetConnectionString(file, jetPassword()));
    c.open();
    c.execute(sql, params);
}

db::Value LauncherFixture::valueOn(const QString& file, const QString& sql, const QVariantList& params) {
    db::Connection c;
    c.setConnectionString(db::jetConnectionString(file, jetPassword()));
    c.open();
    db::Recordset rs = c.execute(sql, params);
    // A query with no rows gives a null Value rather than reading a field.
    if (rs.eof()) return db::Value();
    return rs.field(0);
}

QStringList LauncherFixture::loggedProcedures() const {
    const QString log = QString::fromUtf8(app.readFile(QStringLiteral("Base de datos/LogVX.txt")));
    QStringList out;
    // Captures the rest of each "Procedimiento: " line; carriage returns are excluded so CRLF logs
    // give clean names. The regex is static, so it is compiled once.
    static const QRegularExpression line(QStringLiteral("Procedimiento: ([^\r\n]*)"));
    for (auto it = line.globalMatch(log); it.hasNext();) out << it.next().captured(1);
    return out;
}

}  // namespace vx::test
