#include "login/ConnLocalBD.h"

#include "db/Value.h"

#include <QDir>

#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "database/ConnectionRegistry.h"
#include "login/ServerConnections.h"
#include "platform/AppPaths.h"
#include "platform/Files.h"
#include "platform/PathWithin.h"
#include "platform/ProgramEnd.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "workstation/EntornoVeltrano.h"

namespace vx {
namespace {


bool redViva() { return services().network && services().network->isNetworkAlive(); }

QString textoDemasiadosUsuarios() {
    return "El Sistema Operativo de la PC en la que se encuentra la Base de datos Veltrano no permite el "
           "ingreso de más usuarios. Si lo deseas consulta a un Técnico de Soporte Veltrano a " +
           Settings::instance().value(setting::SupportContact, QString()) + " " + kCrLf + kCrLf +
           "El sistema se cerrará.";
}

[[noreturn]] void registraYTermina(const Procedure& p, const Error& e) {
    p.log(e);
    End();
}

void cierraLocal() {
    auto& cn = ctx().cnLocalBD;
    if (cn && cn->isOpen()) cn->close();
}

// What ConnLocalBD does after a failure of the Local branch.
enum class Tras { Reintentar, RegresaFalso };

QString textoDiscoLleno(const QString& carpeta) {
    return "No hay espacio libre en el disco donde se encuentra la Base de datos Veltrano (carpeta " + carpeta +
           "). Libera espacio en ese disco e intenta nuevamente." + kCrLf + kCrLf + "¿Deseas intentar nuevamente?";
}

// Every login writes to the database (its session, the access record). A folder the
// user may not write, or a full disk, would only fail that first write later and send
// the user back to the panel without a word: a write made and rolled back tells it now.
// Anything else (a file busy with another member's write) is left to the login itself.
void pruebaLaEscritura(db::Connection& cn) {
    try {
        cn.beginTrans();
        try {
            cn.execute(QStringLiteral("CREATE TABLE VX_PRUEBA_DE_ESCRITURA (x INTEGER)"));
        } catch (...) {
            ignora([&] { cn.rollbackTrans(); });
            throw;
        }
        cn.rollbackTrans();
    } catch (const Error& e) {
        if (e.errorClass() == ErrorClass::ReadOnlyFolder || e.number() == err::DiskFull) throw;
    }
}

Tras reaccionEnFaseDeApertura(const Procedure& p, const Error& e) {
    PlatformContext& c = ctx();
    if (e.number() == err::DiskFull) {
        if (MsgBox(textoDiscoLleno(CarpetaDeLaBD(c.sRutaBDLocal)), vbYesNo | vbInformation) == vbYes)
            return Tras::Reintentar;
        registraYTermina(p, e);
    }
    switch (e.errorClass()) {
        case ErrorClass::Locked:
            MsgBox("El Sistema Veltrano está en proceso de mantenimiento." + kCrLf + kCrLf +
                       "Consulta con tu Profesor o con el Administrador Veltrano de tu Institución.", vbCritical);
            registraYTermina(p, e);
        case ErrorClass::Damaged:
            c.bBDDanada = false;
            if (bTieneAccessInstalado()) {
                c.bBDDanada = true;
                return Tras::RegresaFalso;
            }
            MsgBox("La Base de datos del Sistema Veltrano está dañada." + kCrLf + kCrLf +
                       "Para intentar repararla debes tener instalado en esta PC el programa Microsoft Aceess "
                       "2007 o superior." +
                       kCrLf + kCrLf + kCrLf +
                       "Si no desea o no puede instalar el programa Microsoft Access, utilice el respaldo más "
                       "reciente que tenga de su Base de datos o envíe la Base de datos dañada al Centro de "
                       "Atención Veltrano para que intenten repararla y pueda continuar trabajando." +
                       kCrLf + kCrLf,vbInformation);
            registraYTermina(p, e);
        case ErrorClass::TooManyUsers:
            MsgBox(textoDemasiadosUsuarios(), vbInformation);
            registraYTermina(p, e);
        case ErrorClass::ReadOnlyFolder:
            if (MsgBox("El Servidor Veltrano está tardando en responder. Verifica los permisos de escritura de "
                       "la Carpeta: " +
                           CarpetaDeLaBD(c.sRutaBDLocal) + kCrLf + kCrLf + "¿Deseas intentar nuevamente?", vbYesNo | vbInformation) == vbYes)
                return Tras::Reintentar;
            registraYTermina(p, e);
        case ErrorClass::FileNotFound:
            if (MsgBox("No se encuentra la carpeta " + c.sRutaBDLocal +
                           " para conectarse a la Base de datos del sistema local." + kCrLf + kCrLf +
                           "¿Quieres indicar una nueva carpeta ahora?", vbYesNo | vbInformation) == vbYes) {
                c.bSinRutaBD = true;
                return Tras::RegresaFalso;
            }
            registraYTermina(p, e);
        case ErrorClass::InvalidPath:
            c.bSinRutaBD = true;
            return Tras::RegresaFalso;
        default:
            if (MsgBox("El Servior Veltrano está tardando en responder. Verifica tu conexión de red e intenta "
                       "nuevamente." +
                           kCrLf + kCrLf + "¿Deseas reintentar?", vbYesNo | vbInformation) == vbYes)
                return Tras::Reintentar;
            registraYTermina(p, e);
    }
}

// Failures outside the open phase (Cloud branch before the cloud database is opened).
bool reaccionFueraDeApertura(const Procedure& p, const Error& e) {
    PlatformContext& c = ctx();
    switch (e.errorClass()) {
        case ErrorClass::TooManyUsers:
            MsgBox(textoDemasiadosUsuarios(), vbInformation);
            registraYTermina(p, e);
        case ErrorClass::FileNotFound:
        case ErrorClass::InvalidPath:
            c.bSinRutaBD = true;
            return false;
        default:
            MsgBox("El Sistema no pudo establecer conexión con la Base de datos Veltrano." + kCrLf + kCrLf +
                       "El sistema se cerrará para que intentes nuevamente." + kCrLf + kCrLf + kCrLf +
                       db::Value(QVariant(c.bConexionInicial)).toString() + " (" + QString::number(p.line()) +
                       ") " + QString::number(e.number()) + " " + e.text(),vbInformation);
            registraYTermina(p, e);
    }
}

bool connLocalCloud() {
    PlatformContext& c = ctx();
    Procedure p("ProcesosComunes", "ConnLocalBD");
    bool result = false;
    const bool ok = p.tryRun([&] {
        p.step(100);
        if (!credenciales().cadenaDeConexionCloud().isEmpty()) return;  // straight to the cloud database
        QString nombre;
        p.step(110);
        if (c.sIdUsuario.startsWith('E')) nombre = LeeLaCadenaDeConexion();
        p.step(120);
        if (nombre.isEmpty() && DBServer()) {
            db::Recordset rs = c.cnServidor->execute(
                "SELECT CadenaDeConexionCloud, ObligarActualizarParametros, UrlLogo, ImprimirLogoEnConstancias "
                "FROM TBL_INSTITUCION INNER JOIN TBL_DistribuidoresInfo ON TBL_Institucion.ins_res = "
                "TBL_DistribuidoresInfo.IdDistribuidor "
                "WHERE ins_ide = ?",
                {c.sIdInstitucion.left(6)});
            if (!rs.eof()) {
                p.step(130);
                nombre = rs["CadenaDeConexionCloud"].toString();
                c.bObligarActualizarParametros = rs["ObligarActualizarParametros"].toBool();
                c.bImprimirLogoEnConstancias = rs["ImprimirLogoEnConstancias"].toBool();
                c.sUrlLogo = rs["UrlLogo"].text();
            }
            rs.close();
        }
        p.step(140);
        credenciales().setCadenaDeConexionCloud(CadenaDeConexionServidor(nombre));
    });
    if (!ok) return reaccionFueraDeApertura(p, *p.failure());
    result = DBServerCloud();
    return result;
}

bool connLocalLocal() {
    PlatformContext& c = ctx();
    Procedure p("ProcesosComunes", "ConnLocalBD");
    bool faltaCarpeta = false;  // not reset by retries
    for (;;) {
        bool result = false;
        bool encontrado = false;
        const bool ok = p.tryRun([&] {
            p.step(100);
            auto& cn = c.cnLocalBD;
            if (!cn) cn = std::make_shared<db::Connection>();
            if (cn->isOpen()) {
                p.step(110);
                // The start-up's open left the whole check running; nothing reads the file
                // before it has passed, and a damaged file fails here as its open would.
                while (!cn->integrityCheckFinished(20))
                    if (services().clock) services().clock->doEvents();
                cn->confirmIntegrity();
                cn->execute("SELECT Plataforma FROM TBL_PARAMETROS;");
                pruebaLaEscritura(*cn);
                result = true;
                return;
            }
            p.step(120);
            auto pruebaCarpetaYArchivo = [&] {
                const QString carpeta = CarpetaDeLaBD(c.sRutaBDLocal);
                if (files::folderExists(carpeta)) encontrado = files::exists(c.sRutaBDLocal);
                else faltaCarpeta = true;
            };
            if (BDEnLaCarpetaDelPrograma()) {
                c.sRutaBDLocal = RutaEnLaCarpetaDelPrograma(kArchivoBD);
                c.bBDEnEstaPC = true;
                encontrado = true;
            } else if (!c.sRutaBDLocal.isEmpty() && InstaladoEnDiscoLocal(c.sRutaBDLocal)) {
                pruebaCarpetaYArchivo();
            } else if (!c.sRutaBDLocal.isEmpty()) {
                p.step(130);
                const bool viva = redViva();
                if (c.bPrimeraVez) {
                    // The first attempt of the run does not wait for slow folder tests on the network.
                    c.bPrimeraVez = false;
                    encontrado = viva;
                } else if (viva) {
                    pruebaCarpetaYArchivo();
                }
            }
            if (!encontrado) return;
            p.step(140);
            cn->setConnectionString(CadenaDeConexionJet(files::resolve(c.sRutaBDLocal), credenciales().passwordBD()));
            cn->setMode(db::adModeShareDenyNone);
            const bool inicial = c.bConexionInicial;
            // Every workstation of the school opens this file: the whole check runs once a
            // day and after a workstation ended inside a transaction, not at every open.
            cn->setDailyIntegrityCheck(true);
            if (c.bConexionInicial) {
                // The first open of the run gives up after 5 seconds. Its integrity check,
                // which grows with the file, runs while the splash is up.
                cn->setConnectionTimeout(5);
                cn->setDeferredIntegrityCheck(true);
                c.bConexionInicial = false;
            } else {
                cn->setConnectionTimeout(0);
                cn->setDeferredIntegrityCheck(false);
            }
            p.step(150);
            // The window keeps painting while the file opens: a file in use waits for
            // the whole time-out.
            cn->beginOpen();
            while (!cn->openFinished(20))
                if (services().clock) services().clock->doEvents();
            cn->open();
            // The start-up's open waits for no check; the login's own pass (above) makes it.
            if (!inicial) pruebaLaEscritura(*cn);
            result = true;
        });
        if (ok && (result || encontrado)) return result;
        if (!ok) {
            const Error e = *p.failure();
            // The Local branch is in its open phase from the first step until the test or
            // the open succeeded: every failure here is answered as an open failure.
            const Tras tras = reaccionEnFaseDeApertura(p, e);
            if (tras == Tras::RegresaFalso) return false;
            cierraLocal();
            if (services().clock) {
                services().clock->doEvents();
                services().clock->pause(500);
            }
            continue;
        }
        // Not found.
        if (faltaCarpeta) {
            const QString texto = c.iVersionPlataforma == 1
                                      ? "No se encuentra la carpeta " + CarpetaDeLaBD(c.sRutaBDLocal) +
                                            " para conectarse a la Base de datos del sistema local."
                                      : QString();
            if (MsgBox(texto + kCrLf + kCrLf + "¿Quieres indicar una nueva carpeta ahora?", vbYesNo | vbInformation) == vbYes)
                return false;
            End();
        }
        if (!c.sRutaBDLocal.isEmpty()) {
            if (MsgBox("El Servidor Veltrano está tardando en responder. Revisa tus conexiones de red e intenta "
                       "nuevamente." +
                           kCrLf + kCrLf + "¿Quieres reintentar?", vbYesNo | vbInformation) == vbYes)
                continue;
            MuestraBarradeTareasDeWindows();
            End();
        }
        c.bSinRutaBD = true;
        return false;
    }
}

}  // namespace

bool ConnLocalBD() {
    if (ctx().iVersionPlataforma == 2) return connLocalCloud();
    return connLocalLocal();
}

bool FallaDelArchivoAlLeer() {
    auto& cn = ctx().cnLocalBD;
    const std::optional<Error> falla = cn ? cn->fileFailure() : std::nullopt;
    if (!falla) return false;
    Procedure p("ProcesosComunes", "ConnLocalBD");
    cn->close();
    reaccionEnFaseDeApertura(p, *falla);
    return true;
}

bool HayConexion() {
    PlatformContext& c = ctx();
    bool result = false;
    bool guardar = false;
    // Every failure here is ignored: a statement that fails is skipped (ignora).
    // In the folder of a platform database kept on this PC by whole components: "…/demo-servidor"
    // is not in "…/demo".
    if (c.sRutaBDLocal.isEmpty() || files::isWithin(c.sRutaBDLocal, machineDataFolder())) {
        if (BDEnLaCarpetaDelPrograma()) {
            c.sRutaBDLocal = RutaEnLaCarpetaDelPrograma(kArchivoBD);
            c.bBDEnEstaPC = true;
            return true;
        }
        ignora([&] {
            if (!c.cnVXDataBase || !c.cnVXDataBase->isOpen()) return;
            db::Recordset rs = c.cnVXDataBase->execute("SELECT sRutaAlServidorLocal FROM TBL_PARAMETROS");
            if (!rs.eof()) c.sRutaBDLocal = rs["sRutaAlServidorLocal"].text();
        });
    }
    c.bSinRutaBD = false;
    if (c.sRutaBDLocal.trimmed().isEmpty()) {
        c.bSinRutaBD = true;
        return false;
    }
    const QString carpeta = CarpetaDeLaBD(c.sRutaBDLocal);
    const QString nuevaRuta = carpeta + "/" + QString::fromLatin1(kArchivoBD);
    if (InstaladoEnDiscoLocal(c.sRutaBDLocal)) {
        if (!files::folderExists(carpeta) || !files::exists(nuevaRuta) ||
            !files::exists(carpeta + "/" + QString::fromLatin1(kArchivoBDCompanero))) {
            c.bSinRutaBD = true;
            return false;
        }
        c.sRutaBDLocal = nuevaRuta;
        c.bBDEnEstaPC = false;
        result = true;
        guardar = true;
    } else if (redViva()) {
        c.sRutaBDLocal = nuevaRuta;
        c.bBDEnEstaPC = false;
        result = true;
        guardar = true;
    }
    if (result && guardar) {
        ignora([&] {
            if (c.cnVXDataBase && c.cnVXDataBase->isOpen())
                c.cnVXDataBase->execute("UPDATE TBL_PARAMETROS SET sRutaAlServidorLocal = ?;", {carpeta});
        });
    } else if (!result) {
        MsgBox("No se detectó acceso a la red." + kCrLf + kCrLf +
                   "Si estás trabajando en una red inalámbrica asegúrate de estar en el área de cobertura de la "
                   "red y que el Servidor Veltrano esté disponible." +
                   kCrLf + kCrLf +
                   "Si esta PC se conecta a un equipo con Sistema Operativo Windows Server asegúrate de haber "
                   "proporcionado las credenciales del Administrador para poder acceder al Servidor.", vbInformation);
    }
    return result;
}

}  // namespace vx
