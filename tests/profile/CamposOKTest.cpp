// The thirteen ordered field rules: lengths at the limit and one past it, each
// character class, and that only the first failure is reported.
#include <gtest/gtest.h>

#include "FakeAutentificarView.h"
#include "FakeServices.h"
#include "core/PlatformContext.h"
#include "profile/CamposOK.h"

namespace vx::test {
namespace {

using Campo = IAutentificarView::Campo;

// Expected text of the password character-class failure; the comparison is exact, so its two CRLF
// pairs and every accent must match what CamposOK shows.
const QString kReglaContrasena = QStringLiteral(
    "En Veltrano solo está permitido el uso de ciertos caracteres en las Contraseñas.\r\n\r\n"
    "(Letras mayúsculas, minúsculas, números y los caracteres diagonal, numeral, punto, ampersand, pesos, "
    "porcentaje, guión bajo o cierre de exclamación)");

// One table row. The defaults pass every rule, so each row changes only the field under test. An
// empty mensaje means CamposOK must succeed, and foco then keeps Usuario, which is none of the
// four rule boxes.
struct Caso {
    const char* nombreDelCaso;
    QString nombre = QStringLiteral("Ana");
    QString apellidos = QStringLiteral("Pérez Núñez");
    QString correo = QStringLiteral("ana.perez@escuela.mx");
    QString contrasena = QStringLiteral("Clave_2024");
    QString mensaje;  // empty: all rules pass
    Campo foco = Campo::Usuario;
};

// Lets gtest name a failing row by nombreDelCaso instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const Caso& c) { return os << c.nombreDelCaso; }

// Starts from the passing defaults, names the row, then applies the change. The name also becomes
// the test's suffix at the instantiation, so it must be unique and made only of letters, digits or
// underscores.
Caso con(const char* n, std::function<void(Caso&)> cambia) {
    Caso c;
    c.nombreDelCaso = n;
    cambia(c);
    return c;
}

// Repeats a UTF-8 piece n times after decoding, so length rules count characters, not bytes:
// veces("á", 30) is 30 QChars though its UTF-8 form is 60 bytes.
QString veces(const char* s, int n) { return QString::fromUtf8(s).repeated(n); }

const QString kNombreEspecial =
    QStringLiteral("En Veltrano no está permitido el uso de caracteres especiales en los Nombres.");
const QString kApellidosEspecial =
    QStringLiteral("En Veltrano no está permitido el uso de caracteres especiales en los Apellidos.");
const QString kCorreoEspecial = QStringLiteral(
    "En Veltrano solo está permitido el uso de ciertos caracteres especiales en los Correos electrónicos.");
const QString kFormato = QStringLiteral("El formato del correo electrónico no es válido.");

// Rows run in rule order: name, surnames, e-mail, password. A row that breaks several rules
// expects the message and box of the earliest one.
std::vector<Caso> casos() {
    // Builds the expectation half of a row: a mutator that records which message and box the first
    // failing rule must produce.
    auto falla = [](QString m, Campo f) {
        return [m, f](Caso& c) {
            c.mensaje = m;
            c.foco = f;
        };
    };
    // Chains two mutators, input change first and expectation second, so a one-field case fits in
    // a single expression.
    auto y = [](std::function<void(Caso&)> a, std::function<void(Caso&)> b) {
        return [a, b](Caso& c) { a(c); b(c); };
    };
    return {
        con("AllValid", [](Caso&) {}),
        con("OnlyOuterBlanks", [](Caso& c) {
            // Every field passes once trimmed. The password shows that trimming happens before the
            // class check, since a blank is outside the password class when blanks are not
            // allowed.
            c.nombre = "  Ana  ";
            c.apellidos = " Pérez ";
            c.correo = " ana@escuela.mx ";
            c.contrasena = " Clave1 ";
        }),
        con("EmptyNameHidesEveryOtherFault", [&](Caso& c) {
            // Every field here breaks its own rule, yet only the empty-name message may appear,
            // because checking stops at the first failure.
            c.nombre = "";
            c.apellidos = "O'Brien";
            c.correo = "sin arroba";
            c.contrasena = "ñ";
            falla("Escribe un Nombre.", Campo::Nombre)(c);
        }),
        con("BlankName", y([](Caso& c) { c.nombre = "   "; }, falla("Escribe un Nombre.", Campo::Nombre))),
        con("Name30", [](Caso& c) { c.nombre = veces("a", 30); }),
        con("Name30WithOuterBlanks", [](Caso& c) { c.nombre = "  " + veces("á", 30) + "  "; }),
        con("Name31", y([](Caso& c) { c.nombre = veces("a", 31); },
                        falla("El Nombre no debe exceder de 30 caracteres.", Campo::Nombre))),
        con("Name31WithApostropheIsALengthFault",
            y([](Caso& c) { c.nombre = veces("a", 30) + "'"; },
              falla("El Nombre no debe exceder de 30 caracteres.", Campo::Nombre))),
        con("NameWithAccentsEnyeDigitsAndBlanks", [](Caso& c) { c.nombre = "José Ñandú 2"; }),
        con("NameApostrophe", y([](Caso& c) { c.nombre = "O'Brien"; }, falla(kNombreEspecial, Campo::Nombre))),
        con("NameHyphen", y([](Caso& c) { c.nombre = "Ana-Luz"; }, falla(kNombreEspecial, Campo::Nombre))),
        con("NameUnderscore", y([](Caso& c) { c.nombre = "Ana_Luz"; }, falla(kNombreEspecial, Campo::Nombre))),
        con("NameAt", y([](Caso& c) { c.nombre = "Ana@Luz"; }, falla(kNombreEspecial, Campo::Nombre))),
        con("EmptySurnames",
            y([](Caso& c) { c.apellidos = ""; }, falla("Escribe los Apellidos.", Campo::Apellidos))),
        con("Surnames30", [](Caso& c) { c.apellidos = veces("b", 30); }),
        con("Surnames31", y([](Caso& c) { c.apellidos = veces("b", 31); },
                            falla("Los Apellidos no deben exceder de 30 caracteres.", Campo::Apellidos))),
        con("SurnamesHyphen",
            y([](Caso& c) { c.apellidos = "Pérez-Gómez"; }, falla(kApellidosEspecial, Campo::Apellidos))),
        con("SurnamesApostrophe",
            y([](Caso& c) { c.apellidos = "D'Amico"; }, falla(kApellidosEspecial, Campo::Apellidos))),
        con("EmptyMail", y([](Caso& c) { c.correo = " "; }, falla("Escribe un correo electrónico.", Campo::Correo))),
        con("Mail100", [](Caso& c) { c.correo = veces("a", 94) + "@x.com"; }),
        con("Mail101", y([](Caso& c) { c.correo = veces("a", 95) + "@x.com"; },
                         falla("El Correo electrónico no debe exceder de 100 caracteres.", Campo::Correo))),
        con("MailWithInnerBlank", y([](Caso& c) { c.correo = "ana perez@x.mx"; }, falla(kCorreoEspecial, Campo::Correo))),
        con("MailApostrophe", y([](Caso& c) { c.correo = "ana'@x.mx"; }, falla(kCorreoEspecial, Campo::Correo))),
        con("MailPlus", y([](Caso& c) { c.correo = "ana+1@x.mx"; }, falla(kCorreoEspecial, Campo::Correo))),
        con("MailAccentsAndEnye", [](Caso& c) { c.correo = "josé.núñez@ñu.mx"; }),
        con("MailWithoutAt", y([](Caso& c) { c.correo = "ana.escuela.mx"; }, falla(kFormato, Campo::Correo))),
        con("MailWithoutDot", y([](Caso& c) { c.correo = "ana@escuela"; }, falla(kFormato, Campo::Correo))),
        con("MailOnlyDotAndAt", [](Caso& c) { c.correo = ".@"; }),
        con("MailFaultBeforePasswordFault", y([](Caso& c) {
                // Both the e-mail format and the password class fail; the e-mail rule comes
                // earlier, so its message and box win.
                c.correo = "ana@escuela";
                c.contrasena = "ñ";
            }, falla(kFormato, Campo::Correo))),
        con("EmptyPassword",
            y([](Caso& c) { c.contrasena = ""; }, falla("Escribe la Contraseña.", Campo::Contrasena))),
        con("Password20", [](Caso& c) { c.contrasena = veces("aB1/!#$%&._", 2).left(20); }),
        con("Password21WithEnyeIsALengthFault",
            y([](Caso& c) { c.contrasena = veces("a", 20) + "ñ"; },
              falla("La Contraseña no deben exceder de 20 caracteres.", Campo::Contrasena))),
        con("PasswordEnye", y([](Caso& c) { c.contrasena = "señal1"; }, falla(kReglaContrasena, Campo::Contrasena))),
        con("PasswordAccent", y([](Caso& c) { c.contrasena = "clavé"; }, falla(kReglaContrasena, Campo::Contrasena))),
        con("PasswordInnerBlank",
            y([](Caso& c) { c.contrasena = "cla ve"; }, falla(kReglaContrasena, Campo::Contrasena))),
        con("PasswordAsterisk", y([](Caso& c) { c.contrasena = "a*b"; }, falla(kReglaContrasena, Campo::Contrasena))),
        con("PasswordPlus", y([](Caso& c) { c.contrasena = "a+b"; }, falla(kReglaContrasena, Campo::Contrasena))),
        con("PasswordHyphen", y([](Caso& c) { c.contrasena = "a-b"; }, falla(kReglaContrasena, Campo::Contrasena))),
        con("PasswordApostrophe",
            y([](Caso& c) { c.contrasena = "a'b"; }, falla(kReglaContrasena, Campo::Contrasena))),
    };
}

// Resets the shared platform context around each row so no state leaks between rows. The form
// title is set because every message box is expected to carry it as its title.
class CamposOKTabla : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        resetContext();
        ctx().sTituloFormulario = QStringLiteral("Veltrano 20.49 (Local)");
    }
    void TearDown() override { resetContext(); }
    // Its dialogs member collects the message boxes CamposOK raises, which the test counts and
    // inspects.
    ScopedFakeServices fakes_;
};

