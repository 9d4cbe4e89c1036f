// The login flow with the USB panel and the overdue rule installed.
#include "UsbFixture.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "maintenance/UsbEnlaces.h"

namespace vx::test {
namespace {

class UsbLogin : public UsbFixture {
protected:
    UsbLogin() {
        // Login hooks are reset both here and in the destructor, so hooks installed by one test
        // never carry into the next test.
        reiniciaEnlacesDelLogin();
        InstalaEnlacesDeSincronizacion(usb);
        // The two users give one login for each branch of the tests below: "admin" reaches the USB
        // panel and "ana" is the student kept out or let in by the overdue rule.
        db.addUsers({{.id = "C00001", .userName = "admin", .password = "clave1"},
                     {.id = "E00123", .userName = "ana", .password = "clave2"}});
        // The student panel program must exist for the in-time test to launch it. That test
        // matches its shell call against "ORVXPanelAlumno.EXE" without regard to case, while the
        // file written here ends in ".exe".
        db.app().writeFile(QStringLiteral("ORVXPanelAlumno.exe"), "#!/bin/sh\n");
        // 1 March counts as in time, so by default a student gets in. The overdue test moves this
        // date back to 2 January.
        db.platform(QStringLiteral("UPDATE TBL_INSTITUCION SET FechaDeUltimaSincronizacion = ?"),
                    {QDateTime(QDate(2024, 3, 1), QTime())});
    }
    ~UsbLogin() override { reiniciaEnlacesDelLogin(); }

    // Returns true only when cmdAceptar_Click throws ProgramEnd, which is how the flow's end of
    // program reaches the test. A plain return means the login window stayed up, behind a message
    // box or the USB panel.
    bool entra(const QString& usuario, const QString& contrasena) {
        view.user = usuario;
        view.pass = contrasena;
        try {
            cmdAceptar_Click();
        } catch (const ProgramEnd&) {
            return true;
        }
        return false;
    }
};

TEST_F(UsbLogin, APendingUpdateOpensTheUsbPanelForTheAdministrator) {
    // With IdSinc set to "1", the administrator's login stops at the USB panel instead of ending
    // the program.
    db.setPlatformParameter(QStringLiteral("IdSinc"), QStringLiteral("1"));
    addDrive(QStringLiteral("DATOS"));
    EXPECT_FALSE(entra(QStringLiteral("admin"), QStringLiteral("clave1")));
    EXPECT_TRUE(usbView.frameShown);
    EXPECT_EQ(usbView.drives.size(), 1);
    // No program is launched and no procedure logs an error while the panel is open.
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(UsbLogin, OverdueParametersKeepAStudentOut) {
    db.platform(QStringLiteral("UPDATE TBL_INSTITUCION SET FechaDeUltimaSincronizacion = ?"),
                {QDateTime(QDate(2024, 1, 2), QTime())});
    EXPECT_FALSE(entra(QStringLiteral("ana"), QStringLiteral("clave2")));
    // ASSERT rather than EXPECT, so that lastBox() is never called on an empty list.
    ASSERT_FALSE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(fakes.dialogs->lastBox().text.startsWith(
        QStringLiteral("El sistema no se encuentra disponible en este momento.")));
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
}

TEST_F(UsbLogin, InTimeTheStudentsPanelStarts) {
    EXPECT_TRUE(entra(QStringLiteral("ana"), QStringLiteral("clave2")));
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_TRUE(fakes.shell->calls[0].program.endsWith(QStringLiteral("ORVXPanelAlumno.EXE"), Qt::CaseInsensitive));
}

}  // namespace
}  // namespace vx::test
