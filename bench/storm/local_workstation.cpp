// One simulated Local workstation of the classroom storm (bench/storm/local_storm.sh):
// its own installation folder (station database pointing at the shared folder, launcher.ini),
// machine id and home. Once the start signal (the file --go) appears it runs the program's
// Local path: the start-up's location check and first open of the platform database as Main
// and ConnLocalBD do them (with the integrity policy), then, once the file --go-login appears
// (the pupils press "Entrar" together), one pupil's login from "Entrar" to the panel
// hand-over (validation, session rule, access log). The panel start goes to the fake shell,
// the window to a fake view; the fixed waits of the login return at once.
//
// Scripted user: a retry question is answered Yes after --think-ms (at most --max-retries,
// then No).
//
// Prints "ready", "started" once its window would be up, then one line:
//   login <login ms> <ok|kind> <retry questions> <start-up ms> <bytes read> <checked 0|1> <longest lock wait ms>
// where bytes read are the process's read() bytes (/proc/self/io rchar) over the start-up
// and the login, and checked tells whether this workstation ran the whole integrity check
// (it read at least the whole platform file).
//
// Other modes, run by the script before the storm:
//   --forget-check FILE   removes the day's record of the integrity check from the file
//   --populate FILE S N   adds S pupils of other institutions and N access-log rows (a
//                         school year) to the file and turns the access log on
//   --hang FILE MS        holds a write transaction on the file for MS (0: until its input
//                         ends), as a workstation that hangs inside one (prints "holding"
//                         once it holds it)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

#include "MaintenanceDatabases.h"
#include "Station.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "db/IntegrityPolicy.h"
#include "db/LockWaits.h"
#include "db/SqlCipherEngine.h"
#include "login/ConnLocalBD.h"
#include "login/LoginFlow.h"
#include "platform/Files.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

namespace {

using namespace vx;
using namespace vx::test;

struct Options {
    QString app, user, password, go, goLogin;
    int thinkMs = 300;
    int maxRetries = 3;
};

bool parse(const QStringList& a, Options* o) {
    for (qsizetype i = 1; i + 1 < a.size(); i += 2) {
        const QString& k = a[i];
        const QString& v = a[i + 1];
        if (k == "--app") o->app = v;
        else if (k == "--user") o->user = v;
        else if (k == "--password") o->password = v;
        else if (k == "--go") o->go = v;
        else if (k == "--go-login") o->goLogin = v;
        else if (k == "--think-ms") o->thinkMs = std::max(0, v.toInt());
        else if (k == "--max-retries") o->maxRetries = std::max(0, v.toInt());
        else return false;
    }
    return (a.size() % 2) == 1 && !o->app.isEmpty() && !o->user.isEmpty() && !o->password.isEmpty();
}

qint64 bytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A short word for a failure, for the storm's table of failures by kind.
QString kindOf(const QString& text) {
    if (text.contains(QStringLiteral("mantenimiento"))) return QStringLiteral("file-in-use");
    if (text.contains(QStringLiteral("incorrectos"))) return QStringLiteral("wrong-credentials");
    if (text.contains(QStringLiteral("sesión"))) return QStringLiteral("session-elsewhere");
    if (text.contains(QStringLiteral("dañada"))) return QStringLiteral("damaged");
    if (text.contains(QStringLiteral("nuevamente?")) || text.contains(QStringLiteral("reintentar?")))
        return QStringLiteral("gave-up-retrying");
    return QStringLiteral("message");
}

db::ConnectionString platformFile(const QString& path) {
    return db::ConnectionString::parse(db::jetConnectionString(path, Settings::instance().value(setting::JetPassword)));
}

class Workstation {
public:
    explicit Workstation(const Options& o)
        : o_(o), s_(o.app, o.thinkMs, o.maxRetries, {QStringLiteral("nuevamente?"), QStringLiteral("reintentar?")}) {}

    // Main's Local part: station database, profile, location, first open of the platform file.
    void startUp() {
        s_.prepare(1);
        PlatformContext& c = ctx();
        c.iIntentosSesion = 0;
        if (HayConexion()) {
            c.bConexionInicial = true;
            ConnLocalBD();
        }
    }

