/*
 * Builds real station and platform database files for each fixture by copying per-process
 * templates, then seeds the institution and the parameter rows. The fixture keeps two connections
 * of its own, opened lazily by open and dropped by closeConnections; the program's connections are
 * separate. addUser writes one TBL_ALUMNOS row and, for IDs starting with P or C, a matching
 * role-table row. prepareLocalContext rebuilds the program's context as a Local start-up would.
 */
#include "PlatformDbFixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/PlatformProfile.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "platform/Error.h"
#include "platform/Services.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

// Building a file from a schema takes a while: each process builds one per schema and
// password and copies it for every fixture.
QString templateFile(const schema::DatabaseSchema& s, const QString& password) {
    // The cache folder and its index are static, so templates last until the process exits and are
    // shared by every fixture.
    static QTemporaryDir cache;
    static QHash<QString, QString> built;
    // For example, one schema keyed with two different passwords gives two keys, and so two
    // separate built files.
    const QString key = s.name + QLatin1Char('\n') + password;
    if (!built.contains(key)) {
        // The file name's number is the count of templates built so far, so every built file gets
        // a distinct name.
        const QString path = cache.filePath(QStringLiteral("%1-%2.db").arg(s.name).arg(built.size()));
        schema::createDatabaseFile(path, password, s);
        built.insert(key, path);
    }
    return built.value(key);
}

void copyTemplate(const schema::DatabaseSchema& s, const QString& password, const QString& destination) {
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(destination);
    if (!QFile::copy(templateFile(s, password), destination))
        throw Error(err::PathFileAccess, "Cannot copy the database template to " + destination);
    // Each copy is left readable and writable only by its owner.
    QFile(destination).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QString roleTable(const QString& id) {
    // Matches the first letter without regard to case: "p00012" gives TBL_PROFESORES, while
    // "E00123" gives an empty name and no role row.
    if (id.startsWith(QLatin1Char('P'), Qt::CaseInsensitive)) return QStringLiteral("TBL_PROFESORES");
    if (id.startsWith(QLatin1Char('C'), Qt::CaseInsensitive)) return QStringLiteral("TBL_COORDINADORES");
    return {};
}

QString profileOf(const QString& id) {
    if (id.startsWith(QLatin1Char('P'), Qt::CaseInsensitive)) return QStringLiteral("04");
    if (id.startsWith(QLatin1Char('C'), Qt::CaseInsensitive)) return QStringLiteral("07");
    // For example, "C0007" gives "07" and "E00123" gives "03".
    return QStringLiteral("03");
}

}  // namespace

PlatformDbFixture::PlatformDbFixture() : PlatformDbFixture(Options{}) {}

PlatformDbFixture::PlatformDbFixture(const Options& options)
    : options_(options),
      password_(Settings::instance().value(setting::JetPassword)),
      app_(std::make_unique<TempAppFolder>()) {
    // Both files must exist before any statement runs, because platform() and station() open their
    // connections on first use.
    copyTemplate(schema::stationSchema(), password_, stationPath());
    copyTemplate(schema::platformSchema(), password_, platformPath());
    // An empty companion file in the program folder stands beside the platform file when
    // inProgramFolder is set.
    if (options_.inProgramFolder) app_->writeFile(QStringLiteral("VXDBMSLocal.mdb"), QByteArray());

    // The UPDATE has no WHERE clause, so every TBL_INSTITUCION row takes the fixture's identity.
    platform("UPDATE TBL_INSTITUCION SET ins_ide = ?, ins_nom = ?, ins_fec_alta = ?, ins_DiasDeVigenciaDeAlumnos = ?",
             {options_.institution, options_.institutionName, QDateTime(QDate(2020, 1, 15), QTime(0, 0)),
              options_.membershipDays});
    setPlatformParameter(QStringLiteral("Testo1"), options_.ending);
    // The station points at whichever folder platformFolder picks, so the program finds the
    // platform file there.
    setStationParameter(QStringLiteral("sRutaAlServidorLocal"), platformFolder());
}

PlatformDbFixture::~PlatformDbFixture() {
    // The fixture's connections close before the context reset closes the program's.
    closeConnections();
    resetContext();
}

QString PlatformDbFixture::platformFolder() const {
    // Gives the application folder itself when inProgramFolder is set, or its "Servidor" subfolder
    // otherwise.
    return options_.inProgramFolder ? app_->path() : app_->filePath(QStringLiteral("Servidor"));
}

QString PlatformDbFixture::platformPath() const { return platformFolder() + QStringLiteral("/VXDBMSLocal.vxx"); }

QString PlatformDbFixture::stationPath() const { return app_->databaseFolder() + QStringLiteral("/VXDataBase.mdb"); }

