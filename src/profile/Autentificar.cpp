/*
 * Supplies the profile form's look and starting values from the platform context, and runs its
 * accept. The accept is a numbered sequence of steps under one Procedure: a duplicate check of a
 * student's e-mail, the field rules, then writing the confirmed profile into the context and the
 * local database, renaming the owner's groups, and finally storing the account as confirmed with
 * its new password. An early return at any step leaves the form open.
 */
#include "profile/Autentificar.h"

#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "login/ConnLocalBD.h"
#include "login/Recordar.h"
#include "login/Sesion.h"
#include "platform/Convert.h"
#include "profile/CamposOK.h"
#include "profile/PerfilEnBaseDeDatos.h"

namespace vx {
namespace {

using Campo = IAutentificarView::Campo;

// The two built-in accounts, which are updated through the administrator routine rather than by
// level.
bool esCuentaIntegrada(const QString& idUsuario) {
    return idUsuario == QLatin1String("P00001") || idUsuario == QLatin1String("C00001");
}

}  // namespace

AspectoDeAutentificar aspectoDeAutentificar() {
    const PlatformContext& c = ctx();
    AspectoDeAutentificar a;
    a.titulo = c.sTituloFormulario;
    a.esquemaOscuro = c.lCRojo == 0;
    // Disabled only for an id starting with "E" or "e" while students may not change their
    // password.
    a.contrasenaHabilitada = !(c.sIdUsuario.left(1).toUpper() == QLatin1String("E") && !c.bPermitirAlumnoCambiarContrasena);
    a.avisoParaAlumno = isNumeric(c.sNivel) && Val(c.sNivel) == 3;
    a.bienvenida = QStringLiteral("Bienvenid@ a Veltrano");
    a.nombre = c.sNombre;
    a.instruccion = c.bEsIDAuleon
                        ? QStringLiteral("ASEGÚRATE QUE TUS DATOS ESTÁN ESCRITOS CORRECTAMENTE Y HAZ CLIC EN Aceptar")
                        : QStringLiteral("ASEGÚRATE QUE TU NOMBRE ESTÁ ESCRITO CORRECTAMENTE Y ESCRIBE TU CORREO "
                                         "ELECTRÓNICO");
    return a;
}

ValoresDeAutentificar valoresDeAutentificar() {
    const PlatformContext& c = ctx();
    return {c.sNombre, c.sApellidos, c.sUsuario, c.sCorreo, credenciales().contrasena()};
}

void cmdAceptar_Click(IAutentificarView& view) {
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("cmdAceptar_Click"));
    p.run([&] {
        PlatformContext& c = ctx();
        p.step(100);
        view.restauraAceptar();

        p.step(110);
        // Runs before CamposOK, so a student with a taken e-mail is stopped even if other fields
        // are also wrong.
        if (c.sNivel == QLatin1String("3") && YaExisteCorreoElectronico(view.texto(Campo::Correo).trimmed())) {
            MsgBox(QStringLiteral("El correo electrónico ya existe. Proporciona uno distinto."), vbInformation);
            return;
        }

        p.step(120);
        if (!CamposOK(view)) return;

        p.step(130);
        const QString nombreTecleado = view.texto(Campo::Nombre);
        const QString apellidosTecleados = view.texto(Campo::Apellidos);
        // The profile keeps trimmed values, but the group owner name built later uses the
        // untrimmed text as typed.
        const PerfilConfirmado perfil{nombreTecleado.trimmed(), apellidosTecleados.trimmed(),
                                      view.texto(Campo::Contrasena).trimmed(), view.texto(Campo::Correo).trimmed()};
        c.sNombre = perfil.nombre;
        c.sApellidos = perfil.apellidos;
        c.sNombreCompleto = c.sNombre + " " + c.sApellidos;
        // The context names are already replaced here, so a failure in a later step leaves the new
        // name in the context.
        view.muestraBienvenida(c.sNombre);

        p.step(140);
        if (!ConnLocalBD()) return;

        p.step(150);
        const bool integrada = esCuentaIntegrada(c.sIdUsuario);
        if (!integrada)
            ActualizaNivelesInferiores(CInt(c.sNivel), perfil);
        else
            ActualizaAlAdministrador(c.sIdUsuario, perfil.nombre, perfil.apellidos, perfil.correo, perfil.contrasena);

        p.step(160);
        // A text comparison, not numeric: levels "4" and "5" pass, but "10" does not, because "10"
        // sorts before "3".
        if (QString::compare(c.sNivel, QLatin1String("3")) > 0) {
            const QString nombreDelDueno = nombreTecleado + " " + apellidosTecleados;
            if (!integrada) {
                ActualizarNombreDelGrupoEspecial(c.sIdUsuario, nombreDelDueno);
                if (c.sNivel == QLatin1String("4")) ActualizarNombreDelGrupoCatalogo(c.sIdUsuario, nombreDelDueno);
            } else {
                // Both built-in accounts own the groups of the built-in teacher.
                const QString grupo = "P" + c.sIdUsuario.mid(1);
                // Both groups are renamed for built-in accounts, regardless of whether the level
                // is "4".
                ActualizarNombreDelGrupoEspecial(grupo, nombreDelDueno);
                ActualizarNombreDelGrupoCatalogo(grupo, nombreDelDueno);
            }
        }

        p.step(170);
        // The account is marked confirmed and the new e-mail and password stored only after all
        // database writes have run.
        c.bAutentificado = true;
        c.sCorreo = perfil.correo;
        credenciales().setContrasena(perfil.contrasena);

        p.step(180);
        // Replaces the remembered password with the one just confirmed.
        ReemplazaLaContrasenaRecordada(credenciales().contrasena());

        p.step(190);
        view.cierra();
    });
}

}  // namespace vx
