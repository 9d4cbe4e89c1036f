/*
 * Undoes changes that other platform programs made to the mail client's registry settings for the
 * current user. RegresaElEntornoDeOutlook first puts back the default profile kept under ZXCVX and
 * removes the platform's own profile. It then reads the backed-up values from TBL_OUTLOOK in the
 * station database and writes each one back as a DWORD or a string. The rows are deleted only when
 * every supported row was written.
 */
#include <QVariant>
#include <vector>

#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "database/ConnectionRegistry.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Value.h"
#include "workstation/EntornoComun.h"
#include "workstation/EntornoVeltrano.h"
#include "workstation/cQueryReg.h"

namespace vx {
namespace {

const QString kOffice = QStringLiteral("SOFTWARE\\Microsoft\\Office\\16.0");
const QString kOutlook = QStringLiteral("SOFTWARE\\Microsoft\\Office\\16.0\\Outlook");
const QString kPerfilVeltrano = QStringLiteral("SOFTWARE\\Microsoft\\Office\\16.0\\Outlook\\Profiles\\VeltranoApp");

const QString kCreaTablaOutlook = QStringLiteral("CREATE TABLE TBL_OUTLOOK(") +
                                  QStringLiteral("NombreDeValor varchar(100) NOT NULL,") +
                                  QStringLiteral("ValorOriginal varchar(50) NOT NULL, ") +
                                  QStringLiteral("TipoDeValor varchar(1) NOT NULL, ") +
                                  QStringLiteral("Ruta varchar(255) NOT NULL, ") +
                                  QStringLiteral("RutaHastaValor varchar(255) NOT NULL);");

// One row of TBL_OUTLOOK: the value name, the original value, the type letter ("D" for DWORD, "C"
// for string) and the key path the value is written under.
struct Respaldo {
    QString nombre;
    QString valor;
    QString tipo;
    QString ruta;
};

// Other programs of the platform switch Outlook to their own profile and keep the
// user's one in "ZXCVX"; both are undone here. Nothing of this is logged.
void RegresaElPerfilDeOutlook() {
    cQueryReg reg;
    // Without this version key there is no profile setting to restore.
    if (!reg.ExistKey(kOffice)) return;
    const QString respaldo = reg.GetReg(kOutlook, QStringLiteral("ZXCVX"), HKEY_CURRENT_USER).toString();
    if (!respaldo.isEmpty()) {
        // The backup is deleted only after DefaultProfile has been written from it, so the user's
        // profile name is never removed before it has been put back.
        reg.SetReg(kOutlook, QStringLiteral("DefaultProfile"), respaldo, HKEY_CURRENT_USER, REG_SZ, true);
        reg.DeleteValue(kOutlook, QStringLiteral("ZXCVX"));
    }
    if (reg.ExistKey(kPerfilVeltrano)) reg.DeleteKey(kPerfilVeltrano);
}

}  // namespace

void RegresaElEntornoDeOutlook() {
    Procedure p("ProcesosComunes", "RegresaElEntornoDeOutlook");
    p.run([&] {
        p.step(100);
        // A failure on the profile is ignored, so the table restore still runs.
        entorno::ignoraFallas(RegresaElPerfilDeOutlook);
        p.step(110);
        RegresarValoresOriginalesRespaldadosEnTablaOutlookenBD();
    });
}

void RegresarValoresOriginalesRespaldadosEnTablaOutlookenBD() {
    Procedure p("ProcesosComunes", "RegresarValoresOriginalesRespaldadosEnTablaOutlookenBD");
    p.run([&] {
        // A station database without the table gets it now; its rows come from the
        // other programs, so there is nothing to restore on this start.
        p.step(100);
        // The table counts as present only when the connection opens and a SELECT on it succeeds.
        // Otherwise creation is tried on an open connection, and a failure there is ignored.
        const bool hayTabla = ConectaVXDataBase() && entorno::ignoraFallas([] {
            ctx().cnVXDataBase->execute(QStringLiteral("SELECT * FROM TBL_OUTLOOK")).close();
        });
        if (!hayTabla) {
            entorno::ignoraFallas([] {
                const auto& cn = ctx().cnVXDataBase;
                if (cn && cn->isOpen()) cn->execute(kCreaTablaOutlook);
            });
            return;
        }

        p.step(110);
        std::vector<Respaldo> respaldos;
        db::Recordset rs = ctx().cnVXDataBase->execute(
            QStringLiteral("SELECT NombreDeValor,ValorOriginal,TipoDeValor,Ruta,RutaHastaValor FROM TBL_OUTLOOK;"));
        // Every row is read into memory and the recordset is closed before any registry write.
        for (; !rs.eof(); rs.moveNext())
            respaldos.push_back({rs["NombreDeValor"].text(), rs["ValorOriginal"].text(), rs["TipoDeValor"].text(),
                                 rs["Ruta"].text()});
        rs.close();

        p.step(120);
        QStringList restaurados;
        for (const Respaldo& r : respaldos) {
            bool escrito = false;
            // Rows whose type letter is neither D nor C are skipped and are not added to the
            // deletion list, so they stay in the table.
            if (r.tipo == QLatin1String("D"))
                escrito = RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDDecimal(r.nombre, r.valor, r.ruta);
            else if (r.tipo == QLatin1String("C"))
                escrito = RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDCadena(r.nombre, r.valor, r.ruta);
            else
                continue;
            // A row that could not be restored keeps every row: the next start writes them again.
            if (!escrito) return;
            restaurados << r.nombre;
        }

        p.step(130);
        if (!restaurados.isEmpty()) EliminarValorOriginalDeUsuarioRespaldadoEnTablaDeOutlookDeBD(restaurados);
    });
}

bool RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDDecimal(const QString& sNombreDeValor,
                                                           const QString& sValorOriginal, const QString& sRuta) {
    bool result = false;
    Procedure p("ProcesosComunes", "RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDDecimal");
    p.run([&] {
        p.step(100);
        const qint64 numero = db::Value(QVariant(sValorOriginal)).toLongLong();  // 13 when it is no number
        // A DWORD holds any 32-bit pattern, written signed or unsigned.
        if (numero < -2147483648LL || numero > 4294967295LL) db::fail(db::dberr::Overflow, QStringLiteral("Overflow"));
        p.step(110);
        cQueryReg reg;
        // For example, "4294967295" passes the range check and is written as a DWORD, while
        // "4294967296" fails it with Overflow; result turns true only when this write is reached.
        reg.SetReg(sRuta, sNombreDeValor, QVariant(numero), HKEY_CURRENT_USER, REG_DWORD, true);
        result = true;
    });
    return result;
}

bool RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDCadena(const QString& sNombreDeValor,
                                                          const QString& sValorOriginal, const QString& sRuta) {
    bool result = false;
    Procedure p("ProcesosComunes", "RegresaValorOriginalDeUsuarioDeTablaOutlookDeBDCadena");
    p.run([&] {
        p.step(100);
        cQueryReg reg;
        // Written as REG_SZ exactly as stored, with no conversion or range check.
        reg.SetReg(sRuta, sNombreDeValor, sValorOriginal, HKEY_CURRENT_USER, REG_SZ, true);
        result = true;
    });
    return result;
}

bool EliminarValorOriginalDeUsuarioRespaldadoEnTablaDeOutlookDeBD(const QStringList& sNombres) {
    bool result = false;
    Procedure p("ProcesosComunes", "EliminarValorOriginalDeUsuarioRespaldadoEnTablaDeOutlookDeBD");
    p.run([&] {
        // An empty list returns false without touching the database.
        if (sNombres.isEmpty()) return;
        p.step(100);
        QString sql = QStringLiteral("DELETE ") + QStringLiteral("FROM TBL_OUTLOOK ") + QStringLiteral("WHERE ");
        QVariantList nombres;
        for (const QString& nombre : sNombres) {
            // Builds one placeholder per name joined by OR, bound in list order. For example, two
            // names give WHERE NombreDeValor = ? OR NombreDeValor = ?. Rows are removed by name,
            // so every row that shares a restored name goes.
            sql += nombres.isEmpty() ? QStringLiteral(" NombreDeValor = ? ") : QStringLiteral(" OR NombreDeValor = ? ");
            nombres << nombre;
        }
        p.step(110);
        // The connection is checked only after the statement is built; without one, nothing is
        // deleted and the result stays false.
        if (!ConectaVXDataBase()) return;
        ctx().cnVXDataBase->execute(sql, nombres);
        result = true;
    });
    return result;
}

}  // namespace vx
