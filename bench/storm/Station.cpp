#include "Station.h"

#include <QFile>
#include <QLocale>
#include <QThread>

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
// check) are the real ones, each read when asked; the login's fixed waits still return at once.
class WallClock : public FakeClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

}  // namespace

Station::Station(const QString& app, int thinkMs, int maxRetries, QStringList retryQuestion)
    : thinkMs_(thinkMs), maxRetries_(maxRetries), retryQuestion_(std::move(retryQuestion)) {
    setApplicationFolder(app);
    Settings::instance().load(app + "/launcher.ini");
    services().identity = std::make_shared<LinuxIdentity>();
    fakes.clock = std::make_shared<WallClock>();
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
