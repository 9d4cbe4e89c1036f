#pragma once
// A station database and a Local platform database, real SQLCipher files built from
// the schema descriptions, in a temporary application folder, with the users a test
// gives. Keyed with the jet/password setting: create TestSettings (or call
// applyTestSettings) before the fixture. The platform database starts as the
// template does (version 2049, no parameter update, access log off) with its one
// institution renamed to the fixture's.
//
//   test::TestSettings settings;
//   test::ScopedFakeServices fakes;
//   test::PlatformDbFixture db;
//   db.addUser({.id = "E00123", .userName = "ana", .password = "clave1"});
//   db.prepareLocalContext();   // ctx() as a Local start-up leaves it
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <optional>

#include "FakeServices.h"
#include "db/Connection.h"

namespace vx::test {

// One row of TBL_ALUMNOS (all kinds of users live there); teachers ("P...") get a
// TBL_PROFESORES row and coordinators ("C...") a TBL_COORDINADORES row as well.
struct TestUser {
    QString id = {};                  // usu_ide
    QString userName = {};            // usu_usu
    QString password = {};            // usu_con
    QString firstName = QStringLiteral("Ana");   // usu_nom
    QString lastName = QStringLiteral("López");  // usu_ape
    QString email = QStringLiteral("ana@escuela.example");
    QString profile = {};             // usu_per_ide; empty: "03", "04" or "07" by the ID's letter
    QVariant enabled = 1;        // usu_hab (a null QVariant stores Null)
    int status = 0;              // usu_sta_reg (3: deactivated)
    bool confirmed = true;       // usu_aut: the profile was confirmed
    int seg = 0;                 // usu_seg
    std::optional<QDateTime> validUntil = QDateTime(QDate(2099, 12, 31), QTime(0, 0));  // nullopt: Null
    QDateTime registered = QDateTime(QDate(2024, 1, 10), QTime(0, 0));               // usu_fec_alta
    QVariant cRojo = 1;
    int session = 0;             // Sesion
    QString mac = {};                 // MAC
    QString institution = {};         // usu_ins_ide; empty: the fixture's institution
};

class PlatformDbFixture {
public:
    struct Options {
        QString institution = QStringLiteral("ABCDEF");  // ins_ide (6 characters)
        QString ending = QStringLiteral("01XY");         // TBL_PARAMETROS.Testo1
        QString institutionName = QStringLiteral("Escuela de Prueba");
        int membershipDays = 365;                        // ins_DiasDeVigenciaDeAlumnos
        // The platform database in the program folder (with its companion file) rather
        // than in the folder the station database names.
        bool inProgramFolder = false;
    };

    PlatformDbFixture();
    explicit PlatformDbFixture(const Options& options);
    // Puts the context back to its start values (closing the program's connections).
    ~PlatformDbFixture();
    PlatformDbFixture(const PlatformDbFixture&) = delete;
    PlatformDbFixture& operator=(const PlatformDbFixture&) = delete;

    TempAppFolder& app() { return *app_; }
    const Options& options() const { return options_; }
    QString password() const { return password_; }
    QString platformPath() const;    // ".../VXDBMSLocal.vxx"
    QString platformFolder() const;  // what the station's sRutaAlServidorLocal holds
    QString stationPath() const;     // ".../Base de datos/VXDataBase.mdb"

    void addUser(const TestUser& user);
    void addUsers(std::initializer_list<TestUser> users);

    // Statements on the fixture's own connections, never the program's.
    db::Recordset platform(const QString& sql, const QVariantList& params = {});
    db::Recordset station(const QString& sql, const QVariantList& params = {});
    // First column of the first row; Null without a row.
    db::Value platformValue(const QString& sql, const QVariantList& params = {});
    db::Value stationValue(const QString& sql, const QVariantList& params = {});
    // One column of the single TBL_PARAMETROS row.
    void setPlatformParameter(const QString& column, const QVariant& value);
    void setStationParameter(const QString& column, const QVariant& value);
    // Closes the fixture's connections (before a test needs a file for itself).
    void closeConnections();

    // ctx() as the start-up of a Local installation leaves it: connection objects, the
    // database password and title, the station open and its profile read, the path of
    // the platform database known (not opened yet), the workstation tag of
    // services().identity, a 1366 x 768 screen, lCRojo 16777215.
    void prepareLocalContext();

private:
    db::Connection& open(std::unique_ptr<db::Connection>& cn, const QString& path);

    Options options_;
    QString password_;
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<db::Connection> platform_;
    std::unique_ptr<db::Connection> station_;
};

}  // namespace vx::test