    void run() {
        const qint64 bytes0 = bytesRead();
        QElapsedTimer t;
        t.start();
        QString kind;
        try {
            startUp();
        } catch (const ProgramEnd&) {
            kind = QStringLiteral("ended-at-start-up");
        }
        const double startUpMs = double(t.nsecsElapsed()) / 1e6;
        const qint64 fileSize = QFileInfo(files::resolve(ctx().sRutaBDLocal)).size();
        std::printf("started\n");
        std::fflush(stdout);
        storm::waitForStart(o_.goLogin);
        t.restart();
        if (kind.isEmpty()) {
            s_.view.user = o_.user;
            s_.view.pass = o_.password;
            // The session rule reads the database on every sixth call: this login is one of those.
            ctx().iIntentosSesion = 6;
            try {
                cmdAceptar_Click();
            } catch (const ProgramEnd&) {
            }
            if (!s_.handedOver(0)) {
                const QString last = s_.lastMessage();
                kind = last.isEmpty() ? QStringLiteral("refused") : kindOf(last);
            }
        } else {
            kind = kindOf(s_.lastMessage());
        }
        const double loginMs = double(t.nsecsElapsed()) / 1e6;
        const qint64 bytes = bytesRead() - bytes0;
        // The whole check reads the whole file; nothing else a workstation does comes near.
        const bool checked = fileSize > 0 && bytes >= fileSize;
        std::printf("login %.1f %s %d %.1f %lld %d %.1f\n", loginMs, kind.isEmpty() ? "ok" : qPrintable(kind),
                    s_.questions, startUpMs, static_cast<long long>(bytes), checked ? 1 : 0,
                    double(db::lockWaits().longestMs));
        for (const ShownBox& b : s_.fakes.dialogs->boxes)
            if (!s_.isRetryQuestion(b)) std::printf("message %s\n", qPrintable(QString(b.text).replace("\r\n", " / ")));
        std::fflush(stdout);
    }

private:
    Options o_;
    storm::Station s_;
};

int forgetCheck(const QString& file) {
    db::SqlCipherEngine e;
    e.open(platformFile(file), db::OpenOptions{db::adModeShareDenyNone, 0, true, std::nullopt, false});
    e.setTableProperty("", db::integrity::kCheckedProperty, QString());
    e.setTableProperty("", db::integrity::kClaimProperty, QString());
    return 0;
}

int populate(const QString& file, int students, int rows) {
    const QString password = Settings::instance().value(setting::JetPassword);
    vxadmin::addSampleData(file, password, {students, 0, 0, 0});
    db::SqlCipherEngine e;
    e.open(platformFile(file), db::OpenOptions{db::adModeShareDenyNone, 0, true, std::nullopt, false});
    e.execute("UPDATE TBL_PARAMETROS SET GrabarBitacoraDeAccesos = ?", {true});
    if (rows <= 0) return 0;
    // A school year: one row per pupil's login, spread over 200 school days.
    e.execute(QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                  "INSERT INTO tbl_BitacoraDeAccesos (ins_ide, usu_ide, Version, Compilacion, Resolucion, FechaYHora) "
                  "SELECT 'I0000101QA', 'E' || substr('00000' || (i % 100000), -5, 5), '1', '8.0', '1366x768', "
                  "45000 + (i % 200) + (i % 600) / 1000.0 FROM n")
                  .arg(rows),
              {});
    return 0;
}

int hang(const QString& file, int ms) {
    db::SqlCipherEngine e;
    e.open(platformFile(file), db::OpenOptions{db::adModeShareDenyNone, 0, true, std::nullopt, false});
    e.beginTransaction();
    e.execute("UPDATE TBL_PARAMETROS SET Plataforma = Plataforma", {});
    std::printf("holding\n");
    std::fflush(stdout);
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    else
        while (std::fgetc(stdin) != EOF) {
        }
    e.commitTransaction();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        ScopedFakeServices fakes;
        TestSettings settings;
        if (a.size() == 3 && a[1] == "--forget-check") return forgetCheck(a[2]);
        if (a.size() == 5 && a[1] == "--populate") return populate(a[2], a[3].toInt(), a[4].toInt());
        if (a.size() == 4 && a[1] == "--hang") return hang(a[2], a[3].toInt());
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    Options o;
    if (!parse(a, &o)) {
        std::fprintf(stderr,
                     "usage: vx_local_storm_workstation --app FOLDER --user USER --password PASSWORD [--go FILE] "
                     "[--go-login FILE] [--think-ms MS] [--max-retries N]\n"
                     "       vx_local_storm_workstation --forget-check FILE | --populate FILE PUPILS ROWS | --hang FILE MS\n");
        return 2;
    }
    Workstation ws(o);
    std::printf("ready\n");
    std::fflush(stdout);
    storm::waitForStart(o.go);
    ws.run();
    resetContext();
    return 0;
}
