/*
 * Validates the profile form's four required boxes against a fixed rule table and reports the
 * first failure. Each rule gives a maximum length, a character class and three messages. A failure
 * shows its message and moves focus to the box. AceptarHabilitado is a lighter check that only
 * needs the four boxes to be non-blank.
 */
#include "profile/CamposOK.h"

#include <QList>

#include "core/Dialogs.h"
#include "core/Procedure.h"
#include "profile/CaracteresValidos.h"

namespace vx {
namespace {

using Campo = IAutentificarView::Campo;


// Selects which flag combination of CaracteresValidos a box is checked with.
enum class Clase { Nombre, Correo, Contrasena };

struct ReglaDeCampo {
    Campo campo;
    int maximo;
    Clase clase;
    QString vacio;
    QString largo;
    QString caracteres;
};

bool caracteresDeLaClase(const QString& texto, Clase clase) {
    switch (clase) {
        case Clase::Nombre: return CaracteresValidos(texto, false, true, false);
        case Clase::Correo: return CaracteresValidos(texto, true, false, false);
        case Clase::Contrasena: return CaracteresValidos(texto, false, false, true);
    }
    // Reached only for a value outside the enum.
    return false;
}

// Order sets both the checking order and the step numbers, 100 to 130: name, surnames, e-mail,
// then password.
const QList<ReglaDeCampo>& reglas() {
    static const QList<ReglaDeCampo> r = {
        {Campo::Nombre, 30, Clase::Nombre, QStringLiteral("Escribe un Nombre."),
         QStringLiteral("El Nombre no debe exceder de 30 caracteres."),
         QStringLiteral("En Veltrano no está permitido el uso de caracteres especiales en los Nombres.")},
        {Campo::Apellidos, 30, Clase::Nombre, QStringLiteral("Escribe los Apellidos."),
         QStringLiteral("Los Apellidos no deben exceder de 30 caracteres."),
         QStringLiteral("En Veltrano no está permitido el uso de caracteres especiales en los Apellidos.")},
        {Campo::Correo, 100, Clase::Correo, QStringLiteral("Escribe un correo electrónico."),
         QStringLiteral("El Correo electrónico no debe exceder de 100 caracteres."),
         QStringLiteral("En Veltrano solo está permitido el uso de ciertos caracteres especiales en los Correos "
                        "electrónicos.")},
        {Campo::Contrasena, 20, Clase::Contrasena, QStringLiteral("Escribe la Contraseña."),
         QStringLiteral("La Contraseña no deben exceder de 20 caracteres."),
         QStringLiteral("En Veltrano solo está permitido el uso de ciertos caracteres en las Contraseñas.\r\n\r\n"
                        "(Letras mayúsculas, minúsculas, números y los caracteres diagonal, numeral, punto, "
                        "ampersand, pesos, porcentaje, guión bajo o cierre de exclamación)")},
    };
    return r;
}

}  // namespace

bool CamposOK(IAutentificarView& view) {
    bool result = false;
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("CamposOK"));
    p.run([&] {
        auto falla = [&](const QString& mensaje, Campo campo) {
            MsgBox(mensaje, vbInformation);
            view.enfoca(campo);
        };
        // Each rule gets its own step number, so a failure is traced to the box being checked.
        int paso = 100;
        for (const ReglaDeCampo& regla : reglas()) {
            p.step(paso);
            paso += 10;
            // Checks run on the trimmed text, and length counts QString characters. A 31-character
            // name with only surrounding blanks added still passes the 30 limit after trimming.
            const QString texto = view.texto(regla.campo).trimmed();
            if (texto.isEmpty()) return falla(regla.vacio, regla.campo);
            if (texto.size() > regla.maximo) return falla(regla.largo, regla.campo);
            if (!caracteresDeLaClase(texto, regla.clase)) return falla(regla.caracteres, regla.campo);
            // Only the presence of both characters is asked of an address.
            if (regla.clase == Clase::Correo && (!texto.contains(u'@') || !texto.contains(u'.')))
                return falla(QStringLiteral("El formato del correo electrónico no es válido."), regla.campo);
        }
        // Set only when every rule passed. Any early return leaves result false.
        result = true;
    });
    return result;
}

bool AceptarHabilitado(const QString& nombre, const QString& apellidos, const QString& correo,
                       const QString& contrasena) {
    // The user-name box is not part of this check, and neither are lengths or characters, which
    // CamposOK enforces at accept.
    return !nombre.trimmed().isEmpty() && !apellidos.trimmed().isEmpty() && !correo.trimmed().isEmpty() &&
           !contrasena.trimmed().isEmpty();
}

}  // namespace vx
