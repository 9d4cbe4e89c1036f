// Finding and opening the platform database of a Local installation, with real
// files: every failure class of the file engine answered by its own message, retry,
// repair flag, folder request or program end.
//
// Two cases run in a forked child that reports through its exit status: a folder
// that only root may write needs an unprivileged account (root ignores permissions),
// and running out of file handles must not touch this process.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "EndsProgram.h"
#include "LauncherFixture.h"
#include "SmallDisk.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "db/Connection.h"
#include "db/SqlCipherEngine.h"
#include "login/ConnLocalBD.h"
#include "platform/ProgramEnd.h"

using namespace vx;
using vx::test::endsProgram;
using vx::test::kTitulo;
using vx::test::LauncherFixture;

namespace {

const QString kCrLf2 = QStringLiteral("\r\n\r\n");

QString carpetaNoEncontrada(const QString& ruta) {
    return "No se encuentra la carpeta " + ruta + " para conectarse a la Base de datos del sistema local." + kCrLf2 +
           QStringLiteral("¿Quieres indicar una nueva carpeta ahora?");
}

const QString kTardandoRed = QStringLiteral(
    "El Servidor Veltrano está tardando en responder. Revisa tus conexiones de red e intenta nuevamente.\r\n\r\n"
    "¿Quieres reintentar?");
const QString kMantenimiento = QStringLiteral(
    "El Sistema Veltrano está en proceso de mantenimiento.\r\n\r\n"
    "Consulta con tu Profesor o con el Administrador Veltrano de tu Institución.");
const QString kOtraFalla = QStringLiteral(
    "El Servior Veltrano está tardando en responder. Verifica tu conexión de red e intenta nuevamente.\r\n\r\n"
    "¿Deseas reintentar?");
const QString kDemasiadosUsuarios = QStringLiteral(
    "El Sistema Operativo de la PC en la que se encuentra la Base de datos Veltrano no permite el ingreso de más "
    "usuarios. Si lo deseas consulta a un Técnico de Soporte Veltrano a soporte@veltrano.example \r\n\r\n"
    "El sistema se cerrará.");
const QString kSinRed = QStringLiteral(
    "No se detectó acceso a la red.\r\n\r\n"
    "Si estás trabajando en una red inalámbrica asegúrate de estar en el área de cobertura de la red y que el "
    "Servidor Veltrano esté disponible.\r\n\r\n"
    "Si esta PC se conecta a un equipo con Sistema Operativo Windows Server asegúrate de haber proporcionado las "
    "credenciales del Administrador para poder acceder al Servidor.");

QString permisosDeEscritura(const QString& carpeta) {
    return "El Servidor Veltrano está tardando en responder. Verifica los permisos de escritura de la Carpeta: " +
           carpeta + kCrLf2 + QStringLiteral("¿Deseas intentar nuevamente?");
}

QString discoLleno(const QString& carpeta) {
    return "No hay espacio libre en el disco donde se encuentra la Base de datos Veltrano (carpeta " + carpeta +
           "). Libera espacio en ese disco e intenta nuevamente." + kCrLf2 + "¿Deseas intentar nuevamente?";
}

struct Box {
    QString text;
    int style;
};

// Runs body in a forked child. Exit status 0: the program ended after exactly the
// expected boxes, all titled with the system title. Otherwise: 1 it did not end,
// 2 another exception, 3 another number of boxes, 10+i / 20+i / 30+i text / style /
// title of box i differ, 4 the switch to the unprivileged account failed.
int endsInChild(const std::function<void()>& body, const QList<Box>& expected, const test::ScriptedDialogs& shown,
                bool asNobody) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (asNobody && geteuid() == 0) {
            const passwd* pw = getpwnam("nobody");
            if (!pw || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(4);
        }
        try {
            body();
            _exit(1);
        } catch (const ProgramEnd&) {
        } catch (...) {
            _exit(2);
        }
        if (shown.boxes.size() != expected.size()) _exit(3);
        for (int i = 0; i < expected.size(); ++i) {
            if (shown.boxes[i].text != expected[i].text) _exit(10 + i);
            if (shown.boxes[i].style != expected[i].style) _exit(20 + i);
            if (shown.boxes[i].title != kTitulo) _exit(30 + i);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ConnLocal : public LauncherFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isValid());
        createStation();
        CreaInstansciasDeConexionABasesDeDatos();
        ASSERT_TRUE(ConectaVXDataBase());
        // As the start-up leaves them in Local mode.
        ctx().iVersionPlataforma = 1;
        ctx().bPrimeraVez = true;
        ctx().bConexionInicial = true;
    }

