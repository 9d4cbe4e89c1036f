#pragma once
// A Cloud installation on the private PostgreSQL cluster: the station routes the ID
// ending "01QA" to a distributor made by vx-admin's provisioning, whose directory
// lists institution I00001 with its own database and four users:
//   E00001 ana / Clave-E1 (student), E00002 beto / Clave-E2 (student, profile not
//   confirmed), P00002 pedro / Clave-P2 (teacher), C00002 carla / Clave-C2 (coordinator).
#include <libpq-fe.h>
#include <unistd.h>

#include <QLocale>
#include <QRandomGenerator>
#include <functional>
#include <memory>

#include "EndsProgram.h"
#include "InstallSettings.h"
#include "LoginFixture.h"
#include "PgAdmin.h"
#include "PgServer.h"
#include "Server.h"
#include "core/Dialogs.h"
#include "core/Version.h"
#include "database/ConnectionRegistry.h"
#include "db/Connection.h"
#include "login/ValidacionCloud.h"

namespace vx::test {

inline const QString kIdDeLaInstitucion = QStringLiteral("I0000101QA");

class CloudFixture : public LoginFixture {
protected:
    void SetUp() override {
        VX_REQUIRE_PG();
        settings.set(setting::ServerHost, PgServer::host());
        settings.set(setting::ServerPort, QString::number(PgServer::port()));
        const QString prefix =
            QStringLiteral("vxc_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(1000000));
        distributor = prefix + "_dist";
        institution = prefix + "_ins";
        install.set(setting::ServerPassword, Settings::instance().value(setting::ServerPassword));
        admin = std::make_unique<vxadmin::PgAdmin>(vxadmin::PgAdminOptions::fromEnvironment());
        vxadmin::createDistributor(*admin, {distributor, QStringLiteral("R00001"), QString()}, install);
        createInstitution();
        db.station("INSERT INTO TBL_Distribuidores (TerminacionDeID, Version, BaseDistribuidor) VALUES (?, ?, ?)",
                   {"01QA", QString::number(kVersionMayor), distributor});

        // As a Cloud start-up leaves the context.
        ctx().iVersionPlataforma = 2;
        ctx().bPrimeraVez = true;
        savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    }

    void TearDown() override {
        QLocale::setDefault(savedLocale);
        institutionDb.reset();
        distributorDb.reset();
        if (!admin) return;
        for (const QString& name : {institution, distributor}) admin->dropLoginDatabase(name);
    }

    // The institution's database, its directory row and users.
    void createInstitution() {
        using vxadmin::UserKind;
        vxadmin::CloudInstitutionSpec plan;
        plan.distributorDatabase = distributor;
        plan.database = institution;
        plan.institution = {QStringLiteral("I00001"), QStringLiteral("01QA"), QStringLiteral("Colegio Nube"), 365};
        plan.distribution = QStringLiteral(" norte ");
        const QList<vxadmin::UserSpec> users = {
            {UserKind::Student, "E00001", "ana", "Clave-E1", "Ana", "López", "ana@nube.example", true, {}},
            {UserKind::Student, "E00002", "beto", "Clave-E2", "Beto", "Ruiz", "beto@nube.example", false, {}},
            {UserKind::Teacher, "P00002", "pedro", "Clave-P2", "Pedro", "Gil", "pedro@nube.example", true, {}},
            {UserKind::Coordinator, "C00002", "carla", "Clave-C2", "Carla", "Paz", "carla@nube.example", true, {}}};
        vxadmin::createCloudInstitution(*admin, plan, users, install);
    }

    // Another password for the institution's login than the one of the settings.
    void setInstitutionPassword(const QString& password) {
        asSuperuser("ALTER ROLE " + institution + " PASSWORD '" + password + "'");
    }

    // Statements on the server databases through connections of the test's own.
    db::Recordset onInstitution(const QString& sql, const QVariantList& params = {}) {
        return open(institutionDb, institution).execute(sql, params);
    }
    db::Recordset onDistributor(const QString& sql, const QVariantList& params = {}) {
        return open(distributorDb, distributor).execute(sql, params);
    }
    db::Value institutionValue(const QString& sql, const QVariantList& params = {}) {
        db::Recordset rs = onInstitution(sql, params);
        return rs.eof() ? db::Value() : rs.field(0);
    }

    // Runs SQL as the cluster's superuser (session control the launcher never has).
    void asSuperuser(const QString& sql, const QString& database = QStringLiteral("postgres")) {
        const QByteArray host = PgServer::host().toUtf8(), port = QByteArray::number(PgServer::port()),
                         user = PgServer::adminUser().toUtf8(), password = PgServer::adminPassword().toUtf8(),
                         dbname = database.toUtf8();
        const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
        const char* values[] = {host.constData(), port.constData(), user.constData(), password.constData(),
                                dbname.constData(), nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK)
            << PQerrorMessage(conn);
        PQclear(r);
        PQfinish(conn);
    }
    // Ends every session of a login, as a server restart would.
    void dropSessionsOf(const QString& role) {
        asSuperuser("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '" + role + "'");
    }

    // ValUserPassWeb as the login calls it: the ending known, the distributor reached.
    void valida(const QString& id, const QString& usuario, const QString& contrasena) {
        ctx().sTerminacionID = id.trimmed().right(4).toUpper();
        ValUserPassWeb(id, usuario, contrasena);
    }
    QStringList boxes() const { return fakes.dialogs->texts(); }
    void expectBoxStyles(const QList<int>& styles) const {
        QList<int> shown;
        for (const ShownBox& b : fakes.dialogs->boxes) {
            shown << b.style;
            EXPECT_EQ(b.title, ctx().sTituloFormulario);
        }
        EXPECT_EQ(shown, styles);
    }
    int accessRows() { return onDistributor("SELECT COUNT(*) AS n FROM tbl_BitacoraDeAccesos")["n"].toInt(); }

    QString distributor, institution;
    vxadmin::InstallSettings install = vxadmin::InstallSettings::defaults();
    std::unique_ptr<vxadmin::PgAdmin> admin;

private:
    db::Connection& open(std::unique_ptr<db::Connection>& cn, const QString& name) {
        if (!cn) {
            cn = std::make_unique<db::Connection>();
            cn->setConnectionString(CadenaDeConexionServidor(name));
        }
        if (!cn->isOpen()) cn->open();
        return *cn;
    }

    std::unique_ptr<db::Connection> institutionDb, distributorDb;
    QLocale savedLocale;
};

}  // namespace vx::test
