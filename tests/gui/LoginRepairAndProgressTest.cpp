// The real login window where the order of its panels matters: the repair panel after
// "Entrar" found the database damaged, a damaged file found by the start-up's deferred
// check (when the day's check is due), the USB panel opened by a login, and the login's
// progress bar under the logo, gone when the login returns to a panel.
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "LoginWindowFixture.h"
#include "Waits.h"
#include "MaintenanceDatabases.h"
#include "Platform.h"
#include "Users.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "db/Connection.h"
#include "gui/ProgressStrip.h"
#include "login/LoginFlow.h"
#include "maintenance/UsbUnidades.h"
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

    void TearDown() override {
        reiniciaEstadoUSB();
        LoginWindowFixture::TearDown();
    }

    // A user of the folder's database, with a statement run on it afterwards.
    void agregaUsuario(const QString& carpeta, vxadmin::UserKind tipo, const QString& id, const QString& usuario,
                       const QString& clave, const QString& sql = {}) {
        db::Connection cn;
        vxadmin::openLocalPlatform(cn, carpeta + "/VXDBMSLocal.vxx", Settings::instance().value(setting::JetPassword));
        vxadmin::setInstitution(cn, {.id = "ABCDEF", .ending = "01XY", .name = "Escuela"});
        vxadmin::addUsers(cn, {{.kind = tipo, .id = id, .login = usuario, .password = clave, .name = "Ana",
                                .surname = "López", .email = "ana@escuela.example", .confirmed = true, .origin = {}}});
        if (!sql.isEmpty()) cn.execute(sql);
        cn.close();
    }

    // Types the user and password and presses "Entrar" as the program wires it.
    void entra(const QString& usuario, const QString& clave) {
        frm()->setOnEntrar([] { cmdAceptar_Click(); });
        control<QLineEdit>("TxtUser")->setText(usuario);
        control<QLineEdit>("TxtPass")->setText(clave);
        frm()->cmdAceptar_Click();
    }

    void fotografia(const QString& nombre) {
        const QString carpeta = QStringLiteral(VX_BINARY_DIR) + "/screenshots";
        QDir().mkpath(carpeta);
        EXPECT_TRUE(frm()->grab().save(carpeta + "/" + nombre + ".png"));
    }

    // Where w lies in the window.
    QRect enLaVentana(QWidget* w) { return QRect(w->mapTo(frm(), QPoint(0, 0)), w->size()); }

    // A copy of the folder's database whose login index cannot be read: the file opens and
    // its parameters read, the login's own lookup of the user fails.
    QString baseDanadaDondeLeeElLogin(const QString& carpeta) {
        const QString bd = carpeta + "/VXDBMSLocal.vxx";
        int raiz = 0;
        {
            db::Connection c;
            c.setConnectionString(db::jetConnectionString(bd, Settings::instance().value(setting::JetPassword)));
            c.open();
            raiz = c.execute("SELECT rootpage FROM sqlite_master WHERE name = ?", {"IX_TBL_ALUMNOS_usu_usu_con"})
                       .field(0)
                       .toInt();
        }
        const QString copia = componentes.filePath("danada.vxx");
        QString error;
        EXPECT_EQ(vxadmin::makeDamagedCopy(bd, copia, raiz, &error), raiz) << error.toStdString();
        return copia;
    }

    // The day's whole check of the folder's database passed at `cuando`.
    void revisadaEl(const QString& carpeta, const QDateTime& cuando) {
        const QDateTime ahora = fakes.clock->now();
        fakes.clock->setNow(cuando);
        db::Connection c;
        c.setConnectionString(db::jetConnectionString(carpeta + "/VXDBMSLocal.vxx",
                                                      Settings::instance().value(setting::JetPassword)));
        c.setDailyIntegrityCheck(true);
        c.open();
        c.close();
        fakes.clock->setNow(ahora);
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

    // The file is damaged while the window waits for a login, after the day's check passed,
    // in a page the login reads: the login's own read finds it.
    ctx().cnLocalBD->close();
    const QString danada = baseDanadaDondeLeeElLogin(carpeta);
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

TEST_F(LoginWindowPanels, DamageOutsideTheLoginsPagesIsFoundByTheFirstStartOfTheNextDay) {
    const QString carpeta = creaCarpetaDeBD("BD");
    revisadaEl(carpeta, fakes.clock->now().addDays(-1));
    const QString danada = baseDanada(carpeta);
    ASSERT_TRUE(QFile::remove(carpeta + "/VXDBMSLocal.vxx"));
    ASSERT_TRUE(QFile::rename(danada, carpeta + "/VXDBMSLocal.vxx"));
    creaEstacion(1, carpeta);

    arranca();
    QWidget* panel = control("picRepararBase");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 6000));
    EXPECT_TRUE(ctx().bBDDanada);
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

