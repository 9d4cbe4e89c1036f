// The "Entrar" click in Cloud mode, from the typed ID to the panel start or back to
// the login panel, with the distributor and institution on the private PostgreSQL
// cluster; and the close of the window freeing the student's session.
#include <gtest/gtest.h>

#include "CloudFixture.h"
#include "MensajesDelServidor.h"
#include "login/LoginFlow.h"
#include "login/Sesion.h"
#include "workstation/Cifrado.h"

using namespace vx;
using namespace vx::test;

namespace {


// The platform's web server as seen by successive reachability checks.
class ScriptedNetwork : public INetwork {
public:
    explicit ScriptedNetwork(QList<bool> answers) : answers_(std::move(answers)) {}
    bool isNetworkAlive() const override { return true; }
    bool checkConnection(const QString&, int) const override {
        const bool answer = answers_.value(calls, answers_.isEmpty() ? true : answers_.last());
        ++calls;
        return answer;
    }
    mutable int calls = 0;

private:
    QList<bool> answers_;
};

class CloudLoginFlow : public CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        enlacesDelLogin().validaFechaDeUltimaSincronizacion = [] { return true; };
        view.id = kIdDeLaInstitucion;
    }

    void writePanels() {
        for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe", "ORVXPanelMembresia.exe"})
            db.app().writeFile(panel, "#!/bin/sh\n");
    }

    // Types and clicks "Entrar"; true when the program ended.
    bool entra(const QString& usuario, const QString& contrasena) {
        view.user = usuario;
        view.pass = contrasena;
        return endsProgram([] { cmdAceptar_Click(); });
    }

    void expectBackOnThePanel() {
        EXPECT_TRUE(view.loginPanelShown);
        EXPECT_FALSE(view.locked);
        EXPECT_FALSE(view.iniciandoShown);
        ASSERT_FALSE(view.division.isEmpty());
        EXPECT_EQ(view.division.last(), 0);
    }

    int sessionOf(const QString& id) {
        return institutionValue("SELECT sesion FROM TBL_ALUMNOS WHERE usu_ide = ?", {id}).toInt();
    }
};

TEST_F(CloudLoginFlow, StudentStartsThePanelAfterAnotherIdWasRefused) {
    writePanels();
    onInstitution("UPDATE TBL_ALUMNOS SET cRojo = 77 WHERE usu_ide = 'E00001'");

    // An institution the distributor does not list: its connection is let go.
    view.id = "X9999901QA";
    EXPECT_FALSE(entra("ana", "Clave-E1"));
    EXPECT_EQ(boxes(), QStringList{"El ID no es válido."});
    expectBackOnThePanel();

    fakes.dialogs->clear();
    view.division.clear();
    view.id = " i0000101qa ";
    view.recordarId = 1;
    view.recordarUsuario = 1;
    EXPECT_TRUE(entra(" ana ", " Clave-E1 "));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" | ").toStdString();

    ASSERT_EQ(fakes.shell->calls.size(), 1);
    const ShellCall& call = fakes.shell->calls.first();
    EXPECT_EQ(call.program, db.app().filePath("ORVXPanelAlumno.exe"));
    EXPECT_EQ(call.parameters, "I0000101QA;E00001;cloud;" +
                                   Cifrar(Settings::instance().value(setting::ServerPassword)) + ";1;NORTE;77");
    EXPECT_EQ(view.division, QList<int>({10, 20, 60, 80, 90, 95}));
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    EXPECT_EQ(sessionOf("E00001"), 1) << "the panel takes the session over";

    // The ID and user are remembered; the station keeps the institution's database name.
    EXPECT_EQ(db.stationValue("SELECT Testo2 FROM TBL_PARAMETROS").text(), kIdDeLaInstitucion);
    EXPECT_EQ(db.stationValue("SELECT UsuarioAnterior FROM TBL_PARAMETROS").text(), "ana");
    EXPECT_EQ(db.stationValue("SELECT CadenaDeConexion FROM TBL_PARAMETROS").text(), institution);
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(CloudLoginFlow, DistributorServerGoneMidRunAsksAndEndsOnNo) {
    // Once the click has the distributor open, the server drops the session and takes
    // no new ones.
    bool dropped = false;
    fakes.clock->onDoEvents = [&] {
        if (dropped || !ctx().cnServidor || !ctx().cnServidor->isOpen()) return;
        dropped = true;
        asSuperuser("ALTER ROLE " + distributor + " CONNECTION LIMIT 0");
        dropSessionsOf(distributor);
    };
    fakes.dialogs->pushAnswers({vbYes, vbNo});
    EXPECT_TRUE(entra("ana", "Clave-E1"));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(boxes(), QStringList({kSinConexionDistribuidor, kSinConexionDistribuidor,
                                    QStringLiteral("El sistema se cerrará.")}));
    expectBoxStyles({68, 68, 64});
    EXPECT_EQ(loggedProcedures(), QStringList{"DBServer"});
    EXPECT_FALSE(ctx().bAccesoValido);
}

TEST_F(CloudLoginFlow, WebServerUnreachable) {
    // Before the distributor is opened, No leaves the decision to the login: back to
    // the panel.
    fakes.network->reachable = false;
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_FALSE(entra("ana", "Clave-E1"));
    EXPECT_EQ(boxes(), QStringList{kSinServidorWeb});
    expectBackOnThePanel();
    EXPECT_FALSE(ctx().bAccesoValido);

    // Lost before the institution's database is opened: No ends the program.
    auto network = std::make_shared<ScriptedNetwork>(QList<bool>{true, true, true, false});
    services().network = network;
    fakes.dialogs->clear();
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_TRUE(entra("ana", "Clave-E1"));
    EXPECT_EQ(network->calls, 4);
    EXPECT_EQ(boxes(), QStringList{kSinServidorWebCloud});
    expectBoxStyles({68});
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(CloudLoginFlow, ClosingTheWindowFreesTheStudentsSession) {
    // No panel on this PC: the login comes back with the session taken.
    EXPECT_FALSE(entra("ana", "Clave-E1"));
    EXPECT_EQ(boxes(), QStringList{"No está disponible el ingreso de un Alumno desde esta PC."});
    EXPECT_EQ(sessionOf("E00001"), 1);

    CierraSesionCloudLogIn();
    EXPECT_EQ(sessionOf("E00001"), 0);
    EXPECT_EQ(institutionValue("SELECT MAC FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'").text(), "");

    // Another workstation holds the session and the user kept away from it: it stays there.
    onInstitution("UPDATE TBL_ALUMNOS SET sesion = 1, MAC = 'otra-pc' WHERE usu_ide = 'E00001'");
    fakes.dialogs->clear();
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_FALSE(entra("ana", "Clave-E1"));
    EXPECT_TRUE(ctx().bSesionOcupada);
    CierraSesionCloudLogIn();
    EXPECT_EQ(sessionOf("E00001"), 1);
    EXPECT_EQ(institutionValue("SELECT MAC FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'").text(), "otra-pc");
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

}  // namespace
