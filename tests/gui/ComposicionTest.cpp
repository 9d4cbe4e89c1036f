// The launcher as main() composes it: every value of the platform context that a login
// reads before it validates anybody must come from the start-up itself, not from a
// fixture. Only the message boxes and the program starts are scripted.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "LoginWindowFixture.h"
#include "app/ComposicionDelLanzador.h"
#include "core/Credenciales.h"
#include "core/LoginView.h"
#include "core/PlatformContext.h"
#include "login/Enlaces.h"
#include "maintenance/RepairView.h"
#include "platform/Identity.h"
#include "platform/Settings.h"
#include "startup/Main.h"

namespace vx::test {
namespace {

class Composicion : public LoginWindowFixture {
protected:
    void SetUp() override {
        LoginWindowFixture::SetUp();
        QStandardPaths::setTestModeEnabled(true);
        pasosDeInicio() = PasosDeInicio{};
    }

    QString machineIdFile(const QString& name, const QByteArray& id) {
        const QString path = ids.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(id + "\n");
        return path;
    }

    // What main() does, on a workstation whose machine id is in machineId.
    void arrancaComoElPrograma(const QString& machineId) {
        settings->set(QString::fromLatin1(setting::MachineIdFile), machineId);
        resetContext();
        gui::FrmLogIn::descarta();
        resetServices();
        app::ComponeElLanzador();
        // Boxes are answered by script and panels are not really started; the rest is
        // the workstation's own.
        services().dialogs = fakes.dialogs;
        services().shell = fakes.shell;
        services().secrets = fakes.secrets;
        Main();
    }

    QTemporaryDir ids;
};

TEST_F(Composicion, TheStartUpSetsWhatTheLoginReads) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    const QString idA = machineIdFile("a", "3f0c2a9e5b7d4c1e8f6a0b2c4d6e8f01");

    arrancaComoElPrograma(idA);

    const PlatformContext& c = ctx();
    EXPECT_EQ(c.iVersionPlataforma, 1);
    EXPECT_EQ(c.sTituloFormulario, TituloDelSistema(1));
    EXPECT_EQ(credenciales().passwordBD(), Settings::instance().value(setting::JetPassword));
    EXPECT_EQ(c.sRutaBDLocal, carpeta + "/VXDBMSLocal.vxx");
    ASSERT_TRUE(c.cnVXDataBase && c.cnVXDataBase->isOpen());
    ASSERT_TRUE(c.cnLocalBD && c.cnLocalBD->isOpen());
    ASSERT_TRUE(c.cnServidor);
    EXPECT_FALSE(c.sEtiquetaDeEquipo.isEmpty());
    EXPECT_EQ(c.sEtiquetaDeEquipo, LinuxIdentity({idA}).workstationTag());
    EXPECT_GT(c.sngAnchoPantallaPx, 0);
    EXPECT_GT(c.sngAltoPantallaPx, 0);
    EXPECT_EQ(c.iIntentosSesion, 0);
    // The real screen service is asked: the offscreen screen is narrower than the panels,
    // which is the one question of this start-up (answered Yes by the script).
    const QSize pantalla = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(c.sngAnchoPantallaPx, float(pantalla.width()));
    ASSERT_EQ(fakes.dialogs->boxes.size(), pantalla.width() < 1024 ? 1 : 0);
    for (const auto& box : fakes.dialogs->boxes)
        EXPECT_TRUE(box.text.startsWith("Este equipo tiene una resolución de pantalla de ")) << box.text.toStdString();
    // The window the start-up showed is wired to the login.
    ASSERT_NE(frm(), nullptr);
    EXPECT_TRUE(timer("tmrInicio")->isActive());
}

TEST_F(Composicion, TheWorkstationTagIsStablePerMachineAndDiffersBetweenMachines) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    const QString idA = machineIdFile("a", "3f0c2a9e5b7d4c1e8f6a0b2c4d6e8f01");
    const QString idB = machineIdFile("b", "9a8b7c6d5e4f30211203f4e5d6c7b8a9");

    arrancaComoElPrograma(idA);
    const QString primera = ctx().sEtiquetaDeEquipo;
    arrancaComoElPrograma(idA);
    EXPECT_EQ(ctx().sEtiquetaDeEquipo, primera);
    arrancaComoElPrograma(idB);
    EXPECT_FALSE(ctx().sEtiquetaDeEquipo.isEmpty());
    EXPECT_NE(ctx().sEtiquetaDeEquipo, primera);
}

TEST_F(Composicion, CloudStartUpSetsTheTagAndTheTitleBeforeAnyLogin) {
    creaEstacion(2, QString());
    arrancaComoElPrograma(machineIdFile("a", "3f0c2a9e5b7d4c1e8f6a0b2c4d6e8f01"));

    const PlatformContext& c = ctx();
    EXPECT_EQ(c.iVersionPlataforma, 2);
    EXPECT_EQ(c.sTituloFormulario, TituloDelSistema(2));
    EXPECT_FALSE(c.sEtiquetaDeEquipo.isEmpty());
    EXPECT_EQ(credenciales().passwordBD(), Settings::instance().value(setting::JetPassword));
    ASSERT_TRUE(c.cnServidor && c.cnLocalBD);
    EXPECT_FALSE(c.cnLocalBD->isOpen());
    EXPECT_TRUE(timer("tmrInicio")->isActive());
}

// The window's views and the links into it are the composition's; when the window goes
// they go with it, and a login that still calls them meets a missing procedure instead
// of a window that is no longer there.
TEST_F(Composicion, TheLoginWindowsLinksGoWithTheWindow) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arrancaComoElPrograma(machineIdFile("a", "3f0c2a9e5b7d4c1e8f6a0b2c4d6e8f01"));
    gui::FrmLogIn* form = frm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(loginView(), static_cast<ILoginView*>(form));
    EXPECT_EQ(repairView(), static_cast<IRepairView*>(form));
    const EnlacesDelLogin& e = enlacesDelLogin();
    EXPECT_TRUE(e.sincronizarDesdeUSB && e.validaFechaDeUltimaSincronizacion && e.muestraFrmAutentificar &&
                e.procesoDeActualizacionDeBaseDeDatos);
    EXPECT_EQ(app::MuestraFrmLogIn(), form);  // shown again, linked once

    gui::FrmLogIn::descarta();
    EXPECT_EQ(loginView(), nullptr);
    EXPECT_EQ(repairView(), nullptr);
    EXPECT_FALSE(e.sincronizarDesdeUSB || e.validaFechaDeUltimaSincronizacion || e.muestraFrmAutentificar);
    EXPECT_FALSE(enlace::SincronizarDesdeUSB());
    EXPECT_FALSE(enlace::MuestraFrmAutentificar());
}

}  // namespace
}  // namespace vx::test
