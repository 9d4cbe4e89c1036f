/*
 * Opens and checks the connections the login needs. DBServer opens the distributor server
 * (cnServidor) and DBServerCloud the institution's cloud database (cnLocalBD). Both share one
 * retry loop that asks the user whether to try again and otherwise ends the program. The file also
 * validates the ID ending against TBL_DISTRIBUIDORES, loads the distributor connection string into
 * credenciales(), lets the cloud connect start early in the background, and reads the server date
 * into ctx(). Each connection is a shared_ptr in ctx(), created on first use and closed before a
 * retry, so the next attempt starts afresh.
 */
#include "login/ServerConnections.h"

#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "database/ConnectionRegistry.h"
#include "db/ServerRoute.h"
#include "login/Sesion.h"
#include "platform/Convert.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {
namespace {


bool servidorWebAlcanzable() {
    INetwork* n = services().network.get();
    // A missing network service counts as unreachable.
    if (!n) return false;
    const Settings& s = Settings::instance();
    // The timeout setting defaults to 5000 ms.
    return n->checkConnection(s.value(setting::WebCheckUrl, QString()),
                              s.value(setting::NetworkCheckTimeoutMs, "5000").toInt());
}

QString textoSinConexion(const Error& e) {
    // The error number and text follow the message after three line breaks.
    return "El Sistema no detectó una conexión con el Servidor Web Veltrano." + kCrLf + kCrLf +
           "El sistema se cerrará para que verifiques tu conexión de Internet e intentes nuevamente." + kCrLf +
           kCrLf + kCrLf + QString::number(e.number()) + " " + e.text();
}

// Also drops a connect still running in the background: a retry starts afresh.
void cierra(const std::shared_ptr<db::Connection>& cn) {
    if (cn) cn->close();
}

// The 10-character institution ID. A Cloud login stores the whole typed ID in
// sIdInstitucion; before that it holds the 6-character ID without its ending.
QString idCompletoDeLaInstitucion() {
    const PlatformContext& c = ctx();
    // With sIdInstitucion "ABC123" or any 10-character ID starting "ABC123", and sTerminacionID
    // "XY01", the result is "ABC123XY01". The ending always comes from sTerminacionID.
    return c.sIdInstitucion.left(6) + c.sTerminacionID;
}

void aplicaReglaDeSesion(bool& result) {
    const PlatformContext& c = ctx();
    // Only user IDs starting with E or P are checked against the session, and never for the
    // institution MEMBER01KR. A failed check turns a true result false, never the reverse.
    if ((c.sIdUsuario.startsWith('E') || c.sIdUsuario.startsWith('P')) &&
        idCompletoDeLaInstitucion() != QLatin1String("MEMBER01KR")) {
        if (!ValidaSesion(c.sIdUsuario, false)) result = false;
    }
}

// One attempt of a server connection: its outcome, whether it failed while opening
// (or testing) the connection, and whether it asked to start again.
struct Intento {
    bool result = false;
    bool faseDeApertura = false;
    bool reintentar = false;
};

// The retry loop of DBServer and DBServerCloud: runs attempts in the procedure until one
// finishes; a failure goes to the handler of its phase, which asks, closes what was half
// open and returns true to try again, or ends the program.
template <class Attempt, class EnApertura, class FueraDeApertura>
bool conReintentos(Procedure& p, Attempt&& intento, EnApertura&& falloAlAbrir, FueraDeApertura&& otroFallo) {
    for (;;) {
        // A fresh Intento on each pass, so flags from an earlier attempt never carry over.
        Intento i;
        const bool ok = p.tryRun([&] { intento(i); });
        if (ok) {
            // reintentar is set only after the user chose to retry, so the loop starts again
            // without calling a failure handler.
            if (i.reintentar) continue;
            return i.result;
        }
        const Error e = *p.failure();
        // A route the settings do not allow is recorded at once, whatever the user answers.
        if (db::isRefusedRoute(e)) p.log(e);
        // faseDeApertura is set just before an open or a test query and cleared right after. An
        // exception in between therefore goes to falloAlAbrir, and any other failure goes to
        // otroFallo. A handler returning true repeats the loop.
        if (!(i.faseDeApertura ? falloAlAbrir(e) : otroFallo(e))) return false;
    }
}

}  // namespace

