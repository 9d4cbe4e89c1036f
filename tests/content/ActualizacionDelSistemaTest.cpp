// The hand-over to the update engine: where the engine comes from in each mode, that a
// downloaded engine runs only with a valid signature, the exact command line, and
// what the user is told when the update cannot start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <optional>

#include "FakeServices.h"
#include "HttpTestServers.h"
#include "Signing.h"
#include "TestFiles.h"
#include "content/ActualizacionDelSistema.h"
#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "core/Version.h"
#include "database/ConnectionRegistry.h"
#include "database/schema/DatabaseFile.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"
#include "platform/Shell.h"

namespace {

using namespace vx;
using vxtest::HttpServer;
using vxtest::RawServer;

// The confirmation question every click shows first; the tests compare the fake dialog's texts in
// order, so this is always the first entry.
const QString kPregunta = QStringLiteral(
    "Para actualizar el sistema es necesario cerrar esta aplicación\r\n\r\n¿Deseas continuar?");
// Shown in cloud mode after every download attempt fails; expectFailureMessage expects it right
// after the question.
const QString kSinDescarga = QStringLiteral(
    "Veltrano no pudo descargar el nuevo Motor de actualización y suspendió el proceso de actualización."
    "\r\n\r\nIntenta ejecutar este proceso más tarde. Si continúas experimentado esta situación contacta al "
    "Centro de Atención Veltrano. (soporte@veltrano.example)");
// Shown in local mode when no engine is found anywhere and nothing was set aside.
const QString kSinMotor = QStringLiteral(
    "No es posible actualizar el sistema en este equipo porque no se encontró el Motor de actualizaciones "
    "Veltrano.");

// Shown when an installed engine fails its signature or release check; the engine is then renamed
// with the ".rechazado" suffix instead of being started.
const QString kSinVerificar = QStringLiteral(
    "No es posible actualizar el sistema en este equipo porque no se pudo verificar que el Motor de "
    "actualizaciones Veltrano sea auténtico. No se inició; se guardó aparte para que lo revise el administrador "
    "del equipo.\r\n\r\nSi es necesario contacta al Centro de Atención Veltrano. (soporte@veltrano.example)");

// The engine the server offers, padded with 3000 filler bytes so its content and size differ from
// the old one; OverlongDownloadsAreRefused sets the size limit to this length minus one and then
// to exactly this length.
const QByteArray kMotorNuevo = QByteArray("#!/bin/sh\n# motor nuevo\n") + QByteArray(3000, 'n');
// The engine already in the program folder when a test starts; SetUp writes it there.
const QByteArray kMotorViejo = "#!/bin/sh\n# motor viejo\n";

using vx::test::readFile;
using vx::test::writeFile;

// The detached signature vx-admin would publish beside content, bound to a release when given.
QByteArray signatureOf(const QByteArray& content, const QString& secretKeyHex,
                       std::optional<vxadmin::EngineRelease> release = std::nullopt) {
    // Writes the content to a file in a temporary folder, signs it and returns the ".sig" written
    // beside it; the folder and both files are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.filePath("firmar");
    writeFile(file, content);
    QString error;
    EXPECT_TRUE(vxadmin::signFile(file, secretKeyHex, &error, release)) << error.toStdString();
    return readFile(file + ".sig");
}

// A zeroed address has port 0, so bind gets a free loopback port from the kernel; closing the
// socket leaves nothing listening there, which gives the unreachable-server test a port that
// refuses connections.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Each test gets a fresh key pair, a loopback HTTP server serving engineBody and sigBody, a
// station database, the ids "ABC123" and "WXYZ", and the old engine in the program folder.
class ActualizacionDelSistema : public ::testing::Test {
protected:
    void SetUp() override {
        resetContext();
        // Clears proxy variables so an environment proxy setting cannot redirect requests meant
        // for the loopback servers.
        for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) qunsetenv(v);
        // Only signatures made with keys.secretKeyHex verify against the installed public key;
        // every other key stands for a foreign signer.
        keys = vxadmin::generateSigningKeyPair();
        settings.set(setting::UpdatePublicKey, keys.publicKeyHex);

