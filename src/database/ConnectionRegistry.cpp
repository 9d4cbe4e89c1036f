/*
 * Builds the connection strings of the station database (a Jet file under the machine data folder)
 * and of the platform server, creates the context's three shared connections, and keeps the
 * station connection usable with one retry. Server strings take host, port, password and failover
 * partner from the settings, unless an institution's entry names its own data source. The station
 * database also carries the cloud connection string: LeeLaCadenaDeConexion reads it and then
 * blanks it, and GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal writes it back.
 */
#include "database/ConnectionRegistry.h"

#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "db/Connection.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace vx {

QString RutaBaseDeLaEstacion() {
    return files::resolve(machineDataFolder() + "/Base de datos/VXDataBase.mdb");
}

QString CadenaDeConexionJet(const QString& rutaArchivo, const QString& password) {
    return db::jetConnectionString(rutaArchivo, password);
}

QString HostDelServidor() {
    const QString host = Settings::instance().value(setting::ServerHost);
    const QString port = Settings::instance().value(setting::ServerPort).trimmed();
    // An empty port, or 5432, leaves the host alone. Any other port follows a comma: host "db01"
    // with port "6543" gives "db01,6543".
    if (port.isEmpty() || port == QLatin1String("5432")) return host;
    return host + "," + port;
}

QString CompaneroDeConmutacion() {
    return Settings::instance().value(setting::ServerFailoverPartner, QString()).trimmed();
}

QString CadenaDeConexionServidor(const QString& baseDeDatos) {
    const QString password = Settings::instance().value(setting::ServerPassword);
    // A plain database name (no '=') goes to the settings' host and failover partner.
    if (!baseDeDatos.contains('='))
        return db::serverConnectionString(HostDelServidor(), baseDeDatos, password, CompaneroDeConmutacion());
    // An institution on another server than the platform's: only its address (with its
    // failover partner) and the database are taken from the entry; the login is always
    // the database's own and the password the settings' one, whatever else the entry says.
    const db::ConnectionString entrada = db::ConnectionString::parse(baseDeDatos);
    const QString servidor = entrada.dataSource.trimmed();
    // An entry without a data source falls back to the settings' host and partner, keeping only
    // its catalog.
    if (servidor.isEmpty())
        return db::serverConnectionString(HostDelServidor(), entrada.initialCatalog, password,
                                          CompaneroDeConmutacion());
    // Here the partner is the entry's own, even when it is empty.
    return db::serverConnectionString(servidor, entrada.initialCatalog, password, entrada.failoverPartner);
}

// Each call replaces all three connections with new default-built ones, releasing whatever the
// context held before.
void CreaInstansciasDeConexionABasesDeDatos() {
    Procedure p("ProcesosComunes", "CreaInstansciasDeConexionABasesDeDatos");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        c.cnLocalBD = std::make_shared<db::Connection>();
        p.step(110);
        c.cnServidor = std::make_shared<db::Connection>();
        p.step(120);
        c.cnVXDataBase = std::make_shared<db::Connection>();
    });
}

// Returns true when the station connection is usable: an open one must pass a test query, and a
// closed one is rebuilt from the station path and database password, then opened. tryRun keeps
// failures out of the log so the loop below decides.
bool ConectaVXDataBase() {
    bool result = false;
    Procedure p("ProcesosComunes", "ConectaVXDataBase");
    // At most one reconnection: after it the connection is closed, so a second
    // failure always ends in the log.
    for (int pass = 0; pass < 2; ++pass) {
        result = false;
        const bool ok = p.tryRun([&] {
            auto& cn = ctx().cnVXDataBase;
            // A null connection is created first rather than dereferenced.
            if (!cn) cn = std::make_shared<db::Connection>();
            if (cn->isOpen()) {
                p.step(100);
                // The query only proves that an open connection still reaches the file; its rows
                // are discarded.
                cn->execute("SELECT Entero3 FROM TBL_PARAMETROS;");
                result = true;
                return;
            }
            p.step(110);
            // A closed connection is replaced, not reopened, so nothing from an earlier setup
            // carries over.
            cn = std::make_shared<db::Connection>();
            cn->setConnectionString(CadenaDeConexionJet(RutaBaseDeLaEstacion(), credenciales().passwordBD()));
            // Shared mode lets other processes open the same file at the same time.
            cn->setMode(db::adModeShareDenyNone);
            p.step(120);
            cn->open();
            result = true;
        });
        if (ok) return result;
        auto& cn = ctx().cnVXDataBase;
        // Only a failure on a connection that is still open earns the retry. It is closed, dropped
        // and, after a pause, replaced by a fresh one for the second pass to open. A failure on a
        // closed connection is logged at once.
        if (pass == 0 && cn && cn->isOpen()) {
            cn->close();
            cn.reset();
            // Without a clock service the retry follows immediately.
            if (services().clock) services().clock->pause(500);
            cn = std::make_shared<db::Connection>();
            continue;
        }
        // Logged here with the step reached, since tryRun logged nothing.
        p.log(*p.failure());
        return false;
    }
    return result;
}

// Returns the stored cloud string trimmed, or empty when the station database is unreachable, has
// no row or holds null. The stored value is then blanked, so a second call finds nothing.
QString LeeLaCadenaDeConexion() {
    QString result;
    Procedure p("ProcesosComunes", "LeeLaCadenaDeConexion");
    p.run([&] {
        p.step(100);
        if (!ConectaVXDataBase()) return;
        db::Connection& cn = *ctx().cnVXDataBase;
        p.step(110);
        db::Recordset rs = cn.execute("SELECT TOP 1 CadenaDeConexion FROM TBL_PARAMETROS");
        if (!rs.eof() && !rs["CadenaDeConexion"].isNull()) result = rs["CadenaDeConexion"].toString().trimmed();
        rs.close();
        p.step(120);
        // The column is blanked in every row even when nothing was read. If this update fails, the
        // value already read is still returned.
        cn.execute("UPDATE TBL_PARAMETROS SET CadenaDeConexion=''");
    });
    return result;
}

void GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal() {
    Procedure p("GenCode", "GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal");
    p.run([&] {
        p.step(100);
        // Only the Cloud profile (2) stores the institution's cloud string; any other profile
        // writes an empty text, clearing it.
        const QString valor = ctx().iVersionPlataforma == 2 ? ctx().sCadenaCloudDeLaInstitucion : QString();
        p.step(110);
        // The value is bound as a parameter. An unreachable station database skips the write,
        // logged only by ConectaVXDataBase.
        if (ConectaVXDataBase())
            ctx().cnVXDataBase->execute("UPDATE TBL_Parametros SET CadenaDeConexion = ?", {valor});
    });
}

}  // namespace vx
