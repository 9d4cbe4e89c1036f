#pragma once
// A Local installation whose platform database holds many enabled students, for the
// benchmarks that time a login or a start-up on a small and a large school.
#include <QDateTime>
#include <random>

#include "FakeLoginView.h"
#include "FakeServices.h"
#include "PlatformDbFixture.h"
#include "db/Connection.h"
#include "login/ConnLocalBD.h"
#include "login/Enlaces.h"
#include "login/LoginFlow.h"
#include "platform/ProgramEnd.h"

namespace bench {

using namespace vx;
using namespace vx::test;

constexpr int kSmall = 2000;
constexpr int kLarge = 200000;
// A second institution in the same file holds half of the users, so the IDs keep
// their 5-digit form.
inline const QString kOtherInstitution = QStringLiteral("OTRA01");

inline QString userId(int i) { return QStringLiteral("E%1").arg(i, 5, 10, QLatin1Char('0')); }
inline QString userName(int i) { return QStringLiteral("alumno.%1").arg(i); }
inline QString userPassword(int i) { return QStringLiteral("Clave%1x").arg(i * 7919 % 1000003); }

// A Local installation whose platform database holds `users` enabled students.
class Installation {
public:
    explicit Installation(int users) : users_(users) {
        for (const char* panel : {"ORVXPanelAlumno.exe", "ORVXPanelMaestro.exe", "ORVXPanelMembresia.exe"})
            db_.app().writeFile(panel, "#!/bin/sh\n");
        db_.closeConnections();
        db::Connection c;
        c.setConnectionString(db::jetConnectionString(db_.platformPath(), db_.password()));
        c.open();
        c.beginTrans();
        c.execute("INSERT INTO TBL_INSTITUCION (ins_res, ins_ide, ins_nom) VALUES (?, ?, ?)",
                  {"R00001", kOtherInstitution, "Otra"});
        const QString sql = QStringLiteral(
            "INSERT INTO TBL_ALUMNOS (usu_ins_ide, usu_ide, usu_per_ide, usu_ape, usu_nom, usu_cor, usu_usu, "
            "usu_con, usu_fec_alta, usu_seg, usu_hab, usu_sta_reg, usu_aut, usu_FechaVigencia, cRojo, cVerde, "
            "cAzul, Sesion, MAC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        const QDateTime registered(QDate(2024, 1, 10), QTime(0, 0));
        const QDateTime validUntil(QDate(2099, 12, 31), QTime(0, 0));
        for (int i = 0; i < users; ++i) {
            const QString institution = i < users / 2 ? db_.options().institution : kOtherInstitution;
            c.execute(sql, {institution, userId(i % (users / 2)), "03", "Apellido", "Nombre",
                            userName(i) + "@escuela.example", userName(i), userPassword(i), registered, 0, 1, 0,
                            true, validUntil, 1, 0, 0, false, QString()});
        }
        c.commitTrans();
        c.close();
    }

    // One login of a random user of the fixture's institution; false when the panel
    // was not started.
    bool login(std::mt19937& rng) {
        const int i = int(rng() % unsigned(users_ / 2));
        view_.user = userName(i);
        view_.pass = userPassword(i);
        const qsizetype started = fakes_.shell->calls.size();
        try {
            cmdAceptar_Click();
        } catch (const ProgramEnd&) {
        }
        return fakes_.shell->calls.size() == started + 1;
    }

    // ctx() as the start-up leaves it; not part of the login.
    void prepare() {
        db_.prepareLocalContext();
        reiniciaEnlacesDelLogin();
        // The removable-media check belongs to another part of the login; it passes here.
        enlacesDelLogin().validaFechaDeUltimaSincronizacion = [] { return true; };
        // The start-up opens the platform database before "Entrar" can be clicked.
        ConnLocalBD();
    }

    QString platformPath() const { return db_.platformPath(); }
    QString password() const { return db_.password(); }
    PlatformDbFixture& fixture() { return db_; }
    ScopedFakeServices& fakes() { return fakes_; }
    FakeLoginView& view() { return view_; }

private:
    int users_;
    TestSettings settings_;
    ScopedFakeServices fakes_;
    PlatformDbFixture db_;
    FakeLoginView view_;
};

}  // namespace bench
