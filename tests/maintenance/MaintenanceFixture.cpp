/*
 * Test fixture for the maintenance code. It builds an application folder with a data folder, the
 * station database and a companion file, and routes repair output to a view. It installs a
 * DoEvents hook that answers security-utility calls recorded by the fake shell by creating or
 * removing the marker file. Helpers count utility starts and restarts, read the error log, and
 * plant foreign databases from another location. After each test they check that the other
 * location was not touched or copied.
 */
#include "MaintenanceFixture.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "core/Credenciales.h"
#include "core/PlatformContext.h"
#include "database/schema/DatabaseFile.h"
#include "database/schema/Schema.h"
#include "db/Engine.h"
#include "platform/Settings.h"

namespace vx::test {

// Context reset comes first, so the path, password and version set below are not wiped. The
// default UtilityAnswers hook is installed last, once the folders exist.
void MaintenanceTest::SetUp() {
    resetContext();
    folder_ = app_.path() + QStringLiteral("/Servidor Local/Datos");
    ASSERT_TRUE(QDir().mkpath(folder_));
    ctx().sRutaBDLocal = dbPath();
    credenciales().setPasswordBD(first());
    ctx().iVersionPlataforma = 1;
    ctx().sTituloFormulario = QStringLiteral("Veltrano: Login");
    setRepairView(&view_);
    createStationDatabase();
    writeCompanion();
    scriptUtility(UtilityAnswers{});
}

// Detaches the view and closes whichever connections a test opened before clearing the context.
void MaintenanceTest::TearDown() {
    setRepairView(nullptr);
    if (ctx().cnVXDataBase) ctx().cnVXDataBase->close();
    if (ctx().cnLocalBD) ctx().cnLocalBD->close();
    resetContext();
}

// File names in the data folder, hidden ones included, sorted by name.
QStringList MaintenanceTest::folderFiles() const {
    return QDir(folder_).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString MaintenanceTest::first() const { return Settings::instance().value(setting::JetPassword); }
QString MaintenanceTest::second() const { return Settings::instance().value(setting::JetSecondPassword); }

void MaintenanceTest::createPlatformDatabase(const QString& path, const QString& password) const {
    schema::createDatabaseFile(path, password, schema::platformSchema());
}

void MaintenanceTest::createStationDatabase() const {
    schema::createDatabaseFile(app_.databaseFolder() + QStringLiteral("/VXDataBase.mdb"), first(),
                               schema::stationSchema());
}

void MaintenanceTest::writeCompanion() const {
    QFile f(inFolder(QStringLiteral("VXDBMSLocal.mdb")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("companion file of the platform database");
}

// Empties the data folder before planting. Real subfolders are deleted recursively, while symlinks
// and other entries are removed as entries themselves. The companion file is rewritten before the
// other location plants its database at dbPath().
void MaintenanceTest::plantDatabase(const PlantedKind& kind, const Elsewhere& other) {
    for (const QFileInfo& e :
         QDir(folder_).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (e.isDir() && !e.isSymLink()) QDir(e.filePath()).removeRecursively();
        else QFile::remove(e.filePath());
    }
    writeCompanion();
    other.plant(kind, dbPath());
}

// Matches by content: true if any regular file in the data folder has the same bytes as either of
// the other location's two files. lstat skips symlinks and non-regular entries.
bool MaintenanceTest::folderHoldsFilesOf(const Elsewhere& other) const {
    const QByteArray theirs[] = {Elsewhere::read(other.path() + "/ajeno"),
                                 Elsewhere::read(other.path() + "/privada/carta")};
    for (const QFileInfo& e : QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st;
        if (::lstat(QFile::encodeName(e.filePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const QByteArray bytes = fileBytes(e.filePath());
        for (const QByteArray& t : theirs)
            if (bytes == t) return true;
    }
    return false;
}

qint64 MaintenanceTest::count(db::Connection& c, const QString& table) {
    return c.execute("SELECT COUNT(*) FROM " + table).field(0).toLongLong();
}

// Returns the connection already opened on the Jet file with the given password.
std::unique_ptr<db::Connection> openJet(const QString& path, const QString& password) {
    auto c = std::make_unique<db::Connection>();
    c->setConnectionString(db::jetConnectionString(path, password));
    c->open();
    return c;
}

// An unreadable or missing file yields an empty array.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// handledCalls_ persists across DoEvents calls, so each shell call is answered once. For each
// SecurityFolder.exe call, the marker may first be removed. It is then created if the answer for
// that action is true: lift for "QuitarSeguridad", share for anything else.
void MaintenanceTest::scriptUtility(const UtilityAnswers& answers) {
    answers_ = answers;
    fakes_.clock->onDoEvents = [this] {
        const auto& calls = fakes_.shell->calls;
        for (; handledCalls_ < calls.size(); ++handledCalls_) {
            const ShellCall& call = calls[handledCalls_];
            if (!call.program.endsWith(QLatin1String("SecurityFolder.exe"))) continue;
            if (answers_.clearsMarker) QFile::remove(marker());
            const bool lift = call.parameters.startsWith(QLatin1String("\"QuitarSeguridad\""));
            if (lift ? answers_.lift : answers_.share) {
                QFile f(marker());
                f.open(QIODevice::WriteOnly);
            }
        }
    };
}

// Counts SecurityFolder.exe calls whose parameters begin with the action in quotes.
int MaintenanceTest::utilityStarts(const QString& action) const {
    int n = 0;
    for (const ShellCall& call : fakes_.shell->calls)
        if (call.program.endsWith(QLatin1String("SecurityFolder.exe")) &&
            call.parameters.startsWith('"' + action + '"'))
            ++n;
    return n;
}

// Counts launches of ORVXLogIn with no parameters.
int MaintenanceTest::restarts() const {
    int n = 0;
    for (const ShellCall& call : fakes_.shell->calls)
        if (call.program == app_.path() + QStringLiteral("/ORVXLogIn") && call.parameters.isEmpty()) ++n;
    return n;
}

QString MaintenanceTest::errorLog() const {
    return QString::fromUtf8(app_.readFile(QStringLiteral("Base de datos/LogVX.txt")));
}

// The shell record is cleared and handledCalls_ reset together. Otherwise the hook's index would
// point past the new list and skip the new calls. Each kind gets a fresh other location, checked
// afterwards for changes and for copies.
void MaintenanceTest::forEachPlantedDatabase(const std::function<void()>& run) {
    for (const PlantedKind& k : kPlantedKinds) {
        SCOPED_TRACE(k.name);
        const Elsewhere other;
        plantDatabase(k, other);
        fakes_.shell->calls.clear();
        handledCalls_ = 0;

        run();

        other.expectUntouched();
        EXPECT_FALSE(folderHoldsFilesOf(other));
    }
}

}  // namespace vx::test
