#include "Station.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <algorithm>
#include <functional>

#include "core/Credenciales.h"
#include "core/Dialogs.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "login/Enlaces.h"
#include "platform/AppPaths.h"
#include "platform/Identity.h"
#include "platform/Settings.h"

namespace vx::test::storm {

namespace {

// The dates the program records and compares between workstations (the day's integrity
// check) are the real ones, each read when asked. The program's waits before the panel starts
// (a busy file, a server being replaced) take real time as on a PC: spent in no time, a
// workstation's 30 s of waiting for a restarting pooler were over before the pooler was back,
// and its access-log row was given up. The fixed waits after the panel started return at
// once, so a login's time is the time to its panel.
class WallClock : public FakeClock {
public:
    explicit WallClock(std::function<bool()> panelStarted) : panelStarted_(std::move(panelStarted)) {
        sinceStart_.start();
    }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 tickCount() const override { return sinceStart_.elapsed(); }
    void pause(int ms) override {
        pauses.append(ms);
        if (!panelStarted_()) QThread::msleep(static_cast<unsigned long>(std::max(ms, 0)));
        doEvents();
    }

private:
    std::function<bool()> panelStarted_;
    QElapsedTimer sinceStart_;
};

}  // namespace

Station::Station(const QString& app, int thinkMs, int maxRetries, QStringList retryQuestion)
    : thinkMs_(thinkMs), maxRetries_(maxRetries), retryQuestion_(std::move(retryQuestion)) {
    setApplicationFolder(app);
    Settings::instance().load(app + "/launcher.ini");
    services().identity = std::make_shared<LinuxIdentity>();
    fakes.clock = std::make_shared<WallClock>([this] { return fakes.shell->calls.size() > callsAtPrepare_; });
    services().clock = fakes.clock;
    for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe", "ORVXPanelMembresia.exe"}) {
        QFile f(app + "/" + panel);
        if (f.open(QIODevice::WriteOnly)) f.write("#!/bin/sh\n");
    }
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    fakes.dialogs->onBox = [this](const ShownBox& b) {
        if (!isRetryQuestion(b)) return;
        const bool again = questions < maxRetries_;
        if (again) {
            ++questions;
            QThread::msleep(static_cast<unsigned long>(thinkMs_));
        }
        fakes.dialogs->setNextAnswer(again ? vbYes : vbNo);
    };
}

void Station::prepare(int platformVersion) {
    callsAtPrepare_ = fakes.shell->calls.size();
    resetContext();
    CreaInstansciasDeConexionABasesDeDatos();
    PlatformContext& c = ctx();
    credenciales().setPasswordBD(Settings::instance().value(setting::JetPassword));
    c.sTituloFormulario = QStringLiteral("Veltrano");
    c.sEtiquetaDeEquipo = services().identity->workstationTag();
    if (ConectaVXDataBase()) LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    c.iVersionPlataforma = platformVersion;
    c.bPrimeraVez = true;
    c.sngAnchoPantallaPx = 1366;
    c.sngAltoPantallaPx = 768;
    reiniciaEnlacesDelLogin();
    enlacesDelLogin().validaFechaDeUltimaSincronizacion = [] { return true; };
}

bool Station::isRetryQuestion(const ShownBox& b) const {
    if ((b.style & 0xF) != vbYesNo) return false;
    for (const QString& q : retryQuestion_)
        if (b.text.contains(q)) return true;
    return false;
}

QString Station::lastMessage(qsizetype from) const {
    QString last;
    for (qsizetype i = from; i < fakes.dialogs->boxes.size(); ++i) {
        const ShownBox& b = fakes.dialogs->boxes[i];
        if (!isRetryQuestion(b) || b.answer == vbNo) last = b.text;
    }
    return last;
}

void waitForStart(const QString& path) {
    if (path.isEmpty()) return;
    while (!QFile::exists(path)) QThread::msleep(2);
}

}  // namespace vx::test::storm