    void storeFolder(const QVariant& folder) {
        execOn(stationPath(), "UPDATE TBL_PARAMETROS SET sRutaAlServidorLocal = ?", {folder});
    }
    QString storedFolder() { return valueOn(stationPath(), "SELECT sRutaAlServidorLocal FROM TBL_PARAMETROS").text(); }

    // Paths under folder lie on a network drive.
    void networkDrive(const QString& folder) {
        DriveInfo d;
        d.root = folder;
        d.network = true;
        fakes.drives->list = {d};
    }

    void expectBox(int i, const QString& text, int style) {
        ASSERT_LT(i, fakes.dialogs->boxes.size());
        const test::ShownBox& b = fakes.dialogs->boxes[i];
        EXPECT_EQ(b.text, text);
        EXPECT_EQ(b.style, style);
        EXPECT_EQ(b.title, kTitulo);
    }

    QTemporaryDir server;  // a folder of the school's server
    QString appDb() const { return app.path() + "/VXDBMSLocal.vxx"; }
};

// ---- where the database lies (start-up)

TEST_F(ConnLocal, BothFilesInTheProgramFolderWinOverTheStoredFolder) {
    createPlatform(app.path());
    createPlatform(server.path());
    storeFolder(server.path());

    EXPECT_TRUE(HayConexion());
    EXPECT_EQ(ctx().sRutaBDLocal, appDb());
    EXPECT_TRUE(ctx().bBDEnEstaPC);

    EXPECT_TRUE(ConnLocalBD());
    EXPECT_TRUE(ctx().cnLocalBD->connectionString().contains(appDb()));
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(ConnLocal, OnlyTheDatabaseFileInTheProgramFolderMeansTheStoredFolder) {
    createPlatform(app.path(), /*companion=*/false);
    const QString serverDb = createPlatform(server.path());
    storeFolder(server.path());

    EXPECT_TRUE(HayConexion());
    EXPECT_EQ(ctx().sRutaBDLocal, serverDb);
    EXPECT_FALSE(ctx().bBDEnEstaPC);
    EXPECT_FALSE(ctx().bSinRutaBD);
    EXPECT_EQ(storedFolder(), server.path());

    EXPECT_TRUE(ConnLocalBD());
    EXPECT_TRUE(ctx().cnLocalBD->connectionString().contains(serverDb));
    EXPECT_FALSE(ctx().bBDEnEstaPC);
}

TEST_F(ConnLocal, NoStoredFolderAsksForOneWithoutAMessage) {
    const struct {
        const char* what;
        QVariant stored;
    } cases[] = {{"Null", QVariant()}, {"empty", QStringLiteral("")}, {"blanks", QStringLiteral("   ")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storeFolder(c.stored);
        ctx().sRutaBDLocal.clear();
        ctx().bSinRutaBD = false;
        EXPECT_FALSE(HayConexion());
        EXPECT_TRUE(ctx().bSinRutaBD);
    }
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());

    storeFolder(QVariant());
    ctx().sRutaBDLocal.clear();
    ctx().bSinRutaBD = false;
    EXPECT_FALSE(HayConexion());
    EXPECT_FALSE(ConnLocalBD());
    EXPECT_TRUE(ctx().bSinRutaBD);
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ConnLocal, StoredLocalFolderThatIsGoneAsksForANewOne) {
    const QString gone = server.path() + "/Aula 3";
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        ctx().iVersionPlataforma = mode;
        storeFolder(gone);
        ctx().sRutaBDLocal.clear();
        fakes.dialogs->clear();

        EXPECT_FALSE(HayConexion());
        EXPECT_TRUE(ctx().bSinRutaBD);
        EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());

        // Only the Local mode names the folder.
        const QString text = mode == 1 ? carpetaNoEncontrada(gone)
                                       : kCrLf2 + QStringLiteral("¿Quieres indicar una nueva carpeta ahora?");
        fakes.dialogs->pushAnswers({vbYes, vbNo});
        EXPECT_FALSE(ConnLocalBD());
        EXPECT_TRUE(endsProgram([] { ConnLocalBD(); }));
        ASSERT_EQ(fakes.dialogs->boxes.size(), 2);
        expectBox(0, text, 68);
        expectBox(1, text, 68);
    }
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ConnLocal, NetworkFolderIsTrustedWhileTheNetworkIsAlive) {
    networkDrive(server.path());
    // Not tested for existence on the network; the name goes into the station as it is.
    const QString folder = server.path() + "/Escuela O'Higgins";
    storeFolder(folder);

    EXPECT_TRUE(HayConexion());
    EXPECT_EQ(ctx().sRutaBDLocal, folder + "/VXDBMSLocal.vxx");
    EXPECT_FALSE(ctx().bBDEnEstaPC);
    EXPECT_EQ(storedFolder(), folder);
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());

    storeFolder(server.path());
    ctx().sRutaBDLocal.clear();
    fakes.network->alive = false;
    EXPECT_FALSE(HayConexion());
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    expectBox(0, kSinRed, 64);
    EXPECT_EQ(storedFolder(), server.path());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ConnLocal, SharesAndNetworkDrivesAreNotLocal) {
    networkDrive(server.path() + "/red");
    EXPECT_FALSE(InstaladoEnDiscoLocal("//servidor/veltrano/VXDBMSLocal.vxx"));
    EXPECT_FALSE(InstaladoEnDiscoLocal("\\\\servidor\\veltrano"));
    EXPECT_FALSE(InstaladoEnDiscoLocal(server.path() + "/red/VXDBMSLocal.vxx"));
    EXPECT_TRUE(InstaladoEnDiscoLocal(server.path() + "/disco/VXDBMSLocal.vxx"));
}