        // The decoded path the handler compares with req.path; the encoded form the client sends
        // is checked against server.seen() in CloudModeStartsTheDownloadedSignedEngine.
        rutaWeb = QStringLiteral("/instaladores%1/Sistema/Estacion/Motor de actualizacion.exe").arg(kVersionMayor);
        // The handler runs on the server's threads, hence the atomic counters. The engine path
        // serves engineBody. Its ".sig" is served only while sigBody holds a value. Every other
        // path answers 404.
        server.routes().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            const QString path = QString::fromStdString(req.path);
            if (path == rutaWeb) {
                ++engineRequests;
                res.set_content(engineBody.toStdString(), "application/octet-stream");
            } else if (path == rutaWeb + ".sig" && sigBody) {
                ++sigRequests;
                res.set_content(sigBody->toStdString(), "application/octet-stream");
            } else {
                // A ".sig" miss still counts, so a test with no signature on the server can check
                // that each attempt asked for it (six in
                // CloudModeNeverStartsAnEngineWithoutAValidSignature).
                if (path.endsWith(".sig")) ++sigRequests;
                res.status = 404;
            }
        });
        server.start();
        // The trailing slash matters: URLDelMotorDeActualizacion must not double it (see
        // BuiltFromTheWebServerSetting).
        settings.set(setting::WebDownloadUrl, QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
        // The default is a new engine with a valid signature, so cloud mode succeeds unless a test
        // changes these two.
        engineBody = kMotorNuevo;
        sigBody = signatureOf(kMotorNuevo, keys.secretKeyHex);

        // The station database says which mode the installation is in now.
        credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
        // The station database is created with the stored password and opened; the test aborts if
        // the connection fails, because stationMode writes through it.
        schema::createDatabaseFile(RutaBaseDeLaEstacion(), credenciales().passwordBD(), schema::stationSchema());
        CreaInstansciasDeConexionABasesDeDatos();
        ASSERT_TRUE(ConectaVXDataBase());

        // The command line's last field joins these two ids, "ABC123WXYZ", and the refusal log
        // also quotes it.
        ctx().sIdInstitucion = "ABC123";
        ctx().sTerminacionID = "WXYZ";
        motor = app.filePath("Motor de actualizacion.exe");
        ASSERT_TRUE(writeFile(motor, kMotorViejo));
    }

    // Closes the station connection, when one exists, before the context is cleared.
    void TearDown() override {
        if (ctx().cnVXDataBase) ctx().cnVXDataBase->close();
        resetContext();
    }

    // The mode the station database holds; the context starts with the other one, so
    // only the re-read profile can steer the update.
    void stationMode(int mode) {
        // Example: stationMode(2) stores 2 and sets the context to 1, so the context reads 2 only
        // if the click re-read the profile; after a No it must still be 1.
        ctx().cnVXDataBase->execute("UPDATE TBL_PARAMETROS SET VersionPlataforma = ?", {mode});
        ctx().iVersionPlataforma = mode == 2 ? 1 : 2;
    }

    // Runs the click; true when the program ended.
    bool click() {
        // The Yes is queued before the click; ProgramEnd escaping cmdActualizaElSistemaClick means
        // the launcher ended to let the engine run.
        svc.dialogs->setNextAnswer(vbYes);
        try {
            cmdActualizaElSistemaClick();
        } catch (const ProgramEnd&) {
            return true;
        }
        return false;
    }

    // LogVX.txt in the database folder is where the click records unexpected failures; the tests
    // check its text for reasons and counts.
    QString log() const { return QString::fromUtf8(readFile(app.databaseFolder() + "/LogVX.txt")); }

    // The shared cloud-failure outcome: question, then kSinDescarga with style 64, five 250 ms
    // pauses between attempts, no start, and no engine, ".sig" or VXL* temporary file left in the
    // program folder.
    void expectFailureMessage() {
        EXPECT_EQ(svc.dialogs->texts(), (QStringList{kPregunta, kSinDescarga}));
        EXPECT_EQ(svc.dialogs->lastBox().style, 64);
        EXPECT_EQ(svc.clock->pauses, (QList<int>{250, 250, 250, 250, 250}));
        EXPECT_TRUE(svc.shell->calls.isEmpty());
        EXPECT_FALSE(QFile::exists(motor)) << "a refused or older engine stays in the program folder";
        EXPECT_FALSE(QFile::exists(motor + ".sig"));
        EXPECT_TRUE(vxtest::leftoverTempFiles(app.path()).isEmpty());
    }

    test::ScopedFakeServices svc;
    test::TempAppFolder app;
    test::TestSettings settings;
    HttpServer server;
    vxadmin::SigningKeyPair keys;
    QString rutaWeb;
    QByteArray engineBody;
    // nullopt makes the server answer 404 for the signature.
    std::optional<QByteArray> sigBody;
    std::atomic<int> engineRequests{0};
    std::atomic<int> sigRequests{0};
    QString motor;
};

