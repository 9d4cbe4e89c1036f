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
//   login <ms> <ok|kind of failure> <retry questions answered> <Entrar pressed again>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <memory>

#include "FakeLoginView.h"
#include "FakeServices.h"
#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "login/ServerConnections.h"
#include "platform/AppPaths.h"
#include "platform/Identity.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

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

bool isRetryQuestion(const ShownBox& b) {
    return (b.style & 0xF) == 4 && b.text.contains(QStringLiteral("nuevamente?"));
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
    explicit Workstation(const Options& o) : o_(o) {
        setApplicationFolder(o.app);
        Settings::instance().load(o.app + "/launcher.ini");
        // The real identity: the tag comes from this workstation's machine id file.
        services().identity = std::make_shared<LinuxIdentity>();
        for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe", "ORVXPanelMembresia.exe"}) {
            QFile f(o.app + "/" + panel);
            if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\n");
        }
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
        fakes_.dialogs->onBox = [this](const ShownBox& b) {
            if (isRetryQuestion(b) && questions_ < o_.maxRetries) {
                ++questions_;
                QThread::msleep(static_cast<unsigned long>(o_.thinkMs));
                fakes_.dialogs->setNextAnswer(vbYes);
            } else if (isRetryQuestion(b)) {
                fakes_.dialogs->setNextAnswer(vbNo);
            }
        };
    }

    // ctx() as a Cloud start-up leaves it.
    void prepare() {
        resetContext();
        CreaInstansciasDeConexionABasesDeDatos();
        PlatformContext& c = ctx();
        credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
        c.sTituloFormulario = QStringLiteral("Veltrano");
        if (ConectaVXDataBase()) LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
        c.iVersionPlataforma = 2;
        c.bPrimeraVez = true;
        c.sEtiquetaDeEquipo = services().identity->workstationTag();
        c.sngAnchoPantallaPx = 1366;
        c.sngAltoPantallaPx = 768;
        reiniciaEnlacesDelLogin();
        enlacesDelLogin().validaFechaDeUltimaSincronizacion = [] { return true; };
    }

    // The first use of the database client and of the program's own code paths, on the
    // directory's liveness query only (nothing is written): on a real PC that cost falls
    // on its own processor, here it would weigh on every other workstation's timed login.
    void warmUp() {
        prepare();
        ctx().sTerminacionID = o_.id.right(4).toUpper();
        DBServer();
        prepare();
    }

    // One login as a pupil does it; prints its line.
    void login() {
        questions_ = 0;
        int again = 0;
        QString kind;
        prepare();
        // The directory is asked every time, not yesterday's hand-over.
        if (ctx().cnVXDataBase && ctx().cnVXDataBase->isOpen())
            ctx().cnVXDataBase->execute("UPDATE TBL_PARAMETROS SET CadenaDeConexion = ?", {QString()});
        QElapsedTimer t;
        t.start();
        for (;;) {
            const qsizetype started = fakes_.shell->calls.size();
            const qsizetype shown = fakes_.dialogs->boxes.size();
            view_.id = o_.id;
            view_.user = o_.user;
            view_.pass = o_.password;
            bool ended = false;
            try {
                cmdAceptar_Click();
            } catch (const ProgramEnd&) {
                ended = true;
            }
            if (fakes_.shell->calls.size() == started + 1) break;
            QString last;
            for (qsizetype i = shown; i < fakes_.dialogs->boxes.size(); ++i)
                if (!isRetryQuestion(fakes_.dialogs->boxes[i]) || fakes_.dialogs->boxes[i].answer == vbNo)
                    last = fakes_.dialogs->boxes[i].text;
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
            prepare();
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::printf("login %.1f %s %d %d\n", ms, kind.isEmpty() ? "ok" : qPrintable(kind), questions_, again);
        std::fflush(stdout);
        fakes_.dialogs->boxes.clear();
    }

private:
    Options o_;
    ScopedFakeServices fakes_;
    FakeLoginView view_;
    int questions_ = 0;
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
    if (!o.go.isEmpty())
        while (!QFile::exists(o.go)) QThread::msleep(5);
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
