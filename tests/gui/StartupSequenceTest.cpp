// The visible start-up of the launcher window: parking, splash, login panel or the
// database-folder window, and the station database missing.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "LoginWindowFixture.h"
#include "Waits.h"
#include "app/ComposicionDelLanzador.h"
#include "core/PlatformContext.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"
#include "startup/Main.h"
#include "startup/SeleccionDeRuta.h"
#include "startup/TemporalesEnSegundoPlano.h"

#include <QThread>
#include <atomic>
#include <future>

namespace vx::test {
namespace {

using StartupSequence = LoginWindowFixture;

TEST(SystemTitle, ModeSuffixAndVersionFromTheBuild) {
    // The double space after "Versión" belongs to the expected title, so all three checks fail if
    // either side loses it.
    const QString base = QStringLiteral("Veltrano: Login - Versión  %1 - Compilación %2")
                             .arg(VX_VERSION_MAJOR)
                             .arg(VX_VERSION_PATCH);
    EXPECT_EQ(TituloDelSistema(1), base + " (Local)");
    EXPECT_EQ(TituloDelSistema(2), base + " (Cloud)");
    // Mode 0 gets the Cloud suffix like mode 2; of the three modes tried, only 1 is titled Local.
    EXPECT_EQ(TituloDelSistema(0), base + " (Cloud)");
}

TEST_F(StartupSequence, WindowIsParkedOffScreenThenCentredAtSplashSize) {
    gui::FrmLogIn* w = gui::FrmLogIn::muestra();
    app::InstalaLaVentanaDeLogin(w);
    // Right after installation the window sits at (-1000, -1000) with a 1×1 size, so it cannot
    // show until start-up moves it.
    EXPECT_EQ(w->geometry(), QRect(-1000, -1000, 1, 1));
    EXPECT_EQ(control<QLabel>("lblIniciando")->text(), "Iniciando");
    // The resize to the splash size comes later, through the event loop, so the test polls for it
    // instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->size() == QSize(439, 445); }, vx::test::kEventWaitMs));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The splash is centred on the primary screen with integer division. On 1920×1080 that gives
    // ((1920-439)/2, (1080-445)/2) = (740, 317).
    EXPECT_EQ(w->pos(), QPoint((screen.width() - 439) / 2, (screen.height() - 445) / 2));
    EXPECT_FALSE(timer("tmrVisible")->isActive());
}

TEST_F(StartupSequence, LocalModeSplashDotsThenLoginPanelWithFocusOnUser) {
    const QString carpeta = creaCarpetaDeBD("BD");
    {
        // The test's connection exists only inside this block. It writes Testo1 before the station
        // is created and the launcher starts.
        db::Connection cn;
        cn.setConnectionString(db::jetConnectionString(carpeta + "/VXDBMSLocal.vxx",
                                                       Settings::instance().value(setting::JetPassword)));
        cn.open();
        cn.execute("UPDATE TBL_PARAMETROS SET Testo1 = ?", {"ab12"});
    }
    creaEstacion(1, carpeta);
    arranca();

    // The station was created with mode 1, so the title ends in the Local suffix that
    // TituloDelSistema(1) gives.
    EXPECT_EQ(ctx().sTituloFormulario.right(8), " (Local)");
    EXPECT_TRUE(ctx().cnLocalBD && ctx().cnLocalBD->isOpen());
    QTimer* inicio = timer("tmrInicio");
    ASSERT_TRUE(inicio->isActive());
    EXPECT_EQ(inicio->interval(), 2000);
    EXPECT_EQ(timer("tmrAnimacion")->interval(), 500);

    // The test gives the animation its ticks itself: a loaded machine may run the real timer
    // late or skip a tick, and the dots must still follow one another from wherever they are.
    auto* iniciando = control<QLabel>("lblIniciando");
    QStringList pasos{iniciando->text()};
    for (int i = 0; i < 4; ++i) {
        // The timeout signal is emitted by name on this thread, so the animation slot runs before
        // the next label read.
        ASSERT_TRUE(QMetaObject::invokeMethod(timer("tmrAnimacion"), "timeout"));
        pasos << iniciando->text();
    }
    const QStringList ciclo{"Iniciando .", "Iniciando ..", "Iniciando ..."};
    for (qsizetype i = 1; i < pasos.size(); ++i) {
        // Example: from "Iniciando" the index is -1, so (−1+1)%3 expects "Iniciando ."; from
        // "Iniciando ..." the index is 2, so (2+1)%3 wraps back to "Iniciando .".
        const qsizetype antes = ciclo.indexOf(pasos[i - 1]);  // -1: "Iniciando", no tick yet
        EXPECT_EQ(pasos[i], ciclo[(antes + 1) % 3]) << "after " << pasos[i - 1].toStdString();
    }
    ASSERT_TRUE(esperaElPanel());
    // Once the login panel is up, the start timer has already stopped.
    EXPECT_FALSE(inicio->isActive());
    // Drawn after the window loaded, there by the time the splash showed.
    EXPECT_FALSE(control<QLabel>("picLogoSplash")->pixmap().isNull());

    EXPECT_TRUE(control<QLabel>("lblIniciando")->isHidden());
    EXPECT_FALSE(timer("tmrAnimacion")->isActive());
    EXPECT_EQ(control("picLogoSplash")->y(), 32);
    // In Local mode the institution-ID row, both remember boxes and the language box stay hidden.
    for (const char* oculto : {"LblID", "txtID", "chkRecordarID", "chkRecordarUsuarioyContrasena", "cmbIdioma"})
        EXPECT_TRUE(control(oculto)->isHidden()) << oculto;
    EXPECT_TRUE(QTest::qWaitFor([&] { return control("TxtUser")->hasFocus(); }, vx::test::kEventWaitMs));
    // The institution ID of the platform database goes into the hidden ID box.
    EXPECT_EQ(control<QLineEdit>("txtID")->text(), "I00002AB12");
}

TEST_F(StartupSequence, CloudModeShowsTheIdFieldsAndOpensNoDatabase) {
    creaEstacion(2, QString());
    // With no remembered ID the ID box stays empty, and the focus is expected there rather than on
    // the user box.
    pasosDeInicio().leeIDParaRecordar = [] { return QString(); };
    arranca();
    EXPECT_EQ(ctx().sTituloFormulario.right(8), " (Cloud)");
    ASSERT_TRUE(esperaElPanel());

    // Cloud mode leaves cnLocalBD either unset or closed; the check accepts both.
    EXPECT_FALSE(ctx().cnLocalBD && ctx().cnLocalBD->isOpen());
    for (const char* visible : {"LblID", "txtID", "chkRecordarID"})
        EXPECT_FALSE(control(visible)->isHidden()) << visible;
    EXPECT_EQ(frm()->statusText(), "Escribe tu ID, Nombre de usuario y Contraseña y haz clic en 'Entrar'");
    EXPECT_TRUE(QTest::qWaitFor([&] { return control("txtID")->hasFocus(); }, vx::test::kEventWaitMs));
}

TEST_F(StartupSequence, CloudModeWithRememberedIdPutsTheFocusOnUser) {
    creaEstacion(2, QString());
    pasosDeInicio().leeIDParaRecordar = [] { return QStringLiteral("I000020001"); };
    arranca();
    ASSERT_TRUE(esperaElPanel());
    // The remembered ID is copied into the visible ID box, which is why the focus moves on to the
    // user box.
    EXPECT_EQ(control<QLineEdit>("txtID")->text(), "I000020001");
    EXPECT_TRUE(QTest::qWaitFor([&] { return control("TxtUser")->hasFocus(); }, vx::test::kEventWaitMs));
    QTest::qWait(50);  // Timer3 leaves a filled ID alone
    EXPECT_TRUE(control("TxtUser")->hasFocus());
}

TEST_F(StartupSequence, LocalModeWithoutFolderOpensTheFolderWindowAfterTheSplash) {
    creaEstacion(1, QString());
    arranca();
    // With mode 1 and an empty folder, start-up flags that the path is missing but still arms the
    // splash timer.
    EXPECT_TRUE(ctx().bSinRutaBD);
    ASSERT_TRUE(timer("tmrInicio")->isActive());

    QString titulo, estadoDuranteLaVentana;
    // The handler runs once the folder window is modal. It records that window's name and the
    // status text shown while it is open.
    cuandoHayaVentanaModal([&](QWidget* w) {
        titulo = w->objectName();
        estadoDuranteLaVentana = frm()->statusText();
        // Closed with a folder typed in: the program goes on.
        w->findChild<QLineEdit*>("txtRutaALaBaseDeDatos")->setText("/algun/lugar");
        w->close();
    });
    // Both conditions are needed: the window must have come and gone, and Timer2 must have
    // stopped, before the status can be checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !titulo.isEmpty() && !timer("Timer2")->isActive(); }, vx::test::kEventWaitMs));
    // A short pause lets events queued by the window's close run before the status text is read.
    QTest::qWait(20);
    EXPECT_EQ(titulo, "FrmSeleccionarRuta");
    // The status line is blank while the folder window is open. It is filled only after the window
    // closes.
    EXPECT_EQ(estadoDuranteLaVentana, "");
    EXPECT_EQ(frm()->statusText(), "Escribe tu Nombre de usuario y Contraseña y haz clic en Entrar");
}

TEST_F(StartupSequence, StationDatabaseMissingLeavesTheSplashUntilDoubleClick) {
    arranca();  // no station database at all
    // Without any station database the platform version stays 0, and the title then takes the
    // Cloud suffix, matching TituloDelSistema(0).
    EXPECT_EQ(ctx().iVersionPlataforma, 0);
    EXPECT_EQ(ctx().sTituloFormulario.right(8), " (Cloud)");
    // None of the three start timers is armed, so the window stops at the splash.
    for (const char* t : {"tmrInicio", "Timer2", "Timer3"}) EXPECT_FALSE(timer(t)->isActive()) << t;
    ASSERT_TRUE(QTest::qWaitFor([&] { return frm()->size() == QSize(439, 445); }, vx::test::kEventWaitMs));
    EXPECT_TRUE(control("picdeslizante")->isHidden());

    // A double-click on the logo does nothing here; one on the splash closes the program.
    QTest::mouseDClick(control("picLogoSplash"), Qt::LeftButton);
    // The click at (20, 20) lands on the splash, not on the logo. The program's end surfaces as a
    // ProgramEnd exception thrown out of the simulated double-click.
    EXPECT_THROW(QTest::mouseDClick(control("picSplash"), Qt::LeftButton, {}, QPoint(20, 20)), ProgramEnd);
}

TEST_F(StartupSequence, SecondRunOfMainNeverArmsTheStartTimer) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    // Here the window is installed before arranca and the restart flag is set, so Main opens the
    // database but skips arming tmrInicio.
    app::InstalaLaVentanaDeLogin(gui::FrmLogIn::muestra());
    ctx().bReiniciando = true;
    arranca();
    EXPECT_TRUE(ctx().cnLocalBD && ctx().cnLocalBD->isOpen());
    EXPECT_FALSE(timer("tmrInicio")->isActive());
}

TEST_F(StartupSequence, DamagedDatabaseOnThisPcShowsTheRepairPanel) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arranca();
    // The flag is set after arranca returns, yet the repair panel still appears. So it is read
    // later, when the login panel comes up.
    ctx().bBDDanada = true;  // as the connection reports a damaged file
    ASSERT_TRUE(esperaElPanel());
    QWidget* reparar = control("picRepararBase");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reparar->isHidden(); }, vx::test::kEventWaitMs));
    EXPECT_TRUE(control("picdeslizante")->isHidden());
    // The repair panel takes exactly the place of the hidden picdeslizante.
    EXPECT_EQ(reparar->geometry(), control("picdeslizante")->geometry());
    for (const char* oculto : {"picAceptar", "LblUser", "LblPass", "TxtUser", "TxtPass"})
        EXPECT_TRUE(control(oculto)->isHidden()) << oculto;
    EXPECT_EQ(frm()->statusText(), "Haz clic en 'Intentar Reparar la Base de Datos ahora'");
    EXPECT_EQ(control<QLabel>("Label2")->palette().color(QPalette::WindowText), QColor(200, 50, 0));
    // On this PC the damage is handled through the panel alone; no message box is shown.
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(StartupSequence, DamagedDatabaseElsewhereIsOnlyReported) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arranca();
    ctx().bBDDanada = true;
    // Once the database folder counts as a network drive, the damage is only reported in a box and
    // the repair panel stays hidden.
    fakes.drives->unknownIsLocal = false;  // the database folder is on the network
    fakes.drives->list = {DriveInfo{carpeta, "srv", false, true, true, 0, 0}};
    ASSERT_TRUE(esperaElPanel());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fakes.dialogs->boxes.isEmpty(); }, vx::test::kEventWaitMs));
    EXPECT_EQ(fakes.dialogs->lastBox().text,
              "El sistema detectó que la Base de datos Veltrano está dañada y requiere ser reparada.\r\n\r\n"
              "Para hacerlo, dirígete al equipo que contiene la Base de datos Veltrano e ingrese al sistema con "
              "claves de Administrador Veltrano o ponte en contacto con el Centro de Atención Veltrano.");
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
    EXPECT_EQ(fakes.dialogs->lastBox().title, ctx().sTituloFormulario);
    EXPECT_TRUE(control("picRepararBase")->isHidden());
}

