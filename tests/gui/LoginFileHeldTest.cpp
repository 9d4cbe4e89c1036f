// The real login window when another workstation hangs inside a write transaction on the
// shared platform file: the pupil's login gets the file-in-use message after one busy
// time-out, and the window keeps turning its event loop while the login waits.
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include "LoginWindowFixture.h"
#include "Platform.h"
#include "Users.h"
#include "core/PlatformContext.h"
#include "db/Connection.h"
#include "db/LockWaits.h"
#include "login/LoginFlow.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

using LoginFileHeld = LoginWindowFixture;

TEST_F(LoginFileHeld, ALoginMeetingAFileHeldTooLongGetsTheFileInUseMessageAndTheWindowKeepsTurning) {
    const QString carpeta = creaCarpetaDeBD("BD");
    const QString bd = carpeta + "/VXDBMSLocal.vxx";
    {
        db::Connection cn;
        vxadmin::openLocalPlatform(cn, bd, Settings::instance().value(setting::JetPassword));
        vxadmin::setInstitution(cn, {.id = "ABCDEF", .ending = "01XY", .name = "Escuela"});
        vxadmin::addUsers(cn, {{.kind = vxadmin::UserKind::Student, .id = "E00001", .login = "ana",
                                .password = "clave1", .name = "Ana", .surname = "López",
                                .email = "ana@escuela.example", .confirmed = true, .origin = {}}});
        cn.close();
    }
    creaEstacion(1, carpeta);
    arranca();
    ASSERT_TRUE(esperaElPanel());

    // The other workstation, a process of its own, hangs inside its transaction.
    QProcess otra;
    otra.start(QStringLiteral(VX_LOCAL_WORKSTATION_EXE), {"--hang", bd, "0"});
    QByteArray dicho;
    while (!dicho.contains("holding") && otra.waitForReadyRead(kEventWaitMs)) dicho += otra.readAllStandardOutput();
    ASSERT_TRUE(dicho.contains("holding")) << otra.readAllStandardError().toStdString();

    const db::LockWaitFigures antes = db::lockWaits();
    int vueltasMientrasEspera = 0;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        const db::LockWaitFigures ahora = db::lockWaits();
        if (ahora.waits > antes.waits && ahora.timedOut == antes.timedOut) ++vueltasMientrasEspera;
    });
    reloj.start(20);

    frm()->setOnEntrar([] { cmdAceptar_Click(); });
    control<QLineEdit>("TxtUser")->setText("ana");
    control<QLineEdit>("TxtPass")->setText("clave1");
    EXPECT_THROW(frm()->cmdAceptar_Click(), ProgramEnd);
    reloj.stop();

    EXPECT_EQ(fakes.dialogs->texts(),
              QStringList{"El Sistema Veltrano está en proceso de mantenimiento.\r\n\r\nConsulta con tu Profesor o "
                          "con el Administrador Veltrano de tu Institución."});
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
    // One time-out: the write the login met it in is not tried again.
    EXPECT_EQ(db::lockWaits().timedOut, antes.timedOut + 1);
    EXPECT_GT(vueltasMientrasEspera, 0);

    otra.closeWriteChannel();
    EXPECT_TRUE(otra.waitForFinished(kEventWaitMs));
    EXPECT_EQ(otra.exitCode(), 0);
}

}  // namespace
}  // namespace vx::test
