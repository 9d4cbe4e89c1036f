// The Cloud demonstration that vx-admin lays out answers a real Cloud login: the
// installation's own settings and station database, the real reachability check,
// and the distributor and institution it provisions on the private cluster.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "Demo.h"
#include "FakeLoginView.h"
#include "FakeServices.h"
#include "PgAdmin.h"
#include "PgServer.h"
#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "platform/AppPaths.h"
#include "platform/Network.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

class CloudDemo : public ::testing::Test {
protected:
    // TearDown puts back the login links, context, settings and application folder before any
    // server work.
    void TearDown() override {
        reiniciaEnlacesDelLogin();
        resetContext();
        Settings::instance().clear();
        setApplicationFolder({});
        // The prefix stays empty when VX_REQUIRE_PG skipped the test, so there is no server
        // database to drop.
        if (prefix.isEmpty()) return;
        vxadmin::PgAdmin admin(vxadmin::PgAdminOptions::fromEnvironment());
        // These two names are the distributor and institution databases that the teardown drops
        // for the demo built under this prefix.
        for (const QString& name : {prefix + "_distribuidor", prefix + "_i00001"}) admin.dropLoginDatabase(name);
    }

    QString prefix;
};

TEST_F(CloudDemo, TheDemoStudentReachesThePanelThroughTheCloudLogin) {
    VX_REQUIRE_PG();
    QTemporaryDir dir;
    vxadmin::DemoSpec plan;
    plan.folder = dir.filePath("demo");
    plan.mode = vxadmin::PlatformMode::Cloud;
    // /bin/true is passed as the demo's launcher.
    plan.launcher = QStringLiteral("/bin/true");
    plan.server = vxadmin::PgAdminOptions::fromEnvironment();
    // The process id plus a random number keeps database names apart between concurrent runs on
    // the same cluster.
    prefix = QStringLiteral("vxd_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000000));
    plan.serverPrefix = prefix;
    const vxadmin::DemoResult demo = vxadmin::createDemo(plan, vxadmin::InstallSettings::defaults());
    vxadmin::DemoAccount student;
    // If E00001 is missing, student keeps its default empty password and the ASSERT below stops
    // the test.
    for (const auto& a : demo.accounts)
        if (a.id == QLatin1String("E00001")) student = a;
    ASSERT_FALSE(student.password.isEmpty());

    // The start-up of that installation, with the real check of the web server.
    ScopedFakeServices fakes;
    // The fake network is replaced by the real one, so reachability is actually checked against
    // the web server.
    services().network = std::make_shared<LinuxNetwork>();
    setApplicationFolder(plan.folder);
    // The steps follow start-up order: settings first, then the database password, then connection
    // instances, then opening the station database, then reading the profile.
    Settings::instance().load(plan.folder + "/launcher.ini");
    resetContext();
    PlatformContext& c = ctx();
    credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
    c.sTituloFormulario = QStringLiteral("Veltrano");
    c.sEtiquetaDeEquipo = fakes.identity->tag;
    c.bPrimeraVez = true;
    CreaInstansciasDeConexionABasesDeDatos();
    ASSERT_TRUE(ConectaVXDataBase());
    LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    // Version 2 is the Cloud mode the demo was built with.
    ASSERT_EQ(c.iVersionPlataforma, 2);
    // The last-sync date check is stubbed to pass.
    enlacesDelLogin().validaFechaDeUltimaSincronizacion = [] { return true; };

    FakeLoginView view;
    view.id = demo.institutionId;
    view.user = student.login;
    view.pass = student.password;
    bool ended = false;
    try {
        // Launching the panel ends the program, which shows up here as ProgramEnd.
        cmdAceptar_Click();
    } catch (const ProgramEnd&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(fakes.dialogs->texts().isEmpty()) << fakes.dialogs->texts().join(" | ").toStdString();
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls.first().program, plan.folder + "/ORVXPanelAlumno.exe");
    // Only the start of the parameters is checked: the institution, the student's id and the
    // "cloud" tag.
    EXPECT_TRUE(fakes.shell->calls.first().parameters.startsWith(demo.institutionId + ";E00001;cloud;"));
}

}  // namespace
}  // namespace vx::test
