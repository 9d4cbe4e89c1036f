#pragma once
// The logic of the profile form: what it shows when it loads and what its accept does.
#include <QString>

#include "profile/AutentificarView.h"

namespace vx {

// Decisions of ConfigurarFormulario and CargaFormulario, taken from the platform context.
struct AspectoDeAutentificar {
    QString titulo;              // caption: sTituloFormulario
    bool esquemaOscuro = false;  // lCRojo 0: black form, white texts
    bool contrasenaHabilitada = true;  // a student may change the password only when allowed
    bool avisoParaAlumno = false;      // the notice panel for students (level 3)
    QString bienvenida;          // LblCorreo
    QString nombre;              // LblNombre
    QString instruccion;         // LblInst
};
AspectoDeAutentificar aspectoDeAutentificar();

// The values the boxes start with.
struct ValoresDeAutentificar {
    QString nombre;
    QString apellidos;
    QString usuario;
    QString correo;
    QString contrasena;
};
ValoresDeAutentificar valoresDeAutentificar();

// Accept: checks the e-mail of a student and the field rules, writes the profile into
// every user table the user is in, marks the account confirmed and closes the form.
// A refusal leaves the form open with the values as typed.
void cmdAceptar_Click(IAutentificarView& view);

}  // namespace vx
