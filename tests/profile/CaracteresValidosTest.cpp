// Character classes on Windows-1252 codes, one table per class.
#include <gtest/gtest.h>

#include <QString>

#include "FakeServices.h"
#include "profile/CaracteresValidos.h"

namespace vx::test {
namespace {

// A row's text is decoded with fromUtf8 before the call, so each character reaches the class check
// as one or two UTF-16 units; the emoji is two.
struct CasoCaracteres {
    const char* texto;  // UTF-8
    bool espacios;      // PermiteEspacios
    bool esperado;
};

// Prints the text and the blank flag so a failing row can be identified in gtest output.
std::ostream& operator<<(std::ostream& os, const CasoCaracteres& c) {
    return os << '"' << c.texto << "\" espacios=" << c.espacios;
}

// One parameterized fixture per class; all three share the row type.
class ClaseContrasena : public ::testing::TestWithParam<CasoCaracteres> {};
class ClaseCorreo : public ::testing::TestWithParam<CasoCaracteres> {};
class ClaseNombre : public ::testing::TestWithParam<CasoCaracteres> {};

TEST_P(ClaseContrasena, LettersDigitsAndEightSymbolsOnly) {
    const CasoCaracteres c = GetParam();
    const QString t = QString::fromUtf8(c.texto);
    // The password class is selected by the fourth argument; the second and third are the e-mail
    // and blank flags.
    EXPECT_EQ(CaracteresValidos(t, false, c.espacios, true), c.esperado);
    // The password class wins over the e-mail flag.
    EXPECT_EQ(CaracteresValidos(t, true, c.espacios, true), c.esperado);
}

// Empty text passes, and so do letters, digits and the eight symbols / ! # $ % & . _. Accented
// letters, ñ and Ñ, a tab, other symbols and characters outside the code page fail. A blank passes
// only with the blank flag.
INSTANTIATE_TEST_SUITE_P(
    Tabla, ClaseContrasena,
    ::testing::Values(CasoCaracteres{"", false, true}, CasoCaracteres{"AZaz09", false, true}, CasoCaracteres{"/!#$%&._", false, true},
                      CasoCaracteres{"Clave_2024!", false, true}, CasoCaracteres{"ñ", false, false}, CasoCaracteres{"Ñ", false, false},
                      CasoCaracteres{"á", false, false}, CasoCaracteres{"É", false, false}, CasoCaracteres{"a b", false, false},
                      CasoCaracteres{"a b", true, true}, CasoCaracteres{"*", false, false}, CasoCaracteres{"+", false, false},
                      CasoCaracteres{"-", false, false}, CasoCaracteres{"@", false, false}, CasoCaracteres{"'", false, false},
                      CasoCaracteres{"=", false, false}, CasoCaracteres{"?", false, false}, CasoCaracteres{"€", false, false},
                      CasoCaracteres{"中", false, false}, CasoCaracteres{"😀", false, false}, CasoCaracteres{"abc\t", false, false}));

TEST_P(ClaseCorreo, LettersDigitsSpanishAccentsAndFourSymbols) {
    const CasoCaracteres c = GetParam();
    // The e-mail class: second argument true, password flag false.
    EXPECT_EQ(CaracteresValidos(QString::fromUtf8(c.texto), true, c.espacios, false), c.esperado);
}

// The Spanish vowels with acute accent and Ñ/ñ pass, but other accented letters such as ü, à and ç
// do not. Of the symbols, only - _ . @ appear as passing.
INSTANTIATE_TEST_SUITE_P(
    Tabla, ClaseCorreo,
    ::testing::Values(CasoCaracteres{"", false, true}, CasoCaracteres{"ana.lopez@escuela.mx", false, true},
                      CasoCaracteres{"ÁÉÍÓÚáéíóúÑñ", false, true}, CasoCaracteres{"a-b_c.d@e", false, true},
                      CasoCaracteres{"josé.núñez@ñu.mx", false, true}, CasoCaracteres{"a b@c.d", false, false},
                      CasoCaracteres{"a b@c.d", true, true}, CasoCaracteres{"ü", false, false}, CasoCaracteres{"à", false, false},
                      CasoCaracteres{"ç", false, false}, CasoCaracteres{"+", false, false}, CasoCaracteres{"'", false, false},
                      CasoCaracteres{"!", false, false}, CasoCaracteres{"/", false, false}, CasoCaracteres{"中", false, false},
                      CasoCaracteres{"?", false, false}));

TEST_P(ClaseNombre, EverythingButApostropheHyphenAtAndUnderscore) {
    const CasoCaracteres c = GetParam();
    // Neither the e-mail nor the password flag is set, which selects the name class.
    EXPECT_EQ(CaracteresValidos(QString::fromUtf8(c.texto), false, c.espacios, false), c.esperado);
}

// Nearly every symbol passes, º included; only ' - @ _ fail, and a blank needs the blank flag.
INSTANTIATE_TEST_SUITE_P(
    Tabla, ClaseNombre,
    ::testing::Values(CasoCaracteres{"", true, true}, CasoCaracteres{"María José", true, true}, CasoCaracteres{"Peña Núñez 3º", true, true},
                      CasoCaracteres{"!#$%&()*+,./:;<=>?", true, true}, CasoCaracteres{"O'Brien", true, false},
                      CasoCaracteres{"Ana-María", true, false}, CasoCaracteres{"ana@b", true, false}, CasoCaracteres{"ana_b", true, false},
                      CasoCaracteres{"Ana Luz", false, false},
                      // A typographic apostrophe is code 146, not 39.
                      CasoCaracteres{"O’Brien", true, true},
                      // Outside the code page a character counts as "?", which names admit.
                      CasoCaracteres{"中文", true, true}, CasoCaracteres{"😀", true, true}));

}  // namespace
}  // namespace vx::test