TEST_F(StartupSequence, TheWindowDoesNotWaitForTheDatabaseFoldersCleanUp) {
    // A share whose listing does not end until the test lets it: the login panel must
    // come all the same, and the listing runs on another thread.
    std::promise<void> suelta;
    // The worker captures a shared copy of the future, so it can block on it while the test keeps
    // the promise.
    std::shared_future<void> soltada = suelta.get_future().share();
    // These flags are atomic because the clean-up job writes them on another thread while the test
    // polls them.
    std::atomic<bool> empezada = false, terminada = false;
    std::atomic<QThread*> hilo = nullptr;
    QStringList carpetasListadas;
    setTrabajoDeLimpieza([&, soltada](const QStringList& carpetas) {
        // The folder list is written before the atomic flag is set, so it is fully visible once
        // the test has seen empezada become true.
        carpetasListadas = carpetas;
        hilo = QThread::currentThread();
        empezada = true;
        soltada.wait();
        terminada = true;
    });
    struct Restaura {
        std::promise<void>& p;
        ~Restaura() {
            try { p.set_value(); } catch (const std::future_error&) {}
            esperaLasLimpiezas();
            setTrabajoDeLimpieza({});
        }
    } restaura{suelta};

    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arranca();
    ASSERT_TRUE(esperaElPanel());
    ASSERT_TRUE(QTest::qWaitFor([&] { return empezada.load(); }, 5000));
    // The job is still blocked on the future at this point, yet the panel is already up. So
    // start-up did not wait for it.
    EXPECT_FALSE(terminada.load());
    EXPECT_NE(hilo.load(), QThread::currentThread());
    EXPECT_TRUE(carpetasListadas.contains(carpeta));
    EXPECT_TRUE(carpetasListadas.contains(carpeta + "/Publicidad"));

    suelta.set_value();
    // After the release, waiting for the clean-ups makes the terminada check below deterministic.
    esperaLasLimpiezas();
    EXPECT_TRUE(terminada.load());
}

}  // namespace
}  // namespace vx::test