bool DBServer() {
    PlatformContext& c = ctx();
    Procedure p("ProcesosComunes", "DBServer");
    return conReintentos(
        p,
        [&](Intento& i) {
            p.step(100);
            // When the server is unreachable, Yes closes the half-open connection and retries. No
            // returns false without a message and without End(), unlike DBServerCloud.
            if (!servidorWebAlcanzable()) {
                if (MsgBox("No se tiene acceso al Servidor Web Veltrano. Verifica tu conexión de Internet." + kCrLf +
                               kCrLf + "¿Quieres intentarlo nuevamente?",
                           vbYesNo | vbInformation) == vbYes) {
                    cierra(c.cnServidor);
                    i.reintentar = true;
                }
                return;
            }
            if (!c.cnServidor) c.cnServidor = std::make_shared<db::Connection>();
            // An already open connection is only probed with a query, and a failure of that probe
            // counts as an opening failure.
            if (c.cnServidor->isOpen()) {
                p.step(110);
                i.faseDeApertura = true;
                c.cnServidor->execute("SELECT Entero3 FROM TBL_PARAMETROS;");
                i.faseDeApertura = false;
                i.result = true;
                return;
            }
            p.step(120);
            // Loads the distributor string into credenciales() for the next step. When no
            // distributor row matches, the string already held is used.
            DistribuidorValido();
            p.step(130);
            c.cnServidor->setConnectionString(credenciales().cadenaDeConexionDistribuidor());
            c.cnServidor->setMode(db::adModeShareDenyNone);
            i.faseDeApertura = true;
            c.cnServidor->open();
            i.faseDeApertura = false;
            i.result = true;
        },
        [&](const Error& e) {
            if (MsgBox("El Sistema no puede establecer conexión con el Servidor Web Veltrano. Verifica tu conexión "
                       "de Internet." +
                           kCrLf + kCrLf + "¿Quieres intentarlo nuevamente?",
                       vbYesNo | vbInformation) == vbYes) {
                cierra(c.cnServidor);
                return true;
            }
            MsgBox("El sistema se cerrará.", vbInformation);
            MuestraBarradeTareasDeWindows();
            // Refused routes were logged by the loop already, so they are not logged twice.
            if (!db::isRefusedRoute(e)) p.log(e);  // already recorded
            End();
        },
        [&](const Error& e) -> bool {
            MsgBox(textoSinConexion(e), vbInformation);
            MuestraBarradeTareasDeWindows();
            p.log(e);
            End();
        });
}

bool DistribuidorValido() {
    bool result = false;
    Procedure p("ProcesosComunes", "DistribuidorValido");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        if (!ConectaVXDataBase()) return;
        p.step(110);
        // Matches the context's ID ending and the major version, so rows of other versions are
        // ignored.
        db::Recordset rs = c.cnVXDataBase->execute(
            "SELECT BaseDistribuidor FROM TBL_Distribuidores WHERE TerminacionDeID = ? AND Version = ?",
            {c.sTerminacionID, QString::number(kVersionMayor)});
        p.step(120);
        // No row leaves the stored string unchanged, yet the result is still true. It is false
        // only when the station database can't be reached or a step throws.
        if (!rs.eof()) credenciales().setCadenaDeConexionDistribuidor(CadenaDeConexionServidor(rs["BaseDistribuidor"].toString()));
        rs.close();
        result = true;
    });
    return result;
}

