// Character classes on Windows-1252 codes, one table per class.
#include <gtest/gtest.h>

#include <QString>

#include "FakeServices.h"
#include "profile/CaracteresValidos.h"

namespace vx::test {
namespace {

struct Caso {
    const char* texto;  // UTF-8
    bool espacios;      // PermiteEspacios
    bool esperado;
};

std::ostream& operator<<(std::ostream& os, const Caso& c) {
    return os << '"' << c.texto << "\" espacios=" << c.espacios;
}

class ClaseContrasena : public ::testing::TestWithParam<Caso> {};
class ClaseCorreo : public ::testing::TestWithParam<Caso> {};
class ClaseNombre : public ::testing::TestWithParam<Caso> {};

TEST_P(ClaseContrasena, LettersDigitsAndEightSymbolsOnly) {
    const Caso c = GetParam();
    const QString t = QString::fromUtf8(c.texto);
    EXPECT_EQ(CaracteresValidos(t, false, c.espacios, true), c.esperado);
    // The password class wins over the e-mail flag.
    EXPECT_EQ(CaracteresValidos(t, true, c.espacios, true), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, ClaseContrasena,
    ::testing::Values(Caso{"", false, true}, Caso{"AZaz09", false, true}, Caso{"/!#$%&._", false, true},
                      Caso{"Clave_2024!", false, true}, Caso{"ñ", false, false}, Caso{"Ñ", false, false},
                      Caso{"á", false, false}, Caso{"É", false, false}, Caso{"a b", false, false},
                      Caso{"a b", true, true}, Caso{"*", false, false}, Caso{"+", false, false},
                      Caso{"-", false, false}, Caso{"@", false, false}, Caso{"'", false, false},
                      Caso{"=", false, false}, Caso{"?", false, false}, Caso{"€", false, false},
                      Caso{"中", false, false}, Caso{"😀", false, false}, Caso{"abc\t", false, false}));

TEST_P(ClaseCorreo, LettersDigitsSpanishAccentsAndFourSymbols) {
    const Caso c = GetParam();
    EXPECT_EQ(CaracteresValidos(QString::fromUtf8(c.texto), true, c.espacios, false), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, ClaseCorreo,
    ::testing::Values(Caso{"", false, true}, Caso{"ana.lopez@escuela.mx", false, true},
                      Caso{"ÁÉÍÓÚáéíóúÑñ", false, true}, Caso{"a-b_c.d@e", false, true},
                      Caso{"josé.núñez@ñu.mx", false, true}, Caso{"a b@c.d", false, false},
                      Caso{"a b@c.d", true, true}, Caso{"ü", false, false}, Caso{"à", false, false},
                      Caso{"ç", false, false}, Caso{"+", false, false}, Caso{"'", false, false},
                      Caso{"!", false, false}, Caso{"/", false, false}, Caso{"中", false, false},
                      Caso{"?", false, false}));

TEST_P(ClaseNombre, EverythingButApostropheHyphenAtAndUnderscore) {
    const Caso c = GetParam();
    EXPECT_EQ(CaracteresValidos(QString::fromUtf8(c.texto), false, c.espacios, false), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, ClaseNombre,
    ::testing::Values(Caso{"", true, true}, Caso{"María José", true, true}, Caso{"Peña Núñez 3º", true, true},
                      Caso{"!#$%&()*+,./:;<=>?", true, true}, Caso{"O'Brien", true, false},
                      Caso{"Ana-María", true, false}, Caso{"ana@b", true, false}, Caso{"ana_b", true, false},
                      Caso{"Ana Luz", false, false},
                      // A typographic apostrophe is code 146, not 39.
                      Caso{"O’Brien", true, true},
                      // Outside the code page a character counts as "?", which names admit.
                      Caso{"中文", true, true}, Caso{"😀", true, true}));

}  // namespace
}  // namespace vx::test
