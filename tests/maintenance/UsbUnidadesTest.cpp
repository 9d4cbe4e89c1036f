// The drive list of the USB panel and the free-space text.
#include "UsbFixture.h"

namespace vx::test {
namespace {

// This notice is expected exactly once across every case of the drive-list test.
const QString kSinUSB = QStringLiteral(
    "No se encontró ningún dispositivo USB.\r\n\r\nAsegúrate de conectar a esta PC el dispositivo USB que contiene la "
    "Base de datos sincronizada portablemente.");

using UsbUnidades = UsbFixture;

TEST_F(UsbUnidades, WithoutAReadyRemovableDriveThePanelPollsAndWarnsOnce) {
    struct Case {
        const char* name;
        bool removable;
        bool ready;
        bool network;
    };
    // No case yields a usable drive: there is none, or it is removable but not ready, or a fixed
    // disk, or a removable drive flagged as a network share.
    const Case cases[] = {
        {"no drive at all", false, false, false},
        {"removable but not ready", true, false, false},
        {"fixed disk", false, true, false},
        {"network share", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.drives->list.clear();
        // Every case except the first adds one drive built from that case's flags.
        if (QLatin1String(c.name) != QLatin1String("no drive at all")) {
            addDrive(QStringLiteral("DATOS"), 16 * kGB, 8 * kGB, c.removable, c.ready);
            fakes.drives->list.last().network = c.network;
        }
        // The view is reset on each round. The "stale option" proves the list is cleared rather
        // than merely left alone.
        usbView = FakeUsbView{};
        usbView.drives = {QStringLiteral("stale option")};
        // Set to true so that the panel can be seen hiding it.
        view.loginPanelShown = true;

        // The result is false and no drive is counted. Timer1 is left on to poll for a drive
        // plugged in later.
        EXPECT_FALSE(usb.SincronizarDesdeUSB());
        EXPECT_EQ(estadoUSB().iNumUnidadesUSB, 0);
        EXPECT_TRUE(usbView.drives.isEmpty());
        EXPECT_TRUE(usbView.timer1);
        EXPECT_TRUE(usbView.frameShown);
        EXPECT_TRUE(usbView.actualizarLista);
        EXPECT_FALSE(view.loginPanelShown);
        EXPECT_EQ(usbView.titulo2, QStringLiteral("Sincronizando desde USB..."));
    }
    // Shown once for the whole life of the window, however often the list is rebuilt.
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, kSinUSB);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
    EXPECT_EQ(fakes.dialogs->lastBox().title, QStringLiteral("Veltrano"));
}

TEST_F(UsbUnidades, RemovableDrivesAreListedAndTheFirstIsChosen) {
    // The fixed disk comes first in the system's order but is skipped, so the first listed and
    // chosen drive is "DATOS".
    addDrive(QStringLiteral("SISTEMA"), 250 * kGB, 100 * kGB, false);  // fixed disk first in the system's order
    // The size shows as "14,32 GB" with two decimals. A free space of 3.5 GB shows as "3,50 GB".
    const QString a = addDrive(QStringLiteral("DATOS"), qint64(14.32 * kGB), qint64(3.5 * kGB));
    // 1048576 × 1024 bytes is exactly 1024 MB. This does not go above 1 GB, so it stays in MB. A
    // whole size of 16 GB is shown without decimals.
    const QString b = addDrive(QStringLiteral("FOTOS"), 16 * kGB, 1048576LL * 1024);
    // Any leftover status text is cleared once a drive is found.
    view.statusText = QStringLiteral("Escribe tu Nombre de usuario");

    EXPECT_TRUE(usb.SincronizarDesdeUSB());
    EXPECT_EQ(estadoUSB().iNumUnidadesUSB, 2);
    EXPECT_EQ(usbView.drives,
              (QStringList{a + QStringLiteral(": DATOS Tamaño: 14,32 GB Espacio Libre: 3,50 GB"),
                           b + QStringLiteral(": FOTOS Tamaño: 16 GB Espacio Libre: 1024,00 MB")}));
    EXPECT_EQ(usbView.checked, 0);
    EXPECT_EQ(estadoUSB().sUnidadUSB, a);
    EXPECT_FALSE(usbView.timer1);
    EXPECT_TRUE(usbView.frameShown);
    EXPECT_FALSE(view.loginPanelShown);
    EXPECT_TRUE(view.statusText.isEmpty());
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());

