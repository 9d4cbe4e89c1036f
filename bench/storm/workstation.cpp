// One simulated Cloud workstation of the login storm (bench/storm/storm.sh): its own
// installation folder (station database and launcher.ini) and machine id, and the
// launcher's own Cloud login from "Entrar" to the panel hand-over, run --logins times
// once the start signal (the file --go) appears. The panel start goes to the fake shell,
// the window to a fake view; the fixed waits of the login return at once.
//
// Logins are spaced --interval-ms apart from a random phase within the first interval, so
// that N workstations offer N / interval logins per second between them (0: back to back).
//
// Scripted user: a retry question is answered Yes after --think-ms (at most --max-retries
// per login, then No); a login refused without a message is tried again (at most 3 times).
//
// Prints "ready", then one line per login:
//   login <ms> <ok|kind of failure> <retry questions answered> <Entrar pressed again> <end, ms since the epoch>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

#include "Station.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "login/LoginFlow.h"
#include "login/ServerConnections.h"
#include "platform/ProgramEnd.h"

namespace {

using namespace vx;
using namespace vx::test;

struct Options {
    QString app, id, user, password, go;
    int logins = 1;
    int thinkMs = 300;
    int maxRetries = 20;
    int intervalMs = 0;
};

bool parse(const QStringList& a, Options* o) {
    for (qsizetype i = 1; i + 1 < a.size(); i += 2) {
        const QString& k = a[i];
        const QString& v = a[i + 1];
        if (k == "--app") o->app = v;
        else if (k == "--id") o->id = v;
        else if (k == "--user") o->user = v;
        else if (k == "--password") o->password = v;
        else if (k == "--go") o->go = v;
        else if (k == "--logins") o->logins = std::max(1, v.toInt());
        else if (k == "--think-ms") o->thinkMs = std::max(0, v.toInt());
        else if (k == "--max-retries") o->maxRetries = std::max(0, v.toInt());
        else if (k == "--interval-ms") o->intervalMs = std::max(0, v.toInt());
        else return false;
    }
    return (a.size() % 2) == 1 && !o->app.isEmpty() && !o->id.isEmpty() && !o->user.isEmpty() &&
           !o->password.isEmpty();
}

// A short word for a failure, for the storm's table of failures by kind.
QString kindOf(const QString& text) {
    if (text.contains(QStringLiteral("no son válidos"))) return QStringLiteral("wrong-credentials");
    if (text.contains(QStringLiteral("sesión iniciada"))) return QStringLiteral("session-elsewhere");
    if (text.contains(QStringLiteral("nuevamente?"))) return QStringLiteral("gave-up-retrying");
    if (text.contains(QStringLiteral("se cerrará"))) return QStringLiteral("program-ended");
    return QStringLiteral("message");
}

class Workstation {
public:
    explicit Workstation(const Options& o) : o_(o), s_(o.app, o.thinkMs, o.maxRetries, {QStringLiteral("nuevamente?")}) {}

    // The first use of the database client and of the program's own code paths, on the
    // directory's liveness query only (nothing is written): on a real PC that cost falls
    // on its own processor, here it would weigh on every other workstation's timed login.
    void warmUp() {
        s_.prepare(2);
        ctx().sTerminacionID = o_.id.right(4).toUpper();
        DBServer();
        s_.prepare(2);
    }

    // One login as a pupil does it; prints its line.
    void login() {
        s_.questions = 0;
        int again = 0;
        QString kind;
        s_.prepare(2);
        // The directory is asked every time, not yesterday's hand-over.
        if (ctx().cnVXDataBase && ctx().cnVXDataBase->isOpen())
            ctx().cnVXDataBase->execute("UPDATE TBL_PARAMETROS SET CadenaDeConexion = ?", {QString()});
        QElapsedTimer t;
        t.start();
        for (;;) {
            const qsizetype started = s_.fakes.shell->calls.size();
            const qsizetype shown = s_.fakes.dialogs->boxes.size();
            s_.view.id = o_.id;
            s_.view.user = o_.user;
            s_.view.pass = o_.password;
            bool ended = false;
            try {
                cmdAceptar_Click();
            } catch (const ProgramEnd&) {
                ended = true;
            }
            if (s_.handedOver(started)) break;
            const QString last = s_.lastMessage(shown);
            if (ended) {
                kind = last.isEmpty() ? QStringLiteral("program-ended") : kindOf(last);
                break;
            }
            if (!last.isEmpty()) {
                kind = kindOf(last);
                break;
            }
            // Refused without a word (a connection lost in the middle): the pupil tries again.
            if (++again > 3) {
                kind = QStringLiteral("refused");
                break;
            }
            s_.prepare(2);
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("login %.1f %s %d %d %lld\n", ms, kind.isEmpty() ? "ok" : qPrintable(kind), s_.questions, again,
                    static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
        s_.fakes.dialogs->boxes.clear();
    }

private:
    Options o_;
    storm::Station s_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), &o)) {
        std::fprintf(stderr,
                     "usage: vx_storm_workstation --app FOLDER --id ID --user USER --password PASSWORD "
                     "[--logins N] [--go FILE] [--interval-ms MS] [--think-ms MS] [--max-retries N]\n");
        return 2;
    }
    Workstation ws(o);
    ws.warmUp();
    std::printf("ready\n");
    std::fflush(stdout);
    storm::waitForStart(o.go);
    QElapsedTimer since;
    since.start();
    const qint64 phase = o.intervalMs > 0 ? QRandomGenerator::global()->bounded(o.intervalMs) : 0;
    for (int i = 0; i < o.logins; ++i) {
        const qint64 due = phase + qint64(i) * o.intervalMs;
        if (const qint64 wait = due - since.elapsed(); wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
        ws.login();
    }
    resetContext();
    return 0;
}
