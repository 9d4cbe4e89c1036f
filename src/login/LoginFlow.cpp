/*
 * Runs the login button. It locks the view and shows progress, then branches on
 * iVersionPlataforma. Cloud checks the ID, connects with DBServer and validates on the web. Local
 * opens the database with ConnLocalBD, runs Validaciones and then ValUserPass. After a valid
 * access, it checks the platform version, any pending sync and the last sync date. It then
 * launches the level's panel program with an encrypted password and ends the process. Every
 * outcome that returns instead of ending falls through to regresaAlPanel; the state flows through
 * ctx() and credenciales().
 */
#include "login/LoginFlow.h"

#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "database/ConnectionRegistry.h"
#include "login/ConnLocalBD.h"
#include "login/Enlaces.h"
#include "login/Panel.h"
#include "login/ParametrosDeLaPlataforma.h"
#include "login/Recordar.h"
#include "login/ServerConnections.h"
#include "login/ValidacionLocal.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/Files.h"
#include "platform/Services.h"
#include "workstation/Cifrado.h"

namespace vx {
namespace {

const QString kEnProcesoDeActualizacion =
    "El sistema Veltrano Local se encuentra en proceso de Actualización de parámetros." + kParrafo +
    "Comenta con el Administrador Veltrano de tu Institución que finalice el proceso para que el sistema esté "
    "disponible.";

// Lets queued UI events run around a 100 ms pause, so the progress bar and animation repaint
// between blocking steps.
void dejaCorrerEventos() {
    doEvents();
    pause(100);
    doEvents();
}

void cierra(const std::shared_ptr<db::Connection>& cn) {
    if (cn && cn->isOpen()) cn->close();
}

// Back to the login panel, ready for another try.
void regresaAlPanel(ILoginView& v) {
    v.setDivisionProgress(0);
    v.clearDivision();
    v.setLoginPanelVisible(true);
    v.setIniciandoVisible(false);
    v.setAnimationEnabled(false);
    v.setLogoTop(480);
    v.setFieldsLocked(false);
}

// An ID refused before any connection: the panel comes back with the focus on the ID.
void rechazaElID(ILoginView& v, const QString& texto) {
    v.setLoginPanelVisible(true);
    v.focusField(ILoginView::Field::Id);
    v.setFieldsLocked(false);
    MsgBox(texto, vbInformation);
}

void muestraPanelDeReparacion(ILoginView& v) {
    v.showRepairPanel();
    v.setStatusText(QStringLiteral("Haz clic en 'Intentar Reparar la Base de Datos ahora'"));
    v.refresh();
}

}  // namespace

void cmdAceptar_Click() {
    ILoginView* vista = loginView();
    Procedure p("FrmLogIn", "cmdAceptar_Click");
    // With no view nothing can be shown: the error is logged and regresaAlPanel is skipped.
    if (!vista) {
        p.log(Error(err::InvalidProcedureCall, QStringLiteral("No hay ventana de inicio de sesión.")));
        return;
    }
    ILoginView& v = *vista;
    PlatformContext& c = ctx();

    p.run([&] {
        // 1. Preparation.
        p.step(100);
        // Set only once a validation ran; it gates forgetting the typed password and every step
        // after validation.
        bool validacionEjecutada = false;
        v.refresh();
        v.setFieldsLocked(true);
        v.setLoginPanelVisible(false);
        v.MuestraIniciandoSesion();
        v.setAnimationEnabled(true);
        c.sDistribucion.clear();
        dejaCorrerEventos();

        const QString id = v.idText().trimmed();
        const QString usuario = v.userText().trimmed();
        const QString contrasena = v.passText().trimmed();

        if (c.iVersionPlataforma == 2) {
            // 2. Cloud.
            p.step(200);
            // An empty field ends the attempt silently; the panel comes back at the end.
            if (id.isEmpty() || usuario.isEmpty() || contrasena.isEmpty()) return;
            // For example, "ABC1234567" has 10 characters, and step 220 keeps its last 4 in upper
            // case, "4567", as sTerminacionID.
            if (id.size() != 10) {
                rechazaElID(v, QStringLiteral("El ID de tu Institución debe ser de 10 caracteres."));
                return;
            }
            p.step(210);
            if (!LaTerminacionDelIDEsValida(v.idText())) {
                rechazaElID(v, QStringLiteral("El ID proporcionado no es válido."));
                return;
            }
            p.step(220);
            v.clearDivision();
            v.setDivisionProgress(10);
            dejaCorrerEventos();
            c.sTerminacionID = id.right(4).toUpper();
            // Each attempt starts from closed connections, so DBServer and any later ConnLocalBD
            // open afresh.
            cierra(c.cnServidor);
            cierra(c.cnLocalBD);
            dejaCorrerEventos();
            p.step(230);
            if (DBServer()) {
                v.setDivisionProgress(20);
                dejaCorrerEventos();
                // A stored password is kept; the typed one fills it only when it is blank.
                if (credenciales().contrasena().trimmed().isEmpty()) credenciales().setContrasena(contrasena);
                enlace::ValUserPassWeb(id, usuario, contrasena);
                validacionEjecutada = true;
            }
        } else if (c.iVersionPlataforma == 1) {
            // 3. Local.
            p.step(300);
            // Local needs no institution ID, only user and password.
            if (usuario.isEmpty() || contrasena.isEmpty()) return;
            v.clearDivision();
            v.setDivisionProgress(10);
            p.step(310);
            // ConnLocalBD may show messages or end the program. False means either that the path
            // is unknown (bSinRutaBD) or that the file could not be opened.
            bool abierta = ConnLocalBD();
            if (abierta) {
                v.setDivisionProgress(20);
                if (credenciales().contrasena().isEmpty()) credenciales().setContrasena(v.passText());
                p.step(320);
                const bool validada = Validaciones();
                // A page the login read was damaged (the day's whole check may not have run
                // yet), or the file stayed locked: answered as the open would answer it.
                if (FallaDelArchivoAlLeer()) abierta = false;
                else if (!validada) End();
            }
            if (abierta) {
                QString usuarioTecleado = usuario;
                // Validates with the stored password, which may differ from the typed one when
                // credentials already held one.
                QString contrasenaTecleada = credenciales().contrasena().trimmed();
                ValUserPass(usuarioTecleado, contrasenaTecleada);
                validacionEjecutada = true;
                // Cleared so that later ConnLocalBD calls test the folder instead of only checking
                // the network.
                c.bPrimeraVez = false;
                if (FallaDelArchivoAlLeer()) {
                    // Needed here because the abierta false branch below returns before step 500
                    // forgets the attempt.
                    credenciales().olvidaElIntento();
                    abierta = false;
                }
            }
            if (!abierta) {
                // bSinRutaBD was set by ConnLocalBD (or HayConexion): the view's second timer is
                // enabled and the fields unlock.
                if (c.bSinRutaBD) {
                    p.step(330);
                    v.enableTimer2();
                    v.setFieldsLocked(false);
                    return;
                } else if (InstaladoEnDiscoLocal(c.sRutaBDLocal)) {
                    // On a disk of this PC and still not opened: it can be repaired here.
                    p.step(340);
                    muestraPanelDeReparacion(v);
                    c.bPrimeraVez = false;
                    return;
                } else {
                    p.step(350);
                    MsgBox("El sistema detectó que la Base de datos Veltrano está dañada y requiere ser reparada." +
                               kParrafo +
                               "Para hacerlo, dirígete al equipo que contiene la Base de datos Veltrano e ingrese al "
                               "sistema con claves de Administrador Veltrano o ponte en contacto con el Centro de "
                               "Atención Veltrano.", vbInformation);
                    return;
                }
            }
        }

        // 5. After validation.
        p.step(500);
        dejaCorrerEventos();
        // A password typed for one attempt never serves the next one.
        if (validacionEjecutada) credenciales().olvidaElIntento();
        // Cloud whose DBServer failed, or any refused access, goes back to the panel.
        if (!validacionEjecutada || !c.bAccesoValido) return;
        v.setDivisionProgress(60);
        dejaCorrerEventos();

        if (c.iVersionPlataforma == 1) {
            p.step(510);
            dejaCorrerEventos();
            GrabaUsuarioyContrasenaAnteriores(usuario, contrasena, v.recordarUsuarioValue());

            p.step(520);
            // A version mismatch at level "4" or below (by string comparison) ends the program.
            // "Mayor" marks the database outdated and reruns the whole click, whose own
            // regresaAlPanel runs before this call's. "Menor" only informs.
            if (NumPlataforma(c.sComparacionVersion)) {
                // Students have already been told and the program has ended.
                if (c.sNivel <= QLatin1String("4")) End();
                if (c.sComparacionVersion == QLatin1String("Mayor")) {
                    c.bBDDesactualizada = true;
                    cmdAceptar_Click();
                    return;
                }
                if (c.sComparacionVersion == QLatin1String("Menor")) {
                    MsgBox(QStringLiteral(
                               "El Sistema Veltrano instalado en este equipo necesita actualizarse a la versión más "
                               "reciente."),vbInformation);
                    return;
                }
            }

            p.step(530);
            v.setDivisionProgress(70);
            dejaCorrerEventos();
            // Any sIdSinc other than "0" stops the login here. C00001, P00001, or a level-4 user
            // allowed by ElProfesorPuedeActualizarParametros, goes to the USB panel. Everyone else
            // sees kEnProcesoDeActualizacion.
            if (c.sIdSinc != QLatin1String("0")) {
                // Asked for every user, as the rule always did.
                const bool profesorPuede = ChecaSiElProfesorPuedeActualizarLaBD();
                if (c.sIdUsuario == QLatin1String("C00001") || c.sIdUsuario == QLatin1String("P00001") ||
                    (c.sNivel == QLatin1String("4") && profesorPuede)) {
                    v.setEntrarVisible(false);
                    enlace::SincronizarDesdeUSB();
                } else {
                    MsgBox(kEnProcesoDeActualizacion, vbInformation);
                }
                return;
            }

            p.step(540);
            v.setDivisionProgress(80);
            dejaCorrerEventos();
            if (!enlace::ValidaFechaDeUltimaSincronizacion()) {
                // Here the level is compared numerically, so only levels above 4 enable the first
                // timer.
                if (Val(c.sNivel) > 4) v.enableTmr1();
                v.setFieldsLocked(false);
                return;
            }
            dejaCorrerEventos();
            v.setDivisionProgress(90);
        } else if (c.iVersionPlataforma == 2) {
            p.step(550);
            v.setDivisionProgress(80);
            dejaCorrerEventos();
            if (!enlace::ValidaFechaDeUltimaSincronizacion()) {
                if (Val(c.sNivel) > 4) v.enableTmr1();
                v.setFieldsLocked(false);
                return;
            }
            dejaCorrerEventos();
            v.setDivisionProgress(90);
            dejaCorrerEventos();
            // Cloud remembers the ID and user only after the sync-date check passes; Local
            // remembered the user at step 510.
            GrabaIDParaRecordar(id, v.recordarIdValue());
            GrabaUsuarioyContrasenaAnteriores(usuario, contrasena, v.recordarUsuarioValue());
        }

        // 6. Panel start.
        p.step(600);
        v.setDivisionProgress(95);
        dejaCorrerEventos();
        p.step(610);
        QString contrasenaCifrada;
        if (c.iVersionPlataforma == 2) {
            // The panel gets an encrypted password: the Cloud password in Cloud, the database
            // password in Local. In Cloud, the path passed on is the literal "cloud".
            contrasenaCifrada = Cifrar(credenciales().contrasenaCloud());
            c.sRutaBDLocal = QStringLiteral("cloud");
        } else {
            contrasenaCifrada = Cifrar(credenciales().passwordBD());
        }
        p.step(620);
        // A 6-character institution gets the 4-character ending from step 220, e.g. "ABC123"
        // becomes "ABC1234567". In Local, sTerminacionID is not set by this flow.
        if (c.sIdInstitucion.size() == 6) c.sIdInstitucion += c.sTerminacionID;
        c.sIdioma = IdiomaDelCombo(v.idiomaText(), c.sIdioma);
        dejaCorrerEventos();

        p.step(630);
        const ProgramaDelPanel panel = PanelDelNivel(c.sNivel, c.sIdInstitucion);
        // A level with no panel file returns silently to the login panel.
        if (panel.archivoRevisado.isEmpty()) return;
        const QString carpeta = applicationFolder();
        if (!files::exists(carpeta + "/" + panel.archivoRevisado)) {
            p.step(640);
            // A missing panel program shows the level's message; a level-4 user also loses the
            // typed user and password.
            if (c.sNivel == QLatin1String("4")) v.clearUserAndPassForTeacher();
            MsgBox(panel.mensajeSiFalta, vbInformation);
            return;
        }
        p.step(650);
        if (c.sNivel == QLatin1String("3") && c.sIdInstitucion != QLatin1String("MEMBER01KR"))
            GuardaLaCadenaDeConexionCloudEnLaBaseDeLaEstacionLocal();
        // Built from the context as it stands now, including the language just read from the combo
        // and lCRojo.
        const QString linea = LineaDeComandoDelPanel(c.sIdInstitucion, c.sIdUsuario, c.sRutaBDLocal, contrasenaCifrada,
                                                     c.sIdioma, c.sDistribucion, c.lCRojo);
        IShell* shell = services().shell.get();
        // A failed start is thrown into p.run, so no credential is forgotten and the program does
        // not end.
        if (!shell || !shell->execute(files::resolve(carpeta + "/" + panel.archivoIniciado), linea, QString()))
            throw Error(err::FileNotFound, "No se pudo iniciar " + panel.archivoIniciado);

        p.step(660);
        // Credentials are forgotten and the local connection is closed before End, which never
        // returns, so regresaAlPanel is not reached.
        credenciales().olvidaTodo();
        dejaCorrerEventos();
        cierra(c.cnLocalBD);
        pause(1000);
        doEvents();
        End();
    });

    // 7. Every outcome short of a panel start.
    regresaAlPanel(v);
}

}  // namespace vx