// Whether the answer is No or the box is closed, nothing past the question happens: no profile
// read, no request, no start, and the old engine stays untouched.
TEST_F(ActualizacionDelSistema, DecliningChangesNothing) {
    stationMode(2);
    const struct {
        const char* why;
        std::optional<int> answer;
    } cases[] = {{"No", vbNo}, {"closed: the default button", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        svc.dialogs->clear();
        // With no queued answer, the fake's default stands for closing the box.
        if (c.answer) svc.dialogs->setNextAnswer(*c.answer);
        EXPECT_NO_THROW(cmdActualizaElSistemaClick());
        ASSERT_EQ(svc.dialogs->boxes.size(), 1);
        EXPECT_EQ(svc.dialogs->lastBox().text, kPregunta);
        // The question uses style 324; the failure boxes use 64.
        EXPECT_EQ(svc.dialogs->lastBox().style, 324);
        EXPECT_EQ(ctx().iVersionPlataforma, 1) << "the profile is read only after a Yes";
        EXPECT_EQ(sigRequests + engineRequests, 0);
        EXPECT_TRUE(svc.shell->calls.isEmpty());
        EXPECT_EQ(readFile(motor), kMotorViejo);
    }
}

// Each case places an engine in the server's Actualizaciones folder and/or the program folder,
// each with a valid signature, a foreign one or none. Example: the first case puts an unsigned
// engine on the server and a validly signed one in the program folder. The server copy is ignored,
// the installed old engine starts, and the ignored copy is logged.
TEST_F(ActualizacionDelSistema, LocalModeStartsOnlyASignedEngineFromTheServerOrTheProgramFolder) {
    enum Firma { SinFirma, FirmaValida, FirmaAjena };
    const struct {
        const char* why;
        bool enElServidor;
        Firma firma;            // of the server's engine
        std::optional<Firma> instalado;  // an engine already in the program folder, and its signature
        QByteArray arranca;     // empty: nothing starts, the "not found" message shows
        bool registrado;
        bool apartado = false;  // the installed engine failed its check: kept aside, not started
    } cases[] = {
        {"server engine without a signature", true, SinFirma, FirmaValida, kMotorViejo, true},
        {"server engine without a signature, none installed", true, SinFirma, std::nullopt, QByteArray(), true},
        {"server engine with a valid signature", true, FirmaValida, std::nullopt, kMotorNuevo, false},
        {"server engine with a valid signature over an unsigned one", true, FirmaValida, SinFirma, kMotorNuevo, false},
        {"server engine signed by another key", true, FirmaAjena, FirmaValida, kMotorViejo, true},
        {"no server engine, an earlier signed one installed", false, SinFirma, FirmaValida, kMotorViejo, false},
        // What a download cut short or anyone with access to the folder leaves behind.
        {"no server engine, an unsigned one installed", false, SinFirma, SinFirma, QByteArray(), true, true},
        {"no server engine, one installed under another's signature", false, SinFirma, FirmaAjena, QByteArray(), true,
         true},
        {"no engine anywhere", false, SinFirma, std::nullopt, QByteArray(), false},
    };
    // The secret half of a second pair whose public key is never installed.
    const QString otraClave = vxadmin::generateSigningKeyPair().secretKeyHex;
    // n gives every case its own server folder, so an Actualizaciones folder from an earlier case
    // cannot leak into a later one.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        svc.dialogs->clear();
        svc.shell->calls.clear();
        svc.clock->pauses.clear();
        QFile::remove(app.databaseFolder() + "/LogVX.txt");
        // Resets the context to 2 on every pass, so the expectation of 1 shows that this click
        // re-read the profile.
        stationMode(1);

        // The school server's folder; its "Actualizaciones" subfolder exists only with an engine.
        const QString servidor = app.filePath(QStringLiteral("servidor %1/Escuela").arg(++n));
        ASSERT_TRUE(QDir().mkpath(servidor));
        // Actualizaciones is derived beside this database path, as
        // OnlyBesideAnAbsoluteDatabasePath shows.
        ctx().sRutaBDLocal = servidor + "/VXDBMSLocal.vxx";
        const QString actualizaciones = servidor + "/Actualizaciones";
        if (c.enElServidor) {
            ASSERT_TRUE(QDir().mkpath(actualizaciones));
            ASSERT_TRUE(writeFile(actualizaciones + "/Motor de actualizacion.exe", kMotorNuevo));
            if (c.firma != SinFirma) {
                ASSERT_TRUE(writeFile(actualizaciones + "/Motor de actualizacion.exe.sig",
                                      signatureOf(kMotorNuevo, c.firma == FirmaValida ? keys.secretKeyHex
                                                                                      : otraClave)));
            }
        }
        // Clears the program folder, including files set aside by the previous case.
        for (const QString& f : {motor, motor + ".sig", motor + ".rechazado", motor + ".sig.rechazado"}) QFile::remove(f);
        if (c.instalado) {
            ASSERT_TRUE(writeFile(motor, kMotorViejo));
            if (*c.instalado != SinFirma)
                ASSERT_TRUE(writeFile(motor + ".sig", signatureOf(kMotorViejo, *c.instalado == FirmaValida
                                                                                   ? keys.secretKeyHex
                                                                                   : otraClave)));
        }

        const bool ended = click();

        EXPECT_EQ(ctx().iVersionPlataforma, 1);
        // Local mode takes its engine from the file system only, so the HTTP counters stay at
        // zero.
        EXPECT_EQ(sigRequests + engineRequests, 0) << "Local mode never downloads";
        EXPECT_EQ(log().contains("cmdActualizaElSistemaClick"), c.registrado) << log().toStdString();
        // The no-start branch: the launcher stays open, and the message depends on whether an
        // installed engine was set aside.
        if (c.arranca.isEmpty()) {
            EXPECT_FALSE(ended);
            EXPECT_EQ(svc.dialogs->texts(), (QStringList{kPregunta, c.apartado ? kSinVerificar : kSinMotor}));
            EXPECT_EQ(svc.dialogs->lastBox().style, 64);
            EXPECT_TRUE(svc.shell->calls.isEmpty());
            EXPECT_FALSE(QFile::exists(motor)) << "a refused engine stays in the program folder";
            // When nothing was set aside, the ".rechazado" contents are compared with an empty
            // array.
            EXPECT_EQ(readFile(motor + ".rechazado"), c.apartado ? kMotorViejo : QByteArray())
                << "a refused engine is kept aside for the administrator";
            if (c.apartado) {
                // The log tells a missing signature apart from one that does not match.
                EXPECT_TRUE(log().contains(c.instalado == SinFirma ? "no hay firma" : "no corresponde"))
                    << log().toStdString();
            }
            continue;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(svc.dialogs->texts(), QStringList{kPregunta});
        EXPECT_EQ(readFile(motor), c.arranca);
        // The started engine must keep its executable bit for the owner.
        EXPECT_TRUE(QFileInfo(motor).permission(QFile::ExeOwner));
        ASSERT_EQ(svc.shell->calls.size(), 1);
        EXPECT_EQ(svc.shell->calls[0].program, motor);
        EXPECT_TRUE(svc.shell->calls[0].fromDescriptor);
        EXPECT_EQ(svc.shell->calls[0].started, c.arranca);
        // Local command line: mode 1, the server's Actualizaciones folder, then the joined ids.
        EXPECT_EQ(svc.shell->calls[0].parameters, "1;" + actualizaciones + ";ABC123WXYZ");
        EXPECT_EQ(svc.shell->calls[0].workingFolder, QString());
        const bool copiado = c.arranca == kMotorNuevo;
        // A copy from the server adds one 250 ms pause before the 500 ms pause that precedes the
        // start. Example: the valid server engine over an unsigned one gives {250, 500}.
        EXPECT_EQ(svc.clock->pauses, copiado ? (QList<int>{250, 500}) : (QList<int>{500}));
    }
}

// In cloud mode the engine and its signature are each fetched once. The signature is kept beside
// the engine, no ".descarga" partial remains, and the second field of the command line is empty.
TEST_F(ActualizacionDelSistema, CloudModeStartsTheDownloadedSignedEngine) {
    stationMode(2);

    EXPECT_TRUE(click());

    EXPECT_EQ(ctx().iVersionPlataforma, 2);
    EXPECT_EQ(svc.dialogs->texts(), QStringList{kPregunta});
    EXPECT_EQ(readFile(motor), kMotorNuevo);
    EXPECT_TRUE(QFileInfo(motor).permission(QFile::ExeOwner));
    EXPECT_EQ(readFile(motor + ".sig"), *sigBody) << "kept for the check before every start";
    EXPECT_TRUE(QDir(app.path()).entryList({"*.descarga"}, QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_EQ(svc.shell->calls.size(), 1);
    EXPECT_EQ(svc.shell->calls[0].program, motor);
    EXPECT_EQ(svc.shell->calls[0].parameters, "2;;ABC123WXYZ");
    EXPECT_EQ(svc.clock->pauses, QList<int>{500});
    EXPECT_EQ(engineRequests, 1);
    EXPECT_EQ(sigRequests, 1);

    // The blanks of the path travel encoded, the lower-case folder as written.
    bool seen = false;
    // server.seen() keeps the raw request target, where the encoding is visible, unlike the
    // decoded req.path the route compares.
    for (const auto& r : server.seen())
        seen = seen || r.target == QStringLiteral("/instaladores%1/Sistema/Estacion/Motor%20de%20actualizacion.exe")
                                       .arg(kVersionMayor)
                                       .toStdString();
    EXPECT_TRUE(seen);
}

// The engine checked is the engine started: a file put under its name after the check
// (by anyone who can write the folder) is not what runs.
TEST_F(ActualizacionDelSistema, TheCheckedFileIsTheStartedOne) {
    stationMode(2);
    const QString intruso = app.filePath("intruso");
    ASSERT_TRUE(writeFile(intruso, "#!/bin/sh\n# otro programa\n"));
    // Swaps another program in under the engine's name just before the start; rename does not
    // replace an existing file, hence the remove-then-rename fallback.
    svc.shell->beforeStart = [&] { ASSERT_TRUE(QFile::rename(intruso, motor) || (QFile::remove(motor) && QFile::rename(intruso, motor))); };

    EXPECT_TRUE(click());

    ASSERT_EQ(svc.shell->calls.size(), 1);
    EXPECT_TRUE(svc.shell->calls[0].fromDescriptor);
    // The fake shell reports the bytes actually started, which are still the checked engine's
    // bytes.
    EXPECT_EQ(svc.shell->calls[0].started, kMotorNuevo);
}

// A validly signed engine runs only when its signature binds at least the version and
// compilation the directory offers; one that fails is kept aside and the log says why.
TEST_F(ActualizacionDelSistema, AnOlderSignedEngineIsRefused) {
    // The offered release is version kVersionMayor+1, compilation 700. Equal or higher on both
    // passes. One lower on either fails with "anterior a la versión". A signature without a
    // release fails with "no indica la versión".
    const VersionOfrecida ofrecida{kVersionMayor + 1, 700};
    const struct {
        const char* why;
        std::optional<vxadmin::EngineRelease> firmada;  // nullopt: a plain signature
        bool arranca;
        const char* registro;
    } cases[] = {
        {"the offered release", vxadmin::EngineRelease{kVersionMayor + 1, 700}, true, nullptr},
        {"a newer release", vxadmin::EngineRelease{kVersionMayor + 2, 701}, true, nullptr},
        {"an older compilation", vxadmin::EngineRelease{kVersionMayor + 1, 699}, false, "anterior a la versión"},
        {"an older version", vxadmin::EngineRelease{kVersionMayor, 700}, false, "anterior a la versión"},
        {"a signature that names no release", std::nullopt, false, "no indica la versión"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        svc.dialogs->clear();
        svc.shell->calls.clear();
        QFile::remove(app.databaseFolder() + "/LogVX.txt");
        for (const QString& f : {motor, motor + ".sig", motor + ".rechazado", motor + ".sig.rechazado"}) QFile::remove(f);
        // Local mode with the installed engine checked against the offered release.
        stationMode(1);  // the engine already in place, started with mode 1
        ASSERT_TRUE(writeFile(motor, kMotorViejo));
        ASSERT_TRUE(writeFile(motor + ".sig", signatureOf(kMotorViejo, keys.secretKeyHex, c.firmada)));
        svc.dialogs->setNextAnswer(vbYes);

        bool ended = false;
        try {
            // The overload that takes the release the directory offers.
            cmdActualizaElSistemaClick(ofrecida);
        } catch (const ProgramEnd&) {
            ended = true;
        }

        EXPECT_EQ(ended, c.arranca);
        if (c.arranca) {
            ASSERT_EQ(svc.shell->calls.size(), 1);
            EXPECT_EQ(svc.shell->calls[0].started, kMotorViejo);
            continue;
        }
        EXPECT_TRUE(svc.shell->calls.isEmpty());
        EXPECT_EQ(svc.dialogs->texts(), (QStringList{kPregunta, kSinVerificar}));
        EXPECT_EQ(readFile(motor + ".rechazado"), kMotorViejo);
        EXPECT_FALSE(QFile::exists(motor));
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.registro))) << log().toStdString();
        // The refusal entry also records the station's joined ids.
        EXPECT_TRUE(log().contains("ID VX: ABC123WXYZ")) << log().toStdString();
    }
}

// A body longer than its kind allows is cut off and refused: an endless .sig, an engine
// beyond update/engine_max_bytes.
TEST_F(ActualizacionDelSistema, OverlongDownloadsAreRefused) {
    // The raw server sends a 200 header and then endless 4 KiB blocks until the client hangs up;
    // sent counts what went out.
    stationMode(2);
    std::atomic<long long> sent{0};
    vxtest::RawServer endless([&](int fd) {
        RawServer::send(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n");
        const std::string block(4096, 'x');
        // Until the launcher hangs up.
        while (::send(fd, block.data(), block.size(), MSG_NOSIGNAL) > 0) sent += block.size();
    });
    // Both the signature and the engine requests reach this endless server, and the signature is
    // asked for first.
    settings.set(setting::WebDownloadUrl, QStringLiteral("http://127.0.0.1:%1").arg(endless.port()));

    EXPECT_FALSE(click());

    expectFailureMessage();
    EXPECT_FALSE(QFile::exists(motor + ".sig.descarga"));
    // The bound, 6 × 64 MiB, shows the launcher cut every response off well short of reading it
    // all.
    EXPECT_LT(sent.load(), 6LL * 64 * 1024 * 1024) << "the launcher hung up long before";

    // The engine's own limit.
    settings.set(setting::WebDownloadUrl, QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
    // A limit one byte below the engine's size refuses it on every attempt, which gives six
    // requests. A limit equal to its size then lets it start, so the limit is inclusive.
    settings.set(setting::UpdateEngineMaxBytes, QString::number(kMotorNuevo.size() - 1));
    svc.dialogs->clear();
    svc.clock->pauses.clear();
    engineRequests = 0;
    EXPECT_FALSE(click());
    expectFailureMessage();
    EXPECT_EQ(engineRequests, 6);

    settings.set(setting::UpdateEngineMaxBytes, QString::number(kMotorNuevo.size()));
    svc.dialogs->clear();
    EXPECT_TRUE(click());
}

// The real Linux shell replaces the fake to check what the started process receives:
// "1|2;;ABC123WXYZ" means one argument holding the whole command line.
TEST_F(ActualizacionDelSistema, TheDownloadedEngineRunsWithItsCommandLineAsOneArgument) {
    stationMode(2);
    // Started through its descriptor, the script's $0 names that descriptor: it writes
    // into the program folder by name.
    const QByteArray folder = QFile::encodeName(app.path());
    // The script writes to a temporary name and then moves it, so the polled file appears only
    // complete.
    engineBody = "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + folder + "/argumentos.tmp'\n"
                 "mv '" + folder + "/argumentos.tmp' '" + folder + "/argumentos'\n";
    // The script is signed like a real engine, or it would never start.
    sigBody = signatureOf(engineBody, keys.secretKeyHex);
    services().shell = std::make_shared<LinuxShell>();

    EXPECT_TRUE(click());

    // The engine runs on its own; wait for what it wrote.
    const QString salida = app.filePath("argumentos");
    // Polls up to 1000 times at 10 ms, about ten seconds, since the engine runs detached.
    for (int i = 0; i < 1000 && !QFile::exists(salida); ++i) QThread::msleep(10);
    EXPECT_EQ(readFile(salida), "1|2;;ABC123WXYZ");
}

// Every case fails all six attempts. The signature is asked for six times. The engine is fetched
// only when a signature arrived. Each attempt whose signature arrived but failed adds one
// "DownExe" log entry.
TEST_F(ActualizacionDelSistema, CloudModeNeverStartsAnEngineWithoutAValidSignature) {
    const QString otraClave = vxadmin::generateSigningKeyPair().secretKeyHex;
    // SetUp's signature over kMotorNuevo, reused to show that it fails for an altered engine or
    // without a public key.
    const QByteArray firmaBuena = *sigBody;
    const struct {
        const char* why;
        std::optional<QByteArray> firma;
        QByteArray motorServido;
        QString clavePublica;
        bool registrado;  // a signature that arrived and failed is logged
    } cases[] = {
        {"no signature on the server", std::nullopt, kMotorNuevo, keys.publicKeyHex, false},
        {"signed by another key", signatureOf(kMotorNuevo, otraClave), kMotorNuevo, keys.publicKeyHex, true},
        {"engine altered after signing", firmaBuena, kMotorNuevo + "x", keys.publicKeyHex, true},
        {"not a signature", QByteArray("firma"), kMotorNuevo, keys.publicKeyHex, true},
        {"no public key installed", firmaBuena, kMotorNuevo, QString(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        svc.dialogs->clear();
        svc.clock->pauses.clear();
        engineRequests = 0;
        sigRequests = 0;
        QFile::remove(app.databaseFolder() + "/LogVX.txt");
        // The old engine is rewritten each pass, because expectFailureMessage requires it gone
        // afterwards.
        ASSERT_TRUE(writeFile(motor, kMotorViejo));
        stationMode(2);
        sigBody = c.firma;
        engineBody = c.motorServido;
        settings.set(setting::UpdatePublicKey, c.clavePublica);

        EXPECT_FALSE(click());

        expectFailureMessage();
        EXPECT_EQ(sigRequests, 6);
        EXPECT_EQ(engineRequests, c.firma ? 6 : 0) << "no engine is fetched without its signature";
        EXPECT_EQ(log().count("DownExe"), c.registrado ? 6 : 0) << log().toStdString();
    }
}

TEST_F(ActualizacionDelSistema, CloudModeWithTheServerUnreachable) {
    stationMode(2);
    // closedPort leaves nothing listening, so every attempt is refused at connect.
    settings.set(setting::WebDownloadUrl, QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));

    EXPECT_FALSE(click());

    expectFailureMessage();
    // A refused connection leaves the log empty.
    EXPECT_EQ(log(), QString()) << "an unreachable server is no unexpected failure";
}

// When the shell cannot start the engine, the launcher keeps running with no failure box. The
// start is logged, and the 500 ms pause never happens, since it follows only a successful start.
TEST_F(ActualizacionDelSistema, AnEngineThatCannotStartKeepsTheLauncherRunning) {
    stationMode(2);
    svc.shell->result = false;

    EXPECT_FALSE(click());

    EXPECT_EQ(svc.dialogs->texts(), QStringList{kPregunta});
    EXPECT_EQ(svc.shell->calls.size(), 1);
    EXPECT_TRUE(svc.clock->pauses.isEmpty());
    EXPECT_TRUE(log().contains("cmdActualizaElSistemaClick")) << log().toStdString();
}

TEST(ActualizacionDelSistemaUrl, BuiltFromTheWebServerSetting) {
    test::TestSettings settings;
    const QString ruta =
        QStringLiteral("/instaladores%1/Sistema/Estacion/Motor de actualizacion.exe").arg(kVersionMayor);
    const struct {
        const char* setting;
        QString url;
    } cases[] = {
        {"http://descargas.veltrano.example", "http://descargas.veltrano.example" + ruta},
        {"http://descargas.veltrano.example/", "http://descargas.veltrano.example" + ruta},
        {" descargas.veltrano.example ", "https://descargas.veltrano.example" + ruta},
        {"descargas.veltrano.example:8080", "https://descargas.veltrano.example:8080" + ruta},
        {"https://10.0.0.5:8443", "https://10.0.0.5:8443" + ruta},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        settings.set(setting::WebDownloadUrl, c.setting);
        EXPECT_EQ(URLDelMotorDeActualizacion(), c.url);
    }
}

// The folder is Actualizaciones beside an absolute database path or inside a path ending in "/"; a
// relative or empty path gives an empty folder.
TEST(ActualizacionDelSistemaCarpeta, OnlyBesideAnAbsoluteDatabasePath) {
    resetContext();
    const struct {
        const char* rutaBD;
        QString carpeta;
    } cases[] = {
        {"/srv/escuela/VXDBMSLocal.vxx", "/srv/escuela/Actualizaciones"},
        {"/srv/escuela/", "/srv/escuela/Actualizaciones"},
        {"cloud", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rutaBD);
        ctx().sRutaBDLocal = c.rutaBD;
        EXPECT_EQ(CarpetaDeActualizacionesDelServidor(), c.carpeta);
    }
    resetContext();
}

}  // namespace