db::Connection& PlatformDbFixture::open(std::unique_ptr<db::Connection>& cn, const QString& path) {
    // Opens the connection once and reuses it on later calls, until closeConnections resets the
    // pointer.
    if (!cn) {
        cn = std::make_unique<db::Connection>();
        cn->setConnectionString(db::jetConnectionString(path, password_));
        cn->open();
    }
    return *cn;
}

db::Recordset PlatformDbFixture::platform(const QString& sql, const QVariantList& params) {
    return open(platform_, platformPath()).execute(sql, params);
}

db::Recordset PlatformDbFixture::station(const QString& sql, const QVariantList& params) {
    return open(station_, stationPath()).execute(sql, params);
}

db::Value PlatformDbFixture::platformValue(const QString& sql, const QVariantList& params) {
    db::Recordset rs = platform(sql, params);
    return rs.eof() ? db::Value() : rs.field(0);
}

db::Value PlatformDbFixture::stationValue(const QString& sql, const QVariantList& params) {
    db::Recordset rs = station(sql, params);
    return rs.eof() ? db::Value() : rs.field(0);
}

void PlatformDbFixture::setPlatformParameter(const QString& column, const QVariant& value) {
    // Column names come from the test's own code.
    platform("UPDATE TBL_PARAMETROS SET [" + column + "] = ?", {value});
}

void PlatformDbFixture::setStationParameter(const QString& column, const QVariant& value) {
    station("UPDATE TBL_PARAMETROS SET [" + column + "] = ?", {value});
}

void PlatformDbFixture::closeConnections() {
    // The next platform() or station() call opens a new connection.
    platform_.reset();
    station_.reset();
}

void PlatformDbFixture::addUser(const TestUser& u) {
    // A null QVariant typed as QDateTime, used to store Null in usu_FechaVigencia when validUntil
    // is nullopt.
    const QVariant nullDate{QMetaType(QMetaType::QDateTime)};
    // Values must follow the columns list position for position: 19 of each. cVerde and cAzul are
    // always 0, and Sesion stores whether session is nonzero.
    const QVariantList values = {
        u.institution.isEmpty() ? options_.institution : u.institution,
        u.id,
        u.profile.isEmpty() ? profileOf(u.id) : u.profile,
        u.lastName,
        u.firstName,
        u.email,
        u.userName,
        u.password,
        u.registered,
        u.seg,
        u.enabled,
        u.status,
        u.confirmed,
        u.validUntil ? QVariant(*u.validUntil) : nullDate,
        u.cRojo,
        0,
        0,
        u.session != 0,
        u.mac,
    };
    const QString columns = QStringLiteral(
        "usu_ins_ide, usu_ide, usu_per_ide, usu_ape, usu_nom, usu_cor, usu_usu, usu_con, usu_fec_alta, usu_seg, "
        "usu_hab, usu_sta_reg, usu_aut, usu_FechaVigencia, cRojo, cVerde, cAzul, Sesion, MAC");
    // With 19 values this gives eighteen "?, " followed by one "?".
    const QString marks = QStringLiteral("?, ").repeated(int(values.size()) - 1) + QStringLiteral("?");
    platform("INSERT INTO TBL_ALUMNOS (" + columns + ") VALUES (" + marks + ")", values);
    const QString role = roleTable(u.id);
    // The role table takes the same columns and the same values as the TBL_ALUMNOS row.
    if (!role.isEmpty()) platform("INSERT INTO " + role + " (" + columns + ") VALUES (" + marks + ")", values);
}

void PlatformDbFixture::addUsers(std::initializer_list<TestUser> users) {
    for (const TestUser& u : users) addUser(u);
}

void PlatformDbFixture::prepareLocalContext() {
    resetContext();
    CreaInstansciasDeConexionABasesDeDatos();
    PlatformContext& c = ctx();
    // The password goes in before ConectaVXDataBase because the station file is keyed with it. The
    // profile and version are read only when that connection succeeds.
    credenciales().setPasswordBD(password_);
    c.sTituloFormulario = QStringLiteral("Veltrano");
    if (ConectaVXDataBase()) LeePerfilDeLaInstitucionYVersionDeLaPlataforma();
    c.sRutaBDLocal = platformPath();
    c.bBDEnEstaPC = options_.inProgramFolder;
    // The tag is empty when no identity service is installed.
    c.sEtiquetaDeEquipo = services().identity ? services().identity->workstationTag() : QString();
    c.sngAnchoPantallaPx = 1366;
    c.sngAltoPantallaPx = 768;
    c.lCRojo = 16777215;
}

}  // namespace vx::test