    // Choosing option 1 makes the second listed drive the current one.
    usb.OptUSB_Click(1);
    EXPECT_EQ(estadoUSB().sUnidadUSB, b);
}

TEST_F(UsbUnidades, AtMostTenDrivesAreListed) {
    QStringList roots;
    // Of twelve drives only the first ten are listed. The check below matches drive number 9 by
    // root and label.
    for (int i = 0; i < 12; ++i) roots << addDrive(QStringLiteral("USB%1").arg(i));
    EXPECT_TRUE(usb.SincronizarDesdeUSB());
    EXPECT_EQ(estadoUSB().iNumUnidadesUSB, 10);
    ASSERT_EQ(usbView.drives.size(), 10);
    EXPECT_TRUE(usbView.drives.last().startsWith(roots.at(9) + QStringLiteral(": USB9 ")));
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

// The first call finds nothing and starts polling. A tick after a drive is plugged in lists it and
// stops the timer.
TEST_F(UsbUnidades, ATimerTickListsADrivePluggedInMeanwhile) {
    EXPECT_FALSE(usb.SincronizarDesdeUSB());
    ASSERT_TRUE(usbView.timer1);
    const QString root = addDrive(QStringLiteral("DATOS"));
    usb.Timer1_Timer();
    EXPECT_FALSE(usbView.timer1);
    ASSERT_EQ(usbView.drives.size(), 1);
    EXPECT_EQ(estadoUSB().sUnidadUSB, root);
    EXPECT_EQ(fakes.dialogs->boxes.size(), 1);  // only the first notice

    // The memory is pulled out: "Actualizar lista" empties the list and polls again.
    fakes.drives->list.clear();
    // "Actualizar lista" empties the list and restarts the timer after the drive is gone. It shows
    // no second notice.
    usb.lblActualizarLista_Click();
    EXPECT_TRUE(usbView.drives.isEmpty());
    EXPECT_TRUE(usbView.timer1);
    EXPECT_EQ(fakes.dialogs->boxes.size(), 1);
}

// Input is in KB. The unit moves up only when the value is strictly above 1024. So 1048576 KB,
// exactly 1024 MB, stays in MB, while 1025 KB is 1.0009 MB and shows as "1.00 MB".
TEST(UsbEspacioLibre, UnitSwitchesOnlyAboveOne) {
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    struct Case {
        double kb;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {1048576, "1024.00 MB", "1024,00 MB"},  // exactly 1 GB stays in MB
        {1048577, "1.00 GB", "1,00 GB"},
        {3670016, "3.50 GB", "3,50 GB"},
        {1024, "1024.00 KB", "1024,00 KB"},
        {1025, "1.00 MB", "1,00 MB"},
        {512, "512.00 KB", "512,00 KB"},
        {0, "0.00 KB", "0,00 KB"},
        {5.0 * 1024 * 1024 * 1024, "5120.00 GB", "5120,00 GB"},  // beyond a 32-bit count of KB
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextoDeEspacioLibre(c.kb, en), QString::fromUtf8(c.english)) << c.kb;
        EXPECT_EQ(TextoDeEspacioLibre(c.kb, es), QString::fromUtf8(c.spanish)) << c.kb;
    }
}

// 0.125 rounds to 0,12 and 0.375 to 0,38, each going to the even last digit. Trailing zeros are
// dropped, so 16 shows as "16" and 14.5 as "14,5".
TEST(UsbEspacioLibre, SizeInGBRoundsHalvesToEven) {
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const qint64 gb = 1073741824;
    EXPECT_EQ(TextoDeTamanoEnGB(gb / 8, es), QStringLiteral("0,12"));      // 0.125
    EXPECT_EQ(TextoDeTamanoEnGB(gb / 8 * 3, es), QStringLiteral("0,38"));  // 0.375
    EXPECT_EQ(TextoDeTamanoEnGB(16 * gb, es), QStringLiteral("16"));
    EXPECT_EQ(TextoDeTamanoEnGB(gb * 29 / 2, es), QStringLiteral("14,5"));
    EXPECT_EQ(TextoDeTamanoEnGB(gb * 29 / 2, QLocale::c()), QStringLiteral("14.5"));
}

TEST_F(UsbUnidades, GetFreeHDReadsTheDriveOfTheMountPoint) {
    const QString root = addDrive(QStringLiteral("DATOS"), 16 * kGB, 1048576LL * 1024);
    // Given a mount point, GetFreeHD gives the same free-space text, here the 1 GB that stays
    // "1024,00 MB".
    EXPECT_EQ(GetFreeHD(root), QStringLiteral("1024,00 MB"));
}

}  // namespace
}  // namespace vx::test