TEST_F(LoginWindowPanels, TheUsbPanelStaysInFrontWhenTheLoginReturns) {
    // A memory already plugged in when the administrator logs in on a database that
    // waits for a portable update.
    const QString carpeta = creaCarpetaDeBD("BD");
    agregaUsuario(carpeta, vxadmin::UserKind::Coordinator, "C00001", "admin", "clave1",
                  "UPDATE TBL_PARAMETROS SET IdSinc = '1'");
    creaEstacion(1, carpeta);
    QTemporaryDir memoria;
    fakes.drives->list = {DriveInfo{memoria.path(), "DATOS", true, false, true, 16LL << 30, 8LL << 30}};
    arranca();
    ASSERT_TRUE(esperaElPanel());

    entra("admin", "clave1");

    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty()) << fakes.dialogs->texts().join("|").toStdString();
    EXPECT_TRUE(seVeYRecibeClics(control("lblUnidadesDisponibles")));
    EXPECT_TRUE(seVeYRecibeClics(control("picCopiar")));
    EXPECT_TRUE(seVeYRecibeClics(control("picCancelarSincronizacion")));
    EXPECT_TRUE(seVeYRecibeClics(control("OptUSB")));
    EXPECT_FALSE(seVeYRecibeClics(control("picCancelar")));  // the login panel's "Cerrar" is behind it
    EXPECT_FALSE(control("TxtPass")->isEnabled());  // nor do its fields take keys
    EXPECT_FALSE(control("Progreso")->isVisible());
    fotografia("login-usb-panel");
}

TEST_F(LoginWindowPanels, ARefusedLoginTakesTheProgressBarAway) {
    // The account check has drawn the bar before it refuses the user.
    const QString carpeta = creaCarpetaDeBD("BD");
    agregaUsuario(carpeta, vxadmin::UserKind::Student, "E00001", "ana", "clave2",
                  "UPDATE TBL_ALUMNOS SET usu_hab = 0");
    creaEstacion(1, carpeta);
    arranca();
    ASSERT_TRUE(esperaElPanel());

    entra("ana", "clave2");

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_TRUE(fakes.dialogs->lastBox().text.contains("tu cuenta se encuentra inactiva"));
    EXPECT_TRUE(seVeYRecibeClics(control("picAceptar")));
    EXPECT_FALSE(control("Progreso")->isVisible());
    fotografia("login-refused");
}

TEST_F(LoginWindowPanels, TheRepairsProgressShowsInsideTheRepairPanel) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arranca();
    ASSERT_TRUE(esperaElPanel());
    ILoginView* v = loginView();
    v->setProgress(30);  // a login's bar left drawn on the splash
    v->showRepairPanel();
    auto* progreso = control<gui::ProgressStrip>("Progreso");
    EXPECT_FALSE(progreso->isVisible());

    // What the repair draws once "Intentar reparar" is pressed.
    v->setProgress(40);
    ASSERT_TRUE(seVeYRecibeClics(progreso));
    const QRect panel = control("picRepararBase")->geometry();
    EXPECT_TRUE(panel.contains(enLaVentana(progreso))) << enLaVentana(progreso).y() << " " << panel.y();
    EXPECT_TRUE(seVeYRecibeClics(control("picmnuReparar")));
    EXPECT_FALSE(enLaVentana(progreso).intersects(control("Label3")->geometry().translated(panel.topLeft())));
    fotografia("repair-progress");
}

}  // namespace
}  // namespace vx::test