bool LaTerminacionDelIDEsValida(const QString& ID) {
    bool result = false;
    Procedure p("ProcesosComunes", "LaTerminacionDelIDEsValida");
    p.run([&] {
        p.step(100);
        if (!ConectaVXDataBase()) return;
        p.step(110);
        // Only the last four characters of the trimmed, upper-cased ID are looked up. For example,
        // " abc123xy01 " gives "XY01"; an ID shorter than four characters is looked up whole.
        const QString terminacion = ID.trimmed().toUpper().right(4);
        db::Recordset rs = ctx().cnVXDataBase->execute(
            "SELECT TerminacionDeID FROM TBL_DISTRIBUIDORES WHERE TerminacionDeID = ? AND Version = ?",
            {terminacion, QString::number(kVersionMayor)});
        result = !rs.eof();
        rs.close();
    });
    return result;
}

QString FormaAlternativaDeLaContrasena(const QString& cadena) {
    const QString clave = QStringLiteral("Password=");
    const int inicio = cadena.indexOf(clave);
    // Without a "Password=" key, the string comes back unchanged.
    if (inicio < 0) return cadena;
    QString valor = cadena.mid(inicio + clave.size());
    // The value runs to the last semicolon of the rest of the string. When more fields follow the
    // password, they become part of the value.
    const int fin = valor.lastIndexOf(';');
    if (fin >= 0) valor = valor.left(fin);
    const QString limpio = QString(valor).remove('@');
    QString resultado = QString(cadena).remove('@');
    // An empty cleaned value returns the string with only its at signs removed.
    if (limpio.isEmpty()) return resultado;
    // Every occurrence of the cleaned value is prefixed, including any in other fields. For
    // example, "Server=s;Password=p@w;" gives value "p@w", cleaned "pw", and the result
    // "Server=s;Password=@pw;".
    resultado.replace(limpio, "@" + limpio);
    return resultado;
}

bool DBServerCloud() {
    PlatformContext& c = ctx();
    Procedure p("ProcesosComunes", "DBServerCloud");
    // Shared by every attempt of this call, so the alternative form is tried at most once per
    // DBServerCloud call. The changed string stays in credenciales() afterwards.
    bool formaAlternativaProbada = false;
    return conReintentos(
        p,
        [&](Intento& i) {
            p.step(100);
            if (!servidorWebAlcanzable()) {
                if (MsgBox("No se tiene acceso al Servidor Web Veltrano. Verifica tu conexión de Internet." + kCrLf +
                               kCrLf + kCrLf + "¿Deseas intentarlo nuevamente?",
                           vbYesNo | vbInformation) == vbYes) {
                    cierra(c.cnLocalBD);
                    i.reintentar = true;
                    return;
                }
                // Unlike DBServer, a No here ends the program at once.
                End();
            }
            if (!c.cnLocalBD) c.cnLocalBD = std::make_shared<db::Connection>();
            if (c.cnLocalBD->isOpen()) {
                p.step(110);
                i.faseDeApertura = true;
                c.cnLocalBD->execute("SELECT Entero3 FROM TBL_PARAMETROS;");
                i.faseDeApertura = false;
                i.result = true;
                p.step(120);
                // On an already open connection, the session rule is skipped while bPrimeraVez is
                // set.
                if (!c.bPrimeraVez) aplicaReglaDeSesion(i.result);
                return;
            }
            p.step(130);
            c.cnLocalBD->setConnectionString(credenciales().cadenaDeConexionCloud());
            c.cnLocalBD->setMode(db::adModeShareDenyNone);
            i.faseDeApertura = true;
            // When AdelantaLaConexionCloud started a background connect, this open takes that
            // connection or its failure.
            c.cnLocalBD->open();
            i.faseDeApertura = false;
            i.result = true;
            p.step(140);  // the password of the string that opened it: credenciales().contrasenaCloud()
            p.step(150);
            // After a fresh open, the session rule runs only when a user ID is already known.
            if (!c.sIdUsuario.isEmpty()) aplicaReglaDeSesion(i.result);
        },
        [&](const Error& e) {
            // The alternative password form is tried once; a second refusal falls to the question.
            const bool loginRechazado = e.errorClass() == ErrorClass::LoginFailed ||
                                        e.text().toUpper().contains(QLatin1String("LOGIN FAILED FOR USER"));
            // A login refusal is recognised by its error class or by the server's message text
            // compared in upper case. Other opening failures go straight to the question.
            if (!formaAlternativaProbada && loginRechazado) {
                formaAlternativaProbada = true;
                credenciales().setCadenaDeConexionCloud(FormaAlternativaDeLaContrasena(credenciales().cadenaDeConexionCloud()));
                cierra(c.cnLocalBD);
                return true;
            }
            if (MsgBox("El Sistema no puede establecer conexión con el Servidor Web Veltrano. Verifica tu conexión "
                       "de Internet." +
                           kCrLf + kCrLf + "¿Deseas intentar nuevamente?",
                       vbYesNo | vbInformation) == vbYes) {
                cierra(c.cnLocalBD);
                return true;
            }
            if (!db::isRefusedRoute(e)) p.log(e);  // already recorded
            End();
        },
        [&](const Error& e) -> bool {
            MsgBox(textoSinConexion(e), vbInformation);
            p.log(e);
            MuestraBarradeTareasDeWindows();
            End();
        });
}