// ---- opening

TEST_F(ConnLocal, FirstOpenGivesUpAfterFiveSecondsLaterOpensUseTheDefault) {
    createPlatform(app.path());
    ASSERT_TRUE(HayConexion());
    ASSERT_TRUE(ConnLocalBD());
    const auto opened = ctx().cnLocalBD;
    EXPECT_TRUE(opened->isOpen());
    EXPECT_EQ(opened->connectionTimeout(), 5);
    EXPECT_EQ(opened->mode(), db::adModeShareDenyNone);
    EXPECT_FALSE(ctx().bConexionInicial);

    // While open, only the liveness query runs: no resolution that would now fail.
    ASSERT_TRUE(QFile::remove(app.path() + "/VXDBMSLocal.mdb"));
    ctx().sRutaBDLocal.clear();
    EXPECT_TRUE(ConnLocalBD());
    EXPECT_EQ(ctx().cnLocalBD, opened);
    EXPECT_TRUE(ctx().sRutaBDLocal.isEmpty());
    EXPECT_FALSE(ctx().bSinRutaBD);

    createPlatform(app.path());  // the companion back (the database file stays)
    ctx().cnLocalBD->close();
    EXPECT_TRUE(ConnLocalBD());
    EXPECT_EQ(ctx().cnLocalBD->connectionTimeout(), 0);
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
}

TEST_F(ConnLocal, DatabaseInUseByAnotherWriterMeansMaintenance) {
    createPlatform(app.path());
    db::Connection holder;
    holder.setConnectionString(db::jetConnectionString(appDb(), jetPassword()));
    holder.open();
    holder.execute("BEGIN EXCLUSIVE");

    ASSERT_TRUE(HayConexion());
    fakes.clock->doEventsCalls = 0;
    EXPECT_TRUE(endsProgram([] { ConnLocalBD(); }));
    EXPECT_GT(fakes.clock->doEventsCalls, 20);  // the window was not frozen while it waited
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    expectBox(0, kMantenimiento, 16);
    EXPECT_EQ(loggedProcedures(), QStringList{"ConnLocalBD"});
    EXPECT_EQ(ctx().cnLocalBD->connectionTimeout(), 5);  // the first open waited its 5 seconds
    holder.execute("COMMIT");
}

