/*
 * Sets up and tears down a launcher installation around the real login window. SetUp clears the
 * shared context, installs settings that point the component and font folders into the temporary
 * component folder, creates the utilities folder in the app folder and resets the start-up steps
 * so that showing the login window installs a real FrmLogIn. Helpers build the station database
 * and a platform folder, read the stored path back, and run Main. Two free helpers answer modal
 * windows from a timer and send key presses.
 */
#include "LoginWindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include "app/ComposicionDelLanzador.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/CreaRecursoPrin.h"
#include "database/schema/DatabaseFile.h"
#include "platform/Settings.h"
#include "startup/Main.h"

namespace vx::test {

void LoginWindowFixture::SetUp() {
    resetContext();
    settings.emplace(QHash<QString, QString>{{"workstation/component_folder", componentes.path() + "/lib"},
                                             {"workstation/font_folder", componentes.path() + "/fonts"}});
    QDir(app.path()).mkpath(QStringLiteral("Utilerías/DLLs"));
    PasosDeInicio& pasos = pasosDeInicio();
    // All steps go back to their defaults, and only the login-window step is replaced.
    pasos = PasosDeInicio{};
    pasos.muestraFrmLogIn = [] { app::InstalaLaVentanaDeLogin(gui::FrmLogIn::muestra()); };
}

void LoginWindowFixture::TearDown() {
    // The window is discarded first, then the start-up steps, the view pointer, the context and
    // the settings, so the next SetUp starts from nothing.
    gui::FrmLogIn::descarta();
    pasosDeInicio() = PasosDeInicio{};
    setLoginView(nullptr);
    resetContext();
    settings.reset();
}

void LoginWindowFixture::creaEstacion(int versionPlataforma, const QString& rutaAlServidorLocal) {
    const QString password = Settings::instance().value(setting::JetPassword);
    schema::createDatabaseFile(RutaBaseDeLaEstacion(), password, schema::stationSchema());
    db::Connection cn;
    cn.setConnectionString(db::jetConnectionString(RutaBaseDeLaEstacion(), password));
    cn.open();
    // The UPDATE has no WHERE clause, so every row of TBL_PARAMETROS gets the mode and the path.
    cn.execute("UPDATE TBL_PARAMETROS SET VersionPlataforma = ?, sRutaAlServidorLocal = ?",
               {versionPlataforma, rutaAlServidorLocal});
    cn.close();
}

QString LoginWindowFixture::creaCarpetaDeBD(const QString& nombre, bool conCompanero) {
    const QString carpeta = componentes.path() + "/" + nombre;
    QDir().mkpath(carpeta);
    EXPECT_TRUE(CreaRecursoPrin(RecursoPlantillaBD, carpeta + "/VXDBMSLocal.vxx"));
    if (conCompanero) {
        // Opening for writing creates an empty companion file beside the database.
        QFile f(carpeta + "/VXDBMSLocal.mdb");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    return carpeta;
}

QString LoginWindowFixture::leeRutaGuardada() const {
    db::Connection cn;
    cn.setConnectionString(
        db::jetConnectionString(RutaBaseDeLaEstacion(), Settings::instance().value(setting::JetPassword)));
    cn.open();
    db::Recordset rs = cn.execute("SELECT sRutaAlServidorLocal FROM TBL_PARAMETROS");
    // A table with no rows gives an empty string.
    return rs.eof() ? QString() : rs["sRutaAlServidorLocal"].text();
}

void LoginWindowFixture::arranca() { Main(); }

bool LoginWindowFixture::esperaElPanel(int ms) {
    QWidget* panel = control("picdeslizante");
    // A missing panel returns false at once. isHidden tests only the panel's own hidden flag, not
    // whether its ancestors are shown.
    return panel && QTest::qWaitFor([&] { return !panel->isHidden(); }, ms);
}

void cuandoHayaVentanaModal(std::function<void(QWidget*)> action) {
    // Polls every 5 ms. After 1000 ticks, about 5 s, it records a failure without ending any event
    // loop. Either way the unparented timer deletes itself.
    auto* t = new QTimer;
    auto intentos = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, intentos, action] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            t->stop();
            t->deleteLater();
            action(w);
        } else if (++*intentos > 1000) {
            t->stop();
            t->deleteLater();
            ADD_FAILURE() << "no modal window appeared";
        }
    });
    t->start(5);
}

void pulsa(QWidget* w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

}  // namespace vx::test
