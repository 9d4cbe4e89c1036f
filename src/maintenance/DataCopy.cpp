/*
 * Copies an old platform database into a new one. The copy order is read on a separate read-only
 * connection. The new file is then opened exclusively with the old one attached as "anterior", and
 * Copia carries each table found in both files. The kept parameters and the level flags are merged
 * afterwards. Failures of class Other count as refused rows or columns and are logged and passed
 * over. Any other failure aborts the whole run, which then shows and logs the error and returns
 * false.
 */
#include "maintenance/DataCopy.h"

#include <QSet>

#include "core/Dialogs.h"
#include "core/Procedure.h"
#include "db/Connection.h"
#include "db/Engine.h"
#include "maintenance/CopyOrder.h"
#include "maintenance/MaintenanceSupport.h"
#include "maintenance/RepairView.h"

namespace vx {

namespace {

const QString kAnterior = QStringLiteral("anterior");

// SQL identifier quoting: inner double quotes are doubled, so a"b becomes "a""b".
QString quote(const QString& name) { return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"'; }
QString enAnterior(const QString& tabla) { return kAnterior + '.' + quote(tabla); }
QString enNueva(const QString& tabla) { return QStringLiteral("main.") + quote(tabla); }

// Rows or columns the new layout refuses are passed over; a failure of a whole file
// (damaged, locked, read-only, full, gone) stops the copy, so that the old database
// is never replaced by an incomplete one.
bool soloDeEstaFila(const Error& e) { return e.errorClass() == ErrorClass::Other; }

// A table that cannot be read is missing; a file that cannot be read is not a missing
// table: that failure stops the copy instead of leaving the table's rows behind.
bool existeTabla(db::Connection& cn, const QString& tablaCompleta, const char* procedimiento) {
    bool result = false;
    Procedure p(QStringLiteral("GenCode"), QString::fromLatin1(procedimiento));
    // tryRun keeps the failure in p instead of throwing, so it can be sorted below.
    const bool ok = p.tryRun([&] {
        p.step(100);
        // The whole statement is prepared and run; no row needs to travel.
        cn.execute("SELECT * FROM " + tablaCompleta + " WHERE 0 = 1");
        result = true;
    });
    if (!ok) {
        // A whole-file failure leaves this function. A row-level one is logged and reported as a
        // missing table.
        if (!soloDeEstaFila(*p.failure())) throw *p.failure();
        p.log(*p.failure());
    }
    return result;
}

QStringList columnas(db::Connection& cn, const QString& esquema, const QString& tabla) {
    QStringList out;
    db::Recordset rs = cn.execute("PRAGMA " + esquema + ".table_info(" + quote(tabla) + ")");
    for (; !rs.eof(); rs.moveNext()) out << rs["name"].toString();
    return out;
}

// Shares the connection and Procedure with the caller. copiando_ switches tolerante into its
// tolerant mode, and omitidas_ adds up the rows refused across all tables.
class Copia {
public:
    Copia(db::Connection& cn, Procedure& p, const CopyHooks& hooks) : cn_(cn), p_(p), hooks_(hooks) {}

    // Carries one table over; throws when the table could not be carried.
    void tabla(const QString& tabla) {
        // An old table without rows leaves the new table's own rows in place.
        if (cn_.execute("SELECT 1 FROM " + enAnterior(tabla) + " LIMIT 1").eof()) return;  // keeps the template's rows

        const QStringList nuevas = columnas(cn_, QStringLiteral("main"), tabla);
        QSet<QString> viejas;
        // Column names are matched ignoring case but written with the new layout's spelling: old
        // "idalumno" and new "IdAlumno" give "IdAlumno".
        for (const QString& c : columnas(cn_, kAnterior, tabla)) viejas.insert(c.toLower());
        QStringList comunes;
        for (const QString& c : nuevas)
            if (viejas.contains(c.toLower())) comunes << quote(c);
        if (comunes.isEmpty())
            throw Error(err::InvalidProcedureCall,
                        QStringLiteral("La tabla %1 no tiene columnas en común con la versión anterior").arg(tabla));
        const QString lista = comunes.join(QStringLiteral(", "));
        const QString copia = " INTO " + enNueva(tabla) + " (" + lista + ") SELECT " + lista + " FROM " + enAnterior(tabla);

        // Set before any change, so every later tolerante step passes over row-level failures.
        copiando_ = true;
        // The outer transaction holds the DELETE. The inner one lets a failed INSERT be rolled
        // back while the emptied table stays in the same unit.
        cn_.beginTrans();
        try {
            cn_.execute("DELETE FROM " + enNueva(tabla));
            cn_.beginTrans();
            try {
                cn_.execute("INSERT" + copia);
                cn_.commitTrans();
            } catch (const Error& e) {
                cn_.rollbackTrans();
                if (!soloDeEstaFila(e)) throw;
                // Some rows break a rule of the new layout: carry the others.
                const int copiadas = cn_.execute("INSERT OR IGNORE" + copia).recordsAffected();
                const qint64 total = cn_.execute("SELECT COUNT(*) FROM " + enAnterior(tabla)).field(0).toLongLong();
                omitidas_ += total - copiadas;
                p_.log(Error(e.number(), QStringLiteral("%1: %2 de %3 filas no se pudieron copiar. %4")
                                             .arg(tabla)
                                             .arg(total - copiadas)
                                             .arg(total)
                                             .arg(e.text())));
            }
            // The hook runs inside the table's transaction, so a throw from it undoes that table's
            // delete and insert.
            if (hooks_.beforeTableCommit) hooks_.beforeTableCommit(tabla);
            cn_.commitTrans();
        } catch (...) {
            // A failing rollback is ignored so that the original error is the one rethrown.
            SinImportarFallas([&] { cn_.rollbackTrans(); });
            throw;
        }
    }

    // Runs a step after the first copied table: a failure of single rows or columns
    // is logged and passed over, any other stops the copy.
    qint64 omitidas() const { return omitidas_; }

    // Until the first table copy starts, copiando_ is false and every failure goes straight to the
    // caller.
    template <class F>
    void tolerante(F&& f) {
        if (!copiando_) {
            f();
            return;
        }
        try {
            f();
        } catch (const Error& e) {
            if (!soloDeEstaFila(e)) throw;
            p_.log(e);
        }
    }

private:
    db::Connection& cn_;
    Procedure& p_;
    const CopyHooks& hooks_;
    bool copiando_ = false;
    qint64 omitidas_ = 0;
};

}  // namespace

// Column names of TBL_PARAMETROS, built once. They are matched ignoring case against both layouts.
const QStringList& ParametrosQueSeConservan() {
    static const QStringList list = {
        "CadenadeConexion", "Testo1", "Testo2", "Testo3", "Boolean1", "Boolean2", "Boolean3", "Entero1", "Entero2",
        "Entero3", "Fecha1", "Fecha2", "Fecha3", "Synchronized", "FirstTime", "PerfilPlataforma", "IdiomaPlataforma",
        "VersionPlataforma", "QuienFirma", "Puesto", "QuienFirma2", "Puesto2", "TextoLibre1", "TextoLibre2",
        "RecordatorioParaHacerRespaldosDeLaBDLocal", "FechaDeUltimaDescargaInfoResumen", "EsquemaContratado",
        "UsarDosFirmasEnLasCertificaciones", "DiasParaActualizarParametros", "ElProfesorPuedeActualizarParametros",
        "ElProfesorPuedeGenerarConstancias", "HabilitarEvaluaciones", "HabilitarAcreditaciones",
        "HabilitarCertificaciones", "HabilitarDiplomados", "MostrarOtrosCursosDisponibles", "PingError",
        "GrabarBitacoraDeAccesos", "PermitirAlumnoCambiarContrasena"};
    return list;
}

bool ExisteTablaEnLaBaseAnterior(db::Connection& Conexion, const QString& Tabla) {
    return existeTabla(Conexion, enAnterior(Tabla), "ExisteTablaEnLaBaseAnterior");
}

bool ExisteTablaEnLaBaseNueva(db::Connection& Conexion, const QString& Tabla) {
    return existeTabla(Conexion, enNueva(Tabla), "ExisteTablaEnLaBaseNueva");
}

bool CopiaDatosALaNuevaBaseDeDatos(const QString& RutaAnterior, const QString& RutaNueva, const CopyHooks& hooks,
                                   qint64* filasOmitidas) {
    const Strip strip(repairView());
    Procedure p(QStringLiteral("GenCode"), QStringLiteral("CopiaDatosALaNuevaBaseDeDatos"));
    const QString contrasena = ContrasenaJet();
    const bool ok = p.tryRun([&] {
        p.step(100);
        QStringList orden;
        {
            db::Connection anterior;
            anterior.setConnectionString(db::jetConnectionString(RutaAnterior, contrasena));
            anterior.setMode(db::adModeRead);
            anterior.open();
            orden = OrdenDeCopia(anterior);
            anterior.close();
        }

        p.step(110);
        strip.set(42);
        db::Connection cn;
        cn.setConnectionString(db::jetConnectionString(RutaNueva, contrasena));
        cn.setMode(db::adModeShareExclusive);
        cn.open();
        strip.set(43);
        p.step(120);
        // The old file is only read, and the exclusive lock of this connection covers it
        // too, so nobody changes it while it is copied.
        cn.execute("ATTACH DATABASE ? AS " + kAnterior + " KEY ?", {RutaAnterior, contrasena});
        strip.set(44);

        Copia copia(cn, p, hooks);
        for (int i = 0; i < orden.size(); ++i) {
            p.step(130);
            // The template describes more tables than the strip has room for up to 60.
            strip.set(qMin(60, qRound(44 + 16.0 * i / 20)));
            const QString& tabla = orden[i];
            // Empty entries are the padding of places no table took.
            if (tabla.isEmpty()) continue;
            const bool enLaAnterior = ExisteTablaEnLaBaseAnterior(cn, tabla);
            const bool enLaNueva = ExisteTablaEnLaBaseNueva(cn, tabla);
            // A table missing from either file, or unreadable at row level, is skipped.
            if (!enLaAnterior || !enLaNueva) continue;
            p.step(140);
            copia.tabla(tabla);
        }

        p.step(150);
        strip.set(60);
        copia.tolerante([&] {
            // Only the first row of each result is used, matched by its own idconf.
            db::Recordset viejo = cn.execute("SELECT * FROM " + enAnterior("TBL_PARAMETROS") + " WHERE idconf > 0;");
            strip.set(62);
            db::Recordset nuevo = cn.execute("SELECT idconf FROM " + enNueva("TBL_PARAMETROS") + " WHERE idconf > 0;");
            // Without a parameter row in either file there is nothing to merge.
            if (viejo.eof() || nuevo.eof()) return;
            strip.set(64);
            QSet<QString> enElViejo;
            for (int i = 0; i < viejo.fieldCount(); ++i) enElViejo.insert(viejo.fieldName(i).toLower());
            QSet<QString> enElNuevo;
            for (const QString& c : columnas(cn, QStringLiteral("main"), QStringLiteral("TBL_PARAMETROS")))
                enElNuevo.insert(c.toLower());
            // A Null in the old row keeps the new row's value.
            QStringList asignaciones;
            QVariantList valores;
            for (const QString& c : ParametrosQueSeConservan()) {
                if (!enElViejo.contains(c.toLower()) || !enElNuevo.contains(c.toLower())) continue;
                // Each assignment has its own placeholder for the old idconf. With two kept
                // columns the values are old id, old id, then the new id for the WHERE.
                asignaciones << quote(c) + " = COALESCE((SELECT " + quote(c) + " FROM " + enAnterior("TBL_PARAMETROS") +
                                    " WHERE idconf = ?), " + quote(c) + ")";
                valores << viejo["idconf"].variant();
            }
            if (asignaciones.isEmpty()) return;
            valores << nuevo["idconf"].variant();
            cn.execute("UPDATE " + enNueva("TBL_PARAMETROS") + " SET " + asignaciones.join(QStringLiteral(", ")) +
                           " WHERE idconf = ?",
                       valores);
            strip.set(66);
        });

        p.step(160);
        copia.tolerante([&] {
            db::Recordset niveles = cn.execute("SELECT * FROM " + enAnterior("TBL_NIVELES") + ";");
            if (niveles.eof()) return;
            strip.set(72);
            for (; !niveles.eof(); niveles.moveNext()) {
                // Each level row is tolerated on its own, so one refused update does not stop the
                // rest.
                copia.tolerante([&] {
                    const db::Value activo = niveles["Activo"];
                    int valor = 0;
                    if (!activo.isNull())
                        valor = activo.variant().typeId() == QMetaType::Bool ? (activo.toBool() ? -1 : 0) : activo.toInt();
                    cn.execute("UPDATE " + enNueva("TBL_NIVELES") + " SET Activo = ? WHERE IdDeNivel = ?;",
                               {valor, niveles["IdDeNivel"].variant()});
                });
            }
            strip.set(74);
        });

        p.step(170);
        cn.close();
        strip.set(76);
        // Only written when every step succeeded.
        if (filasOmitidas) *filasOmitidas = copia.omitidas();
    });
    if (ok) return true;
    const Error e = *p.failure();
    // The message is the error text, a paragraph break, then the function's name.
    MsgBox(e.text() + kParrafo + QStringLiteral("CopiaDatosALaNuevaBaseDeDatos"), vbOKOnly);
    p.log(e);
    return false;
}

}  // namespace vx