void AdelantaLaConexionCloud(const QString& cadena) {
    auto& cn = ctx().cnLocalBD;
    if (!cn) cn = std::make_shared<db::Connection>();
    // A connection that is already open or opening is left alone, and the new string is ignored.
    if (cn->isOpen() || cn->isOpening()) return;
    cn->setConnectionString(cadena);
    cn->setMode(db::adModeShareDenyNone);
    cn->beginOpen();
}

void DescartaLaConexionCloudAdelantada() {
    const auto& cn = ctx().cnLocalBD;
    // Only a connect still in progress is dropped; an open connection stays open.
    if (cn && cn->isOpening()) cn->close();
}

bool FechaServer() {
    bool result = false;
    Procedure p("ProcesosComunes", "FechaServer");
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        // Platform version 2 takes the date from the distributor server. Version 1 first stamps
        // Now() into TBL_GETDATE, and any other value only reads the table.
        if (c.iVersionPlataforma == 2) {
            c.dFechaServidor = ConsultaFechaYhoraDelServidor();
            result = true;
            return;
        }
        p.step(110);
        if (c.iVersionPlataforma == 1) c.cnLocalBD->execute("UPDATE TBL_GETDATE SET vGETDATE = Now();");
        p.step(120);
        db::Recordset rs = c.cnLocalBD->execute("SELECT * FROM TBL_GETDATE;");
        // The local clock, from the clock service when present, is the fallback when TBL_GETDATE
        // has no row.
        QDateTime fecha = services().clock ? services().clock->now() : QDateTime::currentDateTime();
        if (!rs.eof()) fecha = rs["vGETDATE"].toDateTime();
        rs.close();
        c.dFechaServidor = fecha;
        result = true;
    });
    return result;
}

QDateTime ConsultaFechaYhoraDelServidor() {
    // fechaCero() stays the result when DBServer returns false or the query has no row. Only a
    // failed run falls back to the local clock.
    QDateTime result = fechaCero();
    Procedure p("GenCode", "ConsultaFechaYhoraDelServidor");
    const bool ok = p.run([&] {
        p.step(100);
        if (!DBServer()) return;
        p.step(110);
        db::Recordset rs = ctx().cnServidor->execute("Set DateFormat dmy Select getdate()");
        if (!rs.eof()) result = rs.field(0).toDateTime();
        rs.close();
    });
    if (!ok) result = services().clock ? services().clock->now() : QDateTime::currentDateTime();
    return result;
}

}  // namespace vx
