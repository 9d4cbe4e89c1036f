// The "Entrar" click in Cloud mode, from the typed ID to the panel start or back to
// the login panel, with the distributor and institution on the private PostgreSQL
// cluster; and the close of the window freeing the student's session.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <thread>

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


// Drops the launcher's line while it writes: holds a lock on the distributor's database
// that the launcher's next statement needs and, once a session of the distributor's role
// waits for it, ends that session on the server or cuts the line under the launcher (the
// server then still holds the session), then lets the lock go once that session is gone.
class LineCutter {
public:
    enum class Cut { ServerEndsSession, ServerEndsSessionAndRefusesNew, LineCutUnderTheLauncher };

    LineCutter(const QString& database, const QString& role, const QString& lockSql, Cut cut)
        : holder_(connect(database)), watcher_(connect(database)), role_(role), cut_(cut) {
        exec(holder_, "BEGIN");
        exec(holder_, lockSql);
        thread_ = std::thread([this] { run(); });
    }
    ~LineCutter() {
        stop_ = true;
        thread_.join();
        PQfinish(holder_);
        PQfinish(watcher_);
    }
    bool cut() const { return done_; }

private:
    static PGconn* connect(const QString& database) {
        const QByteArray host = PgServer::host().toUtf8(), port = QByteArray::number(PgServer::port()),
                         user = PgServer::adminUser().toUtf8(), password = PgServer::adminPassword().toUtf8(),
                         dbname = database.toUtf8();
        const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
        const char* values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                                dbname.constData(), nullptr};
        return PQconnectdbParams(keys, values, 0);
    }
    static QStringList exec(PGconn* c, const QString& sql) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        QStringList row;
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
            for (int i = 0; i < PQnfields(r); ++i) row << QString::fromUtf8(PQgetvalue(r, 0, i));
        PQclear(r);
        return row;
    }
    // Shuts the launcher's own socket whose local port the server sees.
    static void cutLocalSocket(int port) {
        for (int fd = 0; fd < 4096; ++fd) {
            sockaddr_storage a{};
            socklen_t len = sizeof a;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) continue;
            int local = -1;
            if (a.ss_family == AF_INET) local = ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
            if (a.ss_family == AF_INET6) local = ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
            if (local == port) ::shutdown(fd, SHUT_RDWR);
        }
    }
    // Waits for the event, checking often; gives up only if the program never gets there.
    QStringList waitFor(const QString& sql) {
        QElapsedTimer t;
        t.start();
        while (!stop_ && t.elapsed() < 120000) {
            const QStringList row = exec(watcher_, sql);
            if (!row.isEmpty()) return row;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }
    void run() {
        const QStringList waiting = waitFor("SELECT pid, client_port FROM pg_stat_activity WHERE usename = '" + role_ +
                                            "' AND wait_event_type = 'Lock'");
        if (waiting.isEmpty()) return;
        const QString pid = waiting[0];
        if (cut_ == Cut::ServerEndsSessionAndRefusesNew) exec(watcher_, "ALTER ROLE " + role_ + " CONNECTION LIMIT 0");
        if (cut_ == Cut::LineCutUnderTheLauncher)
            cutLocalSocket(waiting[1].toInt());
        else
            exec(watcher_, "SELECT pg_terminate_backend(" + pid + ")");
        done_ = true;
        // The cut session is gone (ended here, or by the launcher's retry).
        waitFor("SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity WHERE pid = " + pid + ")");
        exec(holder_, "ROLLBACK");
    }

    PGconn* holder_;
    PGconn* watcher_;
    QString role_;
    Cut cut_;
    std::atomic<bool> stop_{false}, done_{false};
    std::thread thread_;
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

// A failed access-log row never decides the login: the line to the distributor drops
// while this login's row is written, the launcher opens it again without a question,
// waiting while the server takes no new session (a failover), and writes the row exactly
// once (or, when the server takes none for 30 s, records the failure), and the panel starts. An earlier login of the same pupil on
// this workstation in the same second keeps its own row.
TEST_F(CloudLoginFlow, AccessLogLineDroppedWhileWritingNeitherStopsTheLoginNorLosesOrDoublesTheRow) {
    using Cut = LineCutter::Cut;
    writePanels();
    onInstitution("UPDATE TBL_PARAMETROS SET GrabarBitacoraDeAccesos = ?", {true});
    const QString tableLock = QStringLiteral("LOCK TABLE tbl_BitacoraDeAccesos IN SHARE MODE");
    // A commit of an access-log row waits for this lock (the test's own trigger).
    const QString commitLock = QStringLiteral("SELECT pg_advisory_xact_lock(4242)");
    asSuperuser("CREATE FUNCTION vx_espera_al_confirmar() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN PERFORM pg_advisory_xact_lock(4242); RETURN NULL; END $$",
                distributor);
    const struct {
        const char* what;
        QString lockSql;
        Cut cut;
        int newRows;
        QStringList logged;
        int refusedFor = 0;  // seconds of waiting after which the server takes sessions again
    } cases[] = {
        {"server ends the session during the insert", tableLock, Cut::ServerEndsSession, 1, {}},
        {"server ends the session during the commit", commitLock, Cut::ServerEndsSession, 1, {}},
        {"line cut during the commit, the server still holds it", commitLock, Cut::LineCutUnderTheLauncher, 1, {}},
        {"server ends the session and takes no new one", tableLock, Cut::ServerEndsSessionAndRefusesNew, 0,
         {"GrabaBitacoraDeAccesos", "GrabaBitacoraDeAccesos"}},
        {"server ends the session and takes new ones 3 s later", commitLock, Cut::ServerEndsSessionAndRefusesNew, 1,
         {}, 3},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        asSuperuser("ALTER ROLE " + distributor + " CONNECTION LIMIT -1");
        asSuperuser("DROP TRIGGER IF EXISTS vx_espera ON tbl_BitacoraDeAccesos", distributor);
        asSuperuser("DELETE FROM tbl_BitacoraDeAccesos", distributor);
        asSuperuser("INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, MAC) VALUES ('" +
                        kIdDeLaInstitucion + "', 'E00001', '2', '" + fakes.identity->tag + "')",
                    distributor);
        if (t.lockSql == commitLock)
            asSuperuser("CREATE CONSTRAINT TRIGGER vx_espera AFTER INSERT ON tbl_BitacoraDeAccesos DEFERRABLE "
                        "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION vx_espera_al_confirmar()",
                        distributor);
        QFile::remove(db.app().filePath(QStringLiteral("Base de datos/LogVX.txt")));
        fakes.dialogs->clear();
        fakes.shell->calls.clear();
        {
            LineCutter cutter(distributor, distributor, t.lockSql, t.cut);
            int waited = 0;
            fakes.clock->pauses.clear();
            fakes.clock->onDoEvents = [&] {
                if (t.refusedFor == 0 || !cutter.cut() || waited >= t.refusedFor) return;
                waited = int(fakes.clock->pauses.count(1000));
                if (waited >= t.refusedFor) asSuperuser("ALTER ROLE " + distributor + " CONNECTION LIMIT -1");
            };
            EXPECT_TRUE(entra("ana", "Clave-E1"));
            EXPECT_TRUE(cutter.cut());
            fakes.clock->onDoEvents = nullptr;
            EXPECT_EQ(waited, t.refusedFor);
        }
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join(" | ").toStdString();
        EXPECT_EQ(fakes.shell->calls.size(), 1) << "the panel starts";
        asSuperuser("ALTER ROLE " + distributor + " CONNECTION LIMIT -1");
        EXPECT_EQ(accessRows(), 1 + t.newRows);
        EXPECT_EQ(loggedProcedures(), t.logged)
            << db.app().readFile(QStringLiteral("Base de datos/LogVX.txt")).toStdString();
        ctx().cnServidor->close();
    }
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