TEST_F(ConnLocal, DamagedDatabaseRaisesTheRepairFlag) {
    const QString db = createPlatform(app.path());
    const QByteArray good = app.readFile("VXDBMSLocal.vxx");
    ASSERT_GT(good.size(), 64 * 1024);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut inside a page", good.left(good.size() / 2 + 100)},
        {"garbled later page", good.left(40 * 1024) + QByteArray(600, '\x5a') + good.mid(40 * 1024 + 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(db));
        ASSERT_TRUE(app.writeFile("VXDBMSLocal.vxx", c.bytes));
        ctx().bBDDanada = false;
        EXPECT_FALSE(ConnLocalBD());
        // The rebuild engine is available here: the repair is offered instead of a message.
        EXPECT_TRUE(ctx().bBDDanada);
        EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    }
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ConnLocal, FolderThatCannotBeWrittenOffersRetriesThenEnds) {
    // A writer of another station died in the middle of a change: its journal waits
    // beside the file, and only an account that may write in the folder can undo it.
    QTemporaryDir root;
    ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString folder = root.path() + "/Servidor";
    const QString db = createPlatform(folder);
    const pid_t writer = fork();
    if (writer == 0) {
        try {
            db::Connection c;
            c.setConnectionString(db::jetConnectionString(db, jetPassword()));
            c.open();
            c.execute("PRAGMA synchronous = 0");  // the journal header goes out at once
            c.beginTrans();
            c.execute("UPDATE TBL_PARAMETROS SET Entero3 = 7");
            _exit(0);  // no commit, no clean-up: the connection is never closed
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(db + "-journal"));
    for (const QString& f : {db, db + "-journal", folder + "/VXDBMSLocal.mdb"})
        ASSERT_EQ(chmod(QFile::encodeName(f).constData(), 0644), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);

    ctx().sRutaBDLocal = db;
    fakes.dialogs->pushAnswers({vbYes, vbNo});
    const int outcome = endsInChild([] { ConnLocalBD(); },
                                    {{permisosDeEscritura(folder), 68}, {permisosDeEscritura(folder), 68}},
                                    *fakes.dialogs, /*asNobody=*/true);
    chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(outcome, 0);
}

TEST_F(ConnLocal, NoFileHandlesLeftMeansTooManyUsers) {
    createPlatform(app.path());
    ASSERT_TRUE(HayConexion());
    const int outcome = endsInChild(
        [] {
            rlimit lim{};
            getrlimit(RLIMIT_NOFILE, &lim);
            lim.rlim_cur = 64;
            setrlimit(RLIMIT_NOFILE, &lim);
            while (dup(0) >= 0) {
            }
            ConnLocalBD();
        },
        {{kDemasiadosUsuarios, 64}}, *fakes.dialogs, /*asNobody=*/false);
    EXPECT_EQ(outcome, 0);
}

TEST_F(ConnLocal, MissingFileOnTheFirstNetworkAttemptAsksForAFolder) {
    networkDrive(server.path());
    const QString db = server.path() + "/VXDBMSLocal.vxx";  // the folder is there, the file is not
    ctx().sRutaBDLocal = db;

    fakes.dialogs->pushAnswers({vbYes});
    EXPECT_FALSE(ConnLocalBD());
    EXPECT_TRUE(ctx().bSinRutaBD);
    EXPECT_FALSE(ctx().bPrimeraVez);
    EXPECT_TRUE(loggedProcedures().isEmpty());

    ctx().bPrimeraVez = true;
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_TRUE(endsProgram([] { ConnLocalBD(); }));
    ASSERT_EQ(fakes.dialogs->boxes.size(), 2);
    expectBox(0, carpetaNoEncontrada(db), 68);  // the full file path, as the engine names it
    expectBox(1, carpetaNoEncontrada(db), 68);
    EXPECT_EQ(loggedProcedures(), QStringList{"ConnLocalBD"});
}

TEST_F(ConnLocal, InvalidPathOnTheFirstNetworkAttemptAsksForAFolderSilently) {
    networkDrive(server.path());
    ctx().sRutaBDLocal = server.path() + "/no existe/VXDBMSLocal.vxx";
    EXPECT_FALSE(ConnLocalBD());
    EXPECT_TRUE(ctx().bSinRutaBD);
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(loggedProcedures().isEmpty());
}

TEST_F(ConnLocal, RetryAfterAnOtherFailureTestsTheNetworkFolder) {
    networkDrive(server.path());
    const QString db = server.path() + "/VXDBMSLocal.vxx";
    db::createJetDatabase(db, QStringLiteral("otra-clave"));  // the installed password does not open it
    ctx().sRutaBDLocal = db;
    fakes.clock->doEventsCalls = 0;
    // While the first question waits, the file disappears: the retry must look for it.
    fakes.dialogs->onBox = [&](const test::ShownBox& b) {
        if (b.text == kOtraFalla) QFile::remove(db);
    };
    fakes.dialogs->pushAnswers({vbYes, vbNo});

    EXPECT_TRUE(endsProgram([] { ConnLocalBD(); }));
    ASSERT_EQ(fakes.dialogs->boxes.size(), 2);
    expectBox(0, kOtraFalla, 68);
    expectBox(1, kTardandoRed, 68);  // not the engine's "file not found": the folder was tested
    EXPECT_FALSE(ctx().bPrimeraVez);
    EXPECT_EQ(fakes.clock->pauses, QList<int>{500});
    EXPECT_GE(fakes.clock->doEventsCalls, 2);  // events ran before the wait as well
    EXPECT_TRUE(loggedProcedures().isEmpty());  // "No" to the network question ends without a record
}

TEST_F(ConnLocal, RetryWhenTheServerIsSlowRepeatsTheWholeResolution) {
    networkDrive(server.path());
    const QString db = createPlatform(server.path());
    ctx().sRutaBDLocal = db;
    ctx().bPrimeraVez = false;
    fakes.network->alive = false;
    fakes.dialogs->onBox = [&](const test::ShownBox&) { fakes.network->alive = true; };
    fakes.dialogs->pushAnswers({vbYes});

    EXPECT_TRUE(ConnLocalBD());
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    expectBox(0, kTardandoRed, 68);
    EXPECT_TRUE(ctx().cnLocalBD->isOpen());

    ctx().cnLocalBD->close();
    fakes.dialogs->onBox = nullptr;
    fakes.network->alive = false;
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_TRUE(endsProgram([] { ConnLocalBD(); }));
    EXPECT_EQ(fakes.dialogs->boxes.size(), 2);
}

// ---- the login's own pass: a database that opens but cannot take the login's writes

TEST_F(ConnLocal, ALoginOnAFolderTheUserCannotWriteIsToldAndRecorded) {
    QTemporaryDir root;
    ASSERT_EQ(chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString folder = root.path() + "/Servidor";
    const QString db = createPlatform(folder);
    for (const QString& f : {db, folder + "/VXDBMSLocal.mdb"})
        ASSERT_EQ(chmod(QFile::encodeName(f).constData(), 0666), 0);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // The error log's folder is the user's to write.
    ASSERT_EQ(chmod(QFile::encodeName(app.path() + "/Base de datos").constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(app.path()).constData(), 0755), 0);

    ctx().sRutaBDLocal = db;
    fakes.dialogs->pushAnswers({vbNo});
    // The start-up's open, then the login's pass.
    const int outcome = endsInChild(
        [] {
            if (ConnLocalBD()) ConnLocalBD();
        },
        {{permisosDeEscritura(folder), 68}}, *fakes.dialogs, /*asNobody=*/true);
    chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(loggedProcedures(), QStringList{"ConnLocalBD"});
}

TEST_F(ConnLocal, ALoginOnAFullDiskIsToldAndRecorded) {
    test::SmallDisk disk(4096);
    if (!disk.mounted()) GTEST_SKIP() << disk.reason().toStdString();
    const QString folder = disk.path() + "/Servidor";
    const QString db = createPlatform(folder);
    ctx().sRutaBDLocal = db;
    ASSERT_TRUE(ConnLocalBD());  // the start-up's open
    ASSERT_TRUE(disk.fill());

    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_TRUE(endsProgram([] { ConnLocalBD(); }));
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    expectBox(0, discoLleno(folder), 68);
    // The log lies on another disk: its record is there.
    EXPECT_EQ(loggedProcedures(), QStringList{"ConnLocalBD"});
    ctx().cnLocalBD->close();
}

}  // namespace