TEST_P(CamposOKTabla, FirstFailingRuleShowsItsMessageAndFocusesItsBox) {
    const Caso c = GetParam();
    // The fake view answers texto from the four strings and counts every focus request in
    // enfoques.
    FakeAutentificarView view(c.nombre, c.apellidos, c.correo, c.contrasena);

    const bool ok = CamposOK(view);

    // A passing row must raise no box and request no focus at all.
    if (c.mensaje.isEmpty()) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
        EXPECT_EQ(view.enfoques, 0);
        return;
    }
    EXPECT_FALSE(ok);
    // Exactly one box proves that only the first failure is reported; ASSERT stops here so lastBox
    // is never read from an empty list.
    ASSERT_EQ(fakes_.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes_.dialogs->lastBox().text, c.mensaje);
    EXPECT_EQ(fakes_.dialogs->lastBox().style, 64);
    // The title comes from sTituloFormulario as set in SetUp.
    EXPECT_EQ(fakes_.dialogs->lastBox().title, QStringLiteral("Veltrano 20.49 (Local)"));
    // Focus lands on the box of the rule that failed.
    EXPECT_EQ(view.foco, c.foco);
    // The boxes keep what was typed.
    EXPECT_EQ(view.texto(Campo::Nombre), c.nombre);
}

// Each row becomes one test named by nombreDelCaso, so a failure names the broken rule.
INSTANTIATE_TEST_SUITE_P(Reglas, CamposOKTabla, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombreDelCaso); });

// AceptarHabilitado is true only when each of the four texts is non-empty after trimming: " a "
// counts, while "  " and " " do not.
TEST(AceptarHabilitado, NeedsAllFourTrimmedTexts) {
    EXPECT_TRUE(AceptarHabilitado("a", "b", "c", "d"));
    EXPECT_TRUE(AceptarHabilitado(" a ", "b", "c", "d"));
    EXPECT_FALSE(AceptarHabilitado("", "b", "c", "d"));
    EXPECT_FALSE(AceptarHabilitado("a", "  ", "c", "d"));
    EXPECT_FALSE(AceptarHabilitado("a", "b", "", "d"));
    EXPECT_FALSE(AceptarHabilitado("a", "b", "c", " "));
}

}  // namespace
}  // namespace vx::test
