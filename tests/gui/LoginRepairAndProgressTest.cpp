// The real login window where the order of its panels matters: the repair panel after
// "Entrar" found the database damaged, a damaged file found by the start-up's deferred
// check, and the login's progress bar under the logo.
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "LoginWindowFixture.h"
#include "Waits.h"
#include "MaintenanceDatabases.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "gui/ProgressStrip.h"
#include "login/LoginFlow.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

class LoginWindowPanels : public LoginWindowFixture {
protected:
    // A copy of the folder's database with part of one table's rows unreadable: the
    // file opens, only the whole check finds the damage.
    QString baseDanada(const QString& carpeta) {
        const QString bd = carpeta + "/VXDBMSLocal.vxx";
        const QString clave = Settings::instance().value(setting::JetPassword);
        vxadmin::addSampleData(bd, clave, {200, 10, 5, 5000});
        const QString copia = componentes.filePath("danada.vxx");
        QString error;
        EXPECT_GT(vxadmin::makeDamagedCopyOfTable(bd, copia, clave, "TBL_RESULTADOS", &error), 1)
            << error.toStdString();
        return copia;
    }

    // The widget a click at the middle of w would reach: w itself unless something covers it.
    bool seVeYRecibeClics(QWidget* w) {
        if (!w || !w->isVisible()) return false;
        const QPoint centro = w->mapTo(frm(), w->rect().center());
        QWidget* alcanzado = frm()->childAt(centro);
        return alcanzado == w || w->isAncestorOf(alcanzado);
    }
};

TEST_F(LoginWindowPanels, EntrarOnADamagedDatabaseLeavesTheRepairPanelInFront) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arranca();
    ASSERT_TRUE(esperaElPanel());
    int reparaciones = 0;
    frm()->setOnEntrar([] { cmdAceptar_Click(); });
    frm()->setOnReparar([&] { ++reparaciones; });

    // The file is damaged while the window waits for a login.
    ctx().cnLocalBD->close();
    const QString danada = baseDanada(carpeta);
    ASSERT_TRUE(QFile::remove(carpeta + "/VXDBMSLocal.vxx"));
    ASSERT_TRUE(QFile::rename(danada, carpeta + "/VXDBMSLocal.vxx"));

    control<QLineEdit>("TxtUser")->setText("ana");
    control<QLineEdit>("TxtPass")->setText("clave");
    frm()->cmdAceptar_Click();

    EXPECT_TRUE(ctx().bBDDanada);
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_EQ(frm()->statusText(), "Haz clic en 'Intentar Reparar la Base de Datos ahora'");
    QWidget* reparar = control("picmnuReparar");
    ASSERT_TRUE(seVeYRecibeClics(reparar));
    EXPECT_TRUE(seVeYRecibeClics(control("picCommand2")));
    EXPECT_TRUE(seVeYRecibeClics(control("Label2")));
    for (const char* oculto : {"picAceptar", "TxtUser", "TxtPass"}) EXPECT_FALSE(control(oculto)->isVisible()) << oculto;

    QTest::mouseClick(reparar, Qt::LeftButton, {}, reparar->rect().center());
    EXPECT_EQ(reparaciones, 1);
}

TEST_F(LoginWindowPanels, ADamagedFileOpenedAtStartUpIsFoundBeforeTheFirstLogin) {
    // The page damage passes the quick open; the check that runs behind the splash finds
    // it, and the window offers the repair instead of the login.
    const QString carpeta = creaCarpetaDeBD("BD");
    const QString danada = baseDanada(carpeta);
    ASSERT_TRUE(QFile::remove(carpeta + "/VXDBMSLocal.vxx"));
    ASSERT_TRUE(QFile::rename(danada, carpeta + "/VXDBMSLocal.vxx"));
    creaEstacion(1, carpeta);

    arranca();
    EXPECT_TRUE(ctx().cnLocalBD->isOpen());  // opened without the whole check
    QWidget* panel = control("picRepararBase");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, vx::test::kEventWaitMs));
    EXPECT_TRUE(ctx().bBDDanada);
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    EXPECT_TRUE(seVeYRecibeClics(control("picmnuReparar")));
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(LoginWindowPanels, TheLoginsProgressShowsOnTheSplashUnderTheLogo) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arranca();
    ASSERT_TRUE(esperaElPanel());

    // What a login does before its checks draw their progress.
    ILoginView* v = loginView();
    v->setLoginPanelVisible(false);
    v->MuestraIniciandoSesion();
    v->setProgress(30);

    auto* progreso = control<gui::ProgressStrip>("Progreso");
    QWidget* logo = control("picLogoSplash");
    ASSERT_TRUE(seVeYRecibeClics(progreso));
    EXPECT_EQ(progreso->x(), logo->x());
    EXPECT_GT(progreso->y(), logo->geometry().bottom());
    EXPECT_LT(progreso->geometry().bottom(), control("lblIniciando")->y());
    const QString carpetaDeFotos = QStringLiteral(VX_BINARY_DIR) + "/screenshots";
    QDir().mkpath(carpetaDeFotos);
    EXPECT_TRUE(frm()->grab().save(carpetaDeFotos + "/login-progress.png"));

    // The next check hides it; back at the login panel it is gone.
    v->setProgressVisible(false);
    EXPECT_FALSE(progreso->isVisible());
}

}  // namespace
}  // namespace vx::test
