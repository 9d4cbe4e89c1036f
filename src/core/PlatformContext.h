#pragma once
// The process-wide state every subsystem reads: connections, the platform profile,
// where the platform database is, the institution, the current user and the
// switches of start-up and login. It lives only in memory and is rebuilt per run.
// The secrets are not here: core/Credenciales holds them.
#include <QDateTime>
#include <QString>
#include <memory>

#include "db/Connection.h"

namespace vx {

struct PlatformContext {
    // Connections (created by CreaInstansciasDeConexionABasesDeDatos).
    std::shared_ptr<db::Connection> cnVXDataBase;
    std::shared_ptr<db::Connection> cnLocalBD;
    std::shared_ptr<db::Connection> cnServidor;

    // Platform profile and identity of the installation.
    int iVersionPlataforma = 0;  // 1 Local, 2 Cloud, 0 unknown
    QString sPerfilPlataforma;
    QString sPlataforma;
    bool bBoolean2 = false;
    QString sEsquemaContratado;
    QString sTituloFormulario;
    QString sComparacionVersion;
    bool bBDDesactualizada = false;

    // Platform-database location and connection switches.
    QString sRutaBDLocal;
    bool bBDEnEstaPC = false;
    bool bSinRutaBD = false;
    bool bPrimeraVez = false;
    bool bConexionInicial = false;
    bool bReiniciando = false;
    bool bBDDanada = false;
    QString sCadenaCloudDeLaInstitucion;
    bool bObligarActualizarParametros = false;
    bool bImprimirLogoEnConstancias = false;
    QString sUrlLogo;

    // Institution.
    QString sIdInstitucion;
    QString sTerminacionID;
    QString sNombreInstitucion;
    QString sIdSinc;
    QDateTime dFechaServidor;
    QString sDistribucion;
    bool bEsIDAuleon = false;
    int iDiasDeVigenciaDeAlumnos = 0;
    QDateTime dFechaServidorCloud;

    // Current user.
    bool bAccesoValido = false;
    QString sIdUsuario;
    QString sIdUsuarioCloud;
    QString sNivel;
    QString sUsuario;
    QString sNombre;
    QString sApellidos;
    QString sNombreCompleto;
    QString sCorreo;
    bool bAutentificado = false;
    int iUsuSeg = 0;
    QString sCScreen;
    qint32 lCRojo = 16777215;  // the panels' colour scheme until a login reads the user's
    QString sIdioma;
    bool bSesionOcupada = false;
    int iIntentosSesion = 0;
    bool bPermitirAlumnoCambiarContrasena = false;
    QString sFormularioQueLlama;

    // Workstation and screen.
    QString sEtiquetaDeEquipo;
    float sngAltoPantallaPx = 0;
    float sngAnchoPantallaPx = 0;
};

// The one process-wide instance.
PlatformContext& ctx();

// Back to the start values (tests, and a re-run of the start-up).
void resetContext();

}  // namespace vx
