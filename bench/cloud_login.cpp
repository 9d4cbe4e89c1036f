// A Cloud login's database work on the loopback PostgreSQL cluster (fixed waits of the
// login return at once): the distributor's directory, the institution's database and
// the user's checks, from "Entrar" to the start of the panel. Compared with the bare
// latency of one libpq connection plus one parameterised query, measured in the same
// run. Goal: the login within 3x of the bare latency. Needs the VX_PG_* variables of
// scripts/pg-cluster.sh.
//
// The three are timed in turn, round after round, and compared by their medians: the
// server shares this machine, and a load that comes and goes then weighs on all three
// alike instead of on whichever happened to run at the time.
//
//   bench_cloud_login [--rounds N]
#include <libpq-fe.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "FakeLoginView.h"
#include "FakeServices.h"
#include "InstallSettings.h"
#include "PgAdmin.h"
#include "PgServer.h"
#include "PlatformDbFixture.h"
#include "Server.h"
#include "core/PlatformContext.h"
#include "core/Version.h"
#include "db/Connection.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "login/ServerConnections.h"
#include "login/ValidacionCloud.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"

namespace {

using namespace vx;
using namespace vx::test;

constexpr double kLimit = 3.0;
const QString kId = QStringLiteral("I0000101QA");
const QString kUser = QStringLiteral("ana");

// A Cloud installation: the station routes "01QA" to a distributor whose directory
// lists institution I00001 with its own database and one student.
class CloudInstallation {
public:
    CloudInstallation() : settings_(serverSettings()) {
        const QString prefix = QStringLiteral("vxbench_%1").arg(::getpid());
        distributor_ = prefix + "_dist";
        institution_ = prefix + "_ins";
        password_ = Settings::instance().value(setting::ServerPassword);
        install_.set(setting::ServerPassword, password_);
        admin_ = std::make_unique<vxadmin::PgAdmin>(vxadmin::PgAdminOptions::fromEnvironment());
        vxadmin::createDistributor(*admin_, {distributor_, QStringLiteral("R00001"), QString()}, install_);
        vxadmin::CloudInstitutionSpec plan;
        plan.distributorDatabase = distributor_;
        plan.database = institution_;
        plan.institution = {QStringLiteral("I00001"), QStringLiteral("01QA"), QStringLiteral("Colegio Nube"), 365};
        vxadmin::createCloudInstitution(
            *admin_, plan,
            {{vxadmin::UserKind::Student, "E00001", kUser, kPassword, "Ana", "López", "ana@nube.example", true, {}}},
            install_);
        db_.station("INSERT INTO TBL_Distribuidores (TerminacionDeID, Version, BaseDistribuidor) VALUES (?, ?, ?)",
                    {"01QA", QString::number(kVersionMayor), distributor_});
        db_.closeConnections();
        for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe", "ORVXPanelMembresia.exe"})
            db_.app().writeFile(panel, "#!/bin/sh\n");
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    }

    ~CloudInstallation() {
        resetContext();
        for (const QString& name : {institution_, distributor_}) {
            try {
                admin_->dropLoginDatabase(name);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "could not drop %s: %s\n", qPrintable(name), e.what());
            }
        }
    }

    // ctx() as a Cloud start-up leaves it, the student's session free again; not
    // part of the login.
    void prepare() {
        freeSession();
        // The panel takes the hand-over of the previous login (read once, then cleared),
        // so every login writes it anew.
        db_.setStationParameter(QStringLiteral("CadenaDeConexion"), QString());
        db_.closeConnections();
        db_.prepareLocalContext();
        ctx().iVersionPlataforma = 2;
        ctx().bPrimeraVez = true;
        reiniciaEnlacesDelLogin();
        enlacesDelLogin().validaFechaDeUltimaSincronizacion = [] { return true; };
        view_.id = kId;
        view_.user = kUser;
        view_.pass = kPassword;
    }

    // "Entrar"; true when the panel was started.
    bool login() {
        const qsizetype started = fakes_.shell->calls.size();
        try {
            cmdAceptar_Click();
        } catch (const ProgramEnd&) {
        }
        return fakes_.shell->calls.size() == started + 1;
    }

