// "Cancelar proceso portable".
#include "UsbFixture.h"

namespace vx::test {
namespace {

// The exact confirmation question asked by the cancel button; the first test compares the first
// dialog box with it character for character.
const QString kPreguntaCancelar = QStringLiteral(
    "¿Estás segur@ de cancelar el proceso portable de actualización de parámetros del sistema?");

// Starts each test with IdSinc set to "1" in the platform database and the local connection
// opened, so that cancelling has a pending update to clear.
class UsbCancelar : public UsbFixture {
protected:
    UsbCancelar() {
        db.setPlatformParameter(QStringLiteral("IdSinc"), QStringLiteral("1"));
        EXPECT_TRUE(ConnLocalBD());
    }
    // Reads IdSinc from TBL_PARAMETROS of the platform database as text.
    QString idSinc() { return db.platformValue(QStringLiteral("SELECT IdSinc FROM TBL_PARAMETROS")).text(); }
};

// With a Yes answer, the click writes "0" to IdSinc, shows the question and then the notice,
// pauses, and ends the program with ProgramEnd.
TEST_F(UsbCancelar, ConfirmedClearsThePendingUpdateAndEnds) {
    fakes.dialogs->setNextAnswer(vbYes);
    EXPECT_THROW(usb.cmdCancelarSincronizacion_Click(), ProgramEnd);
    EXPECT_EQ(idSinc(), QStringLiteral("0"));
    ASSERT_EQ(fakes.dialogs->boxes.size(), 2);
    EXPECT_EQ(fakes.dialogs->boxes[0].text, kPreguntaCancelar);
    EXPECT_EQ(fakes.dialogs->boxes[0].style, 308);
    EXPECT_EQ(fakes.dialogs->boxes[1].text,
              QStringLiteral("El proceso de actualización de parámetros del sistema ha sido cancelado."));
    EXPECT_EQ(fakes.dialogs->boxes[1].style, 64);
    // Only the presence of a 500 pause is checked, not its position among the recorded pauses.
    EXPECT_TRUE(fakes.clock->pauses.contains(500));
}

TEST_F(UsbCancelar, AnythingButYesKeepsItPending) {
    // With no Yes given, the click returns normally instead of throwing ProgramEnd.
    usb.cmdCancelarSincronizacion_Click();  // Enter answers the default button: No
    fakes.dialogs->setNextAnswer(vbNo);
    usb.cmdCancelarSincronizacion_Click();
    EXPECT_EQ(idSinc(), QStringLiteral("1"));
    // There is one box per click, which is the question only, with no notice after either.
    EXPECT_EQ(fakes.dialogs->boxes.size(), 2);
}

}  // namespace
}  // namespace vx::test
