/*
 * Checks the cifrado module: its two 74-character comma-separated alphabets and its 18-character
 * filler, BuscarPosicion over the loaded arrays, and Cifrar against fixed vectors, output lengths,
 * blank handling, characters outside the alphabet and determinism. Every test runs with fake
 * services, a temporary application folder and test settings. TearDown fails any test that leaves
 * LogVX.txt in the database folder.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSet>

#include "FakeServices.h"
#include "workstation/Cifrado.h"

namespace vx::test {
namespace {

class CifradoTest : public ::testing::Test {
protected:
    // A failure would be logged here; no test expects one.
    ScopedFakeServices fakes;
    TempAppFolder app;
    TestSettings settings;

    // Runs after each test body, so a failure logged by any call in the test shows up here even
    // when every expectation passed.
    void TearDown() override {
        EXPECT_FALSE(QFileInfo::exists(app.databaseFolder() + "/LogVX.txt")) << "an unexpected failure was logged";
    }
};

TEST_F(CifradoTest, AlphabetsAndFillerKeepTheirContract) {
    const QStringList plain = cifrado::alfabetoPlano().split(',');
    const QStringList substitute = cifrado::alfabetoSustitucion().split(',');
    ASSERT_EQ(plain.size(), 74);
    ASSERT_EQ(substitute.size(), 74);
    for (const QString& c : plain + substitute) EXPECT_EQ(c.size(), 1) << c.toStdString();

    // Digits, then 32 upper-case and 32 lower-case letters, each once.
    const QSet<QString> plainSet(plain.begin(), plain.end());
    EXPECT_EQ(plainSet.size(), 74);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(plain.at(i).at(0).isDigit());
    for (int i = 10; i < 42; ++i) EXPECT_TRUE(plain.at(i).at(0).isUpper()) << i;
    // The lower-case half mirrors the upper-case half 32 places earlier: index 42 pairs with 10
    // and index 73 with 41.
    for (int i = 42; i < 74; ++i) EXPECT_EQ(plain.at(i), plain.at(i - 32).toLower()) << i;

    // The substitution alphabet is a reordering of the plain one.
    EXPECT_EQ(QSet<QString>(substitute.begin(), substitute.end()), plainSet);
    // Matching sets alone would also accept the plain order itself, so at least one character must
    // have moved.
    EXPECT_NE(substitute, plain);

    const QString filler = cifrado::textoDeRelleno();
    EXPECT_EQ(filler.size(), 18);
    for (const QChar c : filler) EXPECT_TRUE(plainSet.contains(QString(c))) << QString(c).toStdString();

    // CargaLosArreglos fills the arrays that arregloPlano and arregloSustitucion return, and they
    // must equal the split alphabets entry for entry.
    CargaLosArreglos();
    EXPECT_EQ(arregloPlano(), plain);
    EXPECT_EQ(arregloSustitucion(), substitute);
}

TEST_F(CifradoTest, BuscarPosicionFindsExactCharacterOrZero) {
    CargaLosArreglos();
    const QStringList& plain = arregloPlano();
    EXPECT_EQ(BuscarPosicion("0", plain), 0);
    EXPECT_EQ(BuscarPosicion("A", plain), 10);
    EXPECT_EQ(BuscarPosicion("a", plain), 42);
    // Upper-case letters start at index 10, so Ñ at 36 is the 27th of the 32.
    EXPECT_EQ(BuscarPosicion(QStringLiteral("Ñ"), plain), 36);
    EXPECT_EQ(BuscarPosicion(QStringLiteral("ú"), plain), 73);
    // A character that is absent also yields 0, the same result as a match on the first entry.
    EXPECT_EQ(BuscarPosicion("!", plain), 0);
    EXPECT_EQ(BuscarPosicion("x", QStringList{"a", "x", "x"}), 1);  // the first equal entry
}

TEST_F(CifradoTest, KnownVectorsShared) {
    // Computed independently from the alphabets above; a panel must read the same.
    struct Case {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"abc", "00UMQEñaRÁññJ0hm5DciI"},
        {"Pizarra7Verde", "00UMQEvñbakRvÁeñÑñIJk0khImrDñiY"},
        {"Ñandú 2024", "00UMQEñaRÁSñWñ4JW0yhbmEDIiR"},
    };
    // The outputs are whole ciphertexts, so any change to either alphabet, the filler or the order
    // of steps breaks them.
    for (const Case& c : cases)
        EXPECT_EQ(Cifrar(QString::fromUtf8(c.input)), QString::fromUtf8(c.output)) << c.input;
}

TEST_F(CifradoTest, LengthIsInputWithoutBlanksPlusFiller) {
    const struct {
        QString input;
        qsizetype length;
    } cases[] = {
        {"a", 19},
        {"abc", 21},
        {"abcdefghijklmnopqrstuvwxy", 43},
        {"  a b  c ", 21},
        {QString(40, 'z'), 58},
    };
    // The length is the count of non-blank characters plus 18. "  a b  c " has three, so 3 + 18 =
    // 21, and forty z's give 40 + 18 = 58.
    for (const auto& c : cases) EXPECT_EQ(Cifrar(c.input).size(), c.length) << c.input.toStdString();
}

TEST_F(CifradoTest, BlanksOnlyGiveEmptyAndInnerBlanksAreDropped) {
    // Blank-only input gives an empty result with no filler, so the 18-character minimum holds
    // only for input that has a non-blank character.
    EXPECT_EQ(Cifrar(""), "");
    EXPECT_EQ(Cifrar("    "), "");
    EXPECT_EQ(Cifrar(" clave  secreta "), Cifrar("clavesecreta"));
}

TEST_F(CifradoTest, CharactersOutsideTheAlphabetActLikeItsFirstCharacter) {
    // '!' and '#' are not in the plain alphabet, so their position is 0, the position of '0', and
    // they encrypt exactly as '0' does.
    EXPECT_EQ(Cifrar("ab!c"), Cifrar("ab0c"));
    EXPECT_EQ(Cifrar("#x#"), Cifrar("0x0"));
    EXPECT_EQ(Cifrar("Aula#2024"), Cifrar("Aula02024"));
    // A different digit changes the output, so the equalities above do not come from all digits
    // encrypting alike.
    EXPECT_NE(Cifrar("ab1c"), Cifrar("ab0c"));
}

TEST_F(CifradoTest, DeterministicAndCaseSensitive) {
    const QString first = Cifrar("Clave2024");
    EXPECT_EQ(Cifrar("Clave2024"), first);
    EXPECT_EQ(Cifrar("Clave2024"), first);
    EXPECT_NE(Cifrar("clave2024"), first);
    // Every output character must come from the plain alphabet.
    for (const QChar c : first) EXPECT_TRUE(arregloPlano().contains(QString(c)));
}

}  // namespace
}  // namespace vx::test