    // The server part on its own: the distributor reached, then the user validated.
    bool validate() {
        ctx().sTerminacionID = kId.right(4);
        if (!DBServer()) return false;
        ValUserPassWeb(kId, kUser, kPassword);
        return ctx().bAccesoValido;
    }

    // One connection as the institution's login, one parameterised query, closed.
    bool bareQuery() {
        const QByteArray host = PgServer::host().toUtf8(), port = QByteArray::number(PgServer::port()),
                         name = institution_.toUtf8(), password = password_.toUtf8();
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {host.constData(), port.constData(), name.constData(), name.constData(),
                                password.constData(), nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        bool found = false;
        if (PQstatus(conn) == CONNECTION_OK) {
            const QByteArray user = kUser.toUtf8(), pass = kPassword.toUtf8();
            const char* params[] = {user.constData(), pass.constData()};
            PGresult* r = PQexecParams(conn, "SELECT usu_ide FROM TBL_ALUMNOS WHERE usu_usu = $1 AND usu_con = $2", 2,
                                       nullptr, params, nullptr, nullptr, 0);
            found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
            PQclear(r);
        }
        PQfinish(conn);
        return found;
    }

private:
    static inline const QString kPassword = QStringLiteral("Clave-E1");

    static QHash<QString, QString> serverSettings() {
        return {{setting::ServerHost, PgServer::host()}, {setting::ServerPort, QString::number(PgServer::port())}};
    }

    void freeSession() {
        db::Connection c;
        vxadmin::openServerDatabase(c, vxadmin::PgAdminOptions::fromEnvironment(), institution_, install_);
        c.execute("UPDATE TBL_ALUMNOS SET sesion = 0, MAC = '' WHERE usu_ide = ?", {"E00001"});
    }

    TestSettings settings_;
    ScopedFakeServices fakes_;
    PlatformDbFixture db_;
    FakeLoginView view_;
    vxadmin::InstallSettings install_ = vxadmin::InstallSettings::defaults();
    std::unique_ptr<vxadmin::PgAdmin> admin_;
    QString distributor_, institution_, password_;
};

std::unique_ptr<CloudInstallation> current;

CloudInstallation& installation() {
    if (!current) current = std::make_unique<CloudInstallation>();
    return *current;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Milliseconds of one call of step; negative when it did not succeed.
template <typename Step>
double timed(Step&& step) {
    QElapsedTimer t;
    t.start();
    const bool ok = step();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 60;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) rounds = std::max(1, args[++i].toInt());
    if (!PgServer::configured()) {
        std::fprintf(stderr, "VX_PG_PORT is not set: start scripts/pg-cluster.sh and source its file\n");
        return 1;
    }
    std::vector<double> bare, login, server;
    try {
        CloudInstallation& inst = installation();
        // One untimed pass warms the server's caches and the program's first-use costs.
        inst.bareQuery();
        inst.prepare();
        inst.login();
        for (int r = 0; r < rounds; ++r) {
            const double b = timed([&] { return inst.bareQuery(); });
            inst.prepare();
            const double l = timed([&] { return inst.login(); });
            inst.prepare();
            const double v = timed([&] { return inst.validate(); });
            if (b < 0 || l < 0 || v < 0) {
                std::fprintf(stderr, "round %d failed: %s\n", r + 1,
                             b < 0 ? "the bare query" : l < 0 ? "the login did not start the panel"
                                                          : "the user was not accepted");
                current.reset();
                return 1;
            }
            bare.push_back(b);
            login.push_back(l);
            server.push_back(v);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup failed: %s\n", e.what());
        current.reset();
        return 1;
    }
    current.reset();  // drops the server databases while the application object lives

    const double b = median(bare), l = median(login), v = median(server);
    const double ratio = l / b;
    std::printf("rounds: %d (medians)\n", rounds);
    std::printf("bare libpq connect + query: %.2f ms\n", b);
    std::printf("cloud login: %.2f ms, x%.2f of the bare latency (limit x%.2f)\n", l, ratio, kLimit);
    std::printf("of which distributor + ValUserPassWeb: %.2f ms (x%.2f)\n", v, v / b);
    return ratio <= kLimit ? 0 : 1;
}
