// The access log: one row per accepted login. Writing it never decides the login: a row
// that cannot be written is recorded in the error log and the login goes on.

#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "db/DbError.h"
#include "login/Sesion.h"
#include "platform/Clock.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {
namespace {

// A Cloud row is written in a transaction of its own whose server id is read before the
// insert. When the line drops after the COMMIT left, that id tells after a reconnection
// whether this login's row was committed; the rows of other logins (the same pupil on
// the same workstation in the same second, or stamped by a wrong clock) play no part.
// A server being replaced (its standby promoted, the poolers pointed at it) takes no new
// session for some seconds: a login that goes on waits that long for its row, trying once a
// second, rather than go on without it. Past that the failure is recorded.
constexpr int kEsperaPorElServidorMs = 30000;
constexpr int kPausaEntreAperturasMs = 1000;

bool pasajera(const Error& e) {
    return e.errorClass() == ErrorClass::Unreachable || e.errorClass() == ErrorClass::TooManyUsers;
}

struct EscrituraEnCurso {
    qint64 xid = 0;
    int pid = 0;
    bool commitEnviado = false;
    QString institucion, usuario, fila;  // fila: the row's own xmin (a statement's savepoint)
};

QString estadoDeLaTransaccion(db::Connection& cn, qint64 xid) {
    db::Recordset rs = cn.execute("SELECT txid_status(?) AS estado", {xid});
    return rs.eof() ? QString() : rs["estado"].text();
}

// True when the row of the transaction is on the server. A transaction still open there
// (the server has not noticed the lost line yet) is ended first: until then its COMMIT
// may still arrive, and writing the row again could double it. Otherwise the row itself
// answers, found by the transaction that inserted it: after a failover the promoted standby
// may have given the same id to another transaction and call it committed, or never have
// seen the id at all; either way only a row of this transaction means this login is logged.
bool quedoEscrita(db::Connection& cn, const EscrituraEnCurso& e) {
    QString estado;
    try {
        estado = estadoDeLaTransaccion(cn, e.xid);
    } catch (const Error& falla) {
        if (falla.errorClass() == ErrorClass::Unreachable) throw;
        // An id in the server's future: a server that never saw this transaction.
    }
    if (estado == QLatin1String("in progress")) {
        // Same process and same transaction: never another login's session.
        cn.execute("SELECT pg_terminate_backend(pid, 5000) AS fin FROM pg_stat_activity "
                   "WHERE pid = ? AND backend_xid::text = ?",
                   {e.pid, QString::number(e.xid & 0xffffffffLL)});
        estado = estadoDeLaTransaccion(cn, e.xid);
    }
    if (estado == QLatin1String("in progress"))
        throw Error(db::dberr::ServerUnreachable,
                    "No se pudo saber si la fila de la bitácora de accesos se grabó: la transacción " +
                        QString::number(e.xid) + " sigue abierta en el servidor.");
    if (estado != QLatin1String("committed")) return false;  // aborted or unknown: nothing written
    db::Recordset rs = cn.execute("SELECT COUNT(*) AS filas FROM tbl_BitacoraDeAccesos "
                                  "WHERE ins_ide = ? AND usu_ide = ? AND xmin::text = ?",
                                  {e.institucion, e.usuario, e.fila});
    return !rs.eof() && rs["filas"].toLongLong() > 0;
}

void insertaEnTransaccion(db::Connection& cn, EscrituraEnCurso& e, const QVariantList& valores) {
    e = {};
    cn.beginTrans();
    try {
        db::Recordset rs = cn.execute("SELECT txid_current() AS xid, pg_backend_pid() AS pid");
        e.xid = rs["xid"].toLongLong();
        e.pid = rs["pid"].toInt();
        e.institucion = valores.value(0).toString();
        e.usuario = valores.value(1).toString();
        rs.close();
        rs = cn.execute("INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, Compilacion, Resolucion, MAC, "
                        "NombreDeLaPC, NombreDeLaSesion ) "
                        "VALUES(?,?,?, ?,?,?,?,?) RETURNING xmin::text AS fila",
                        valores);
        e.fila = rs.eof() ? QString() : rs["fila"].text();
        rs.close();
        e.commitEnviado = true;
        cn.commitTrans();
    } catch (const Error&) {
        if (cn.isOpen()) {
            try {
                cn.rollbackTrans();
            } catch (const Error&) {  // the server has already ended it
            }
        }
        throw;
    }
}

}  // namespace

void GrabaBitacoraDeAccesos() {
    Procedure p("ProcesosComunes", "GrabaBitacoraDeAccesos");
    PlatformContext& c = ctx();
    EscrituraEnCurso escritura;
    db::Connection* enUso = nullptr;
    // A connection that the server or its pooler dropped (a pooler restart, a failover in the
    // morning rush) is opened again without a question: at once, then while the server is
    // being replaced.
    const qint64 desde = services().clock->tickCount();
    const auto agotada = [&] { return services().clock->tickCount() - desde >= kEsperaPorElServidorMs; };
    for (;;) {
        const bool ok = p.tryRun([&] {
            p.step(100);
            enUso = c.cnLocalBD.get();
            db::Recordset rs = c.cnLocalBD->execute("SELECT TOP 1 GrabarBitacoraDeAccesos FROM TBL_PARAMETROS");
            if (rs.eof() || !rs["GrabarBitacoraDeAccesos"].toBool()) return;
            rs.close();
            const QString version = QString::number(c.iVersionPlataforma);
            const QString compilacion = QString::number(kVersionMayor) + "." + QString::number(kRevision);
            const QString resolucion = TextoDeResolucion(c.sngAnchoPantallaPx, c.sngAltoPantallaPx);
            p.step(110);
            if (c.iVersionPlataforma == 1) {
                c.cnLocalBD->execute(
                    "INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, Compilacion, Resolucion ) "
                    "VALUES(?,?,?, ?,?)",
                    {c.sIdInstitucion + c.sTerminacionID, c.sIdUsuario, version, compilacion, resolucion});
            } else if (c.iVersionPlataforma == 2) {
                enUso = c.cnServidor.get();
                p.step(120);
                if (escritura.commitEnviado && quedoEscrita(*c.cnServidor, escritura)) return;
                p.step(130);
                insertaEnTransaccion(*c.cnServidor,
                                     escritura,
                                     {c.sIdInstitucion, c.sIdUsuario, version, compilacion, resolucion,
                                      c.sEtiquetaDeEquipo, ObtenerNombreDeLaPC(), UsuarioActual()});
            }
        });
        if (ok) return;
        const Error falla = *p.failure();
        const bool lineaCaida = falla.errorClass() == ErrorClass::Unreachable && c.iVersionPlataforma == 2;
        if (!lineaCaida || !enUso || agotada()) {
            p.log(falla);
            return;
        }
        p.step(140);
        bool abierta = false;
        for (bool primera = true;; primera = false) {
            if (!primera) pause(kPausaEntreAperturasMs);
            p.clearFailure();
            abierta = p.tryRun([&] {
                enUso->close();
                enUso->open();
            });
            if (abierta || !pasajera(*p.failure()) || agotada()) break;
        }
        if (!abierta) {
            p.log(falla);
            p.log(*p.failure());
            return;
        }
    }
}

}  // namespace vx
