// The repair panel's "Intentar reparar": real damaged files, the folder-security
// utility played by a script, every message word for word.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>

#include "MaintenanceDatabases.h"
#include "MaintenanceFixture.h"
#include "core/PlatformContext.h"
#include "maintenance/Repair.h"
#include "platform/Error.h"
#include "platform/ProgramEnd.h"

using namespace vx;
using namespace vx::test;

namespace {

// The success text is compared word for word, so the repair must produce exactly this string,
// including the CR/LF pairs, for the success tests to pass.
const QString kExito = QStringLiteral(
    "La Base de datos ha sido reparada con éxito.\r\n\r\nEl sistema se cerrará y será necesario que vuelvas a firmarte");
// The question shown when the utility has not answered in time. The tests below show that yes
// starts the utility again and no ends the program without touching the database.
const QString kPreguntaEspera = QStringLiteral(
    "El sistema operativo está tardando para responder a esta aplicación.\r\n\r\nQuieres seguir esperando?");

using vx::test::sorted;

// Adds a builder for a damaged database in F and a wrapper that turns the program-ending exception
// into a boolean result.
class RepairTest : public MaintenanceTest {
protected:
    // A platform database keyed with password, with part of TBL_RESULTADOS unreadable,
    // as the platform database of the folder.
    void damagedDatabase(const QString& password) {
        // The healthy source is built beside the program folder and removed afterwards, so F ends
        // up holding only the damaged database and the companion file.
        const QString healthy = app() + QStringLiteral("/sana.vxx");
        createPlatformDatabase(healthy, password);
        // The tests below expect 200 rows in TBL_ALUMNOS and 5000 in TBL_RESULTADOS, before
        // damage, from this sample.
        vxadmin::addSampleData(healthy, password, {200, 10, 5, 5000});
        QString why;
        // The helper must report more than 1. On failure the reason it wrote into why is printed
        // with the assertion.
        ASSERT_GT(vxadmin::makeDamagedCopyOfTable(healthy, dbPath(), password, "TBL_RESULTADOS", &why), 1)
            << why.toStdString();
        QFile::remove(healthy);
        // Keeps the exact damaged bytes so tests can prove the file was moved aside or put back
        // unchanged.
        damaged_ = fileBytes(dbPath());
    }

    // True when the repair ended the program.
    bool click(const RepairOptions& options = {}) {
        // The repair ends the program by throwing ProgramEnd. Returning false means it came back
        // normally and the panel stays open.
        try {
            mnuReparar_Click(options);
        } catch (const ProgramEnd&) {
            return true;
        }
        return false;
    }

    QString readOnlyMessage() const {
        return "Ingresa a las propiedades de la Carpeta \r\n\r\n" + folder() +
               "\r\n\r\n y a las propiedades de los archivos \r\n\r\nVXDBMSLocal.mdb\r\nVXDBMSLocal.vxx\r\n\r\n"
               "ubicados en dicha carpeta y asegúrate de que NO tengan activada la casilla 'Sólo lectura'";
    }

    // The four names F must hold after a rebuild: the new database, the companion file, and the
    // damaged copy of each under the upper-case name.
    QStringList repairedFolder() const {
        return sorted({"VXDBMSLocal.vxx", "VXDBMSLocal.mdb", "VXDBMSLOCALDAÑADA.VXX", "VXDBMSLOCALDAÑADA.MDB"});
    }

    QByteArray damaged_;
};

TEST_F(RepairTest, ADamagedDatabaseIsRebuiltBesideTheDamagedFileAndTheLauncherRestarts) {
    damagedDatabase(first());
    const QByteArray companion = fileBytes(inFolder("VXDBMSLocal.mdb"));

    EXPECT_TRUE(click());

    // The names are compared as an exact sorted list, so any lock or temporary file left behind
    // would fail this check.
    EXPECT_EQ(sorted(folderFiles()), repairedFolder());  // and no lock files
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLOCALDAÑADA.VXX")), damaged_);
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLOCALDAÑADA.MDB")), companion);
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLocal.mdb")), companion);
    {
        // The connection is scoped so it closes before the station database is opened below.
        auto rebuilt = openJet(dbPath(), first());
        EXPECT_EQ(count(*rebuilt, "TBL_ALUMNOS"), 200);
        const qint64 results = count(*rebuilt, "TBL_RESULTADOS");
        // At most 40 result rows may be lost, which is one damaged page. The other 4960 or more
        // must survive the rebuild.
        EXPECT_LT(results, 5000);
        EXPECT_GE(results, 5000 - 40);
    }
    // The station remembers the folder.
    auto station = openJet(app() + "/Base de datos/VXDataBase.mdb", first());
    // The station's parameter table must now hold the folder's path.
    EXPECT_EQ(station->execute("SELECT sRutaAlServidorLocal FROM TBL_PARAMETROS").field(0).text(), folder());

    EXPECT_EQ(shownTexts(), QStringList{kExito});
    EXPECT_EQ(fakes_.dialogs->lastBox().style, 64);
    const auto& calls = fakes_.shell->calls;
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].program, app() + "/Utilerías/SecurityFolder.exe");
    // Each argument is wrapped in double quotes: the action, the folder and the marker path, in
    // that order.
    EXPECT_EQ(calls[0].parameters, "\"QuitarSeguridad\" \"" + folder() + "\" \"" + marker() + "\"");
    EXPECT_TRUE(calls[0].workingFolder.isEmpty());
    EXPECT_EQ(calls[1].parameters, "\"Compartir\" \"" + folder() + "\" \"" + marker() + "\"");
    EXPECT_EQ(restarts(), 1);
    EXPECT_TRUE(QFile::exists(marker()));  // the repair leaves the marker to the utility

    // The progress values must match exactly. The buttons are disabled once and never enabled
    // again, because the program ends.
    EXPECT_EQ(view_.progress, (QList<int>{20, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(view_.buttonChanges, QList<bool>{false});
    EXPECT_FALSE(view_.progressVisible);
    EXPECT_FALSE(view_.panelVisible);
    EXPECT_TRUE(errorLog().isEmpty());
}

TEST_F(RepairTest, ADatabaseProtectedByTheSecondPasswordIsRebuiltWithTheFirst) {
    // The damaged file is keyed with the second password. The rebuild must still open it and write
    // the new file under the first password.
    damagedDatabase(second());

    EXPECT_TRUE(click());

    EXPECT_EQ(shownTexts(), QStringList{kExito});
    EXPECT_EQ(sorted(folderFiles()), repairedFolder());
    EXPECT_EQ(count(*openJet(dbPath(), first()), "TBL_ALUMNOS"), 200);
    // Opening with the second password must throw, so the new file accepts only the first
    // password.
    EXPECT_THROW(openJet(dbPath(), second()), Error);
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLOCALDAÑADA.VXX")), damaged_);
}

TEST_F(RepairTest, AMissingDatabaseOnlyEnablesTheButtonsAgain) {
    // No database was created, so F holds only what SetUp left there.
    const QStringList before = folderFiles();

    EXPECT_FALSE(click());

    // A missing database gives just disable-then-enable, with no utility call, no box and no file
    // change.
    EXPECT_EQ(view_.buttonChanges, (QList<bool>{false, true}));
    EXPECT_FALSE(view_.progressVisible);
    EXPECT_TRUE(fakes_.shell->calls.isEmpty());
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(folderFiles(), before);
}

TEST_F(RepairTest, ALeftoverMarkerEndsBothWaitsAtOnce) {
    damagedDatabase(first());
    QFile(marker()).open(QIODevice::WriteOnly);
    // Neither action ever answers and nothing clears the marker, so only the leftover marker can
    // end both waits.
    scriptUtility({false, false, false});  // the utility itself never answers

    EXPECT_TRUE(click());

    EXPECT_EQ(shownTexts(), QStringList{kExito});
    // Each wait pauses 1000 once on the fake clock, finds the marker and stops.
    EXPECT_EQ(fakes_.clock->pauses, (QList<int>{1000, 1000}));  // one look per wait
}

TEST_F(RepairTest, AUtilityThatNeverAnswersIsWaitedForAboutFifteenSecondsThenStartedAgainOnYes) {
    damagedDatabase(first());
    // The lift action stays silent while sharing answers. The box hook below lets the second lift
    // start answer.
    scriptUtility({false, true, false});
    const qint64 start = fakes_.clock->tickCount();
    qint64 askedAfter = -1;
    // Runs for every box shown, but acts only on the wait question. It records how many fake ticks
    // had passed and makes the restarted utility answer.
    fakes_.dialogs->onBox = [&](const ShownBox& box) {
        if (box.text != kPreguntaEspera) return;
        askedAfter = fakes_.clock->tickCount() - start;
        answers_.lift = true;  // this time the utility will answer
    };
    fakes_.dialogs->setNextAnswer(vbYes);

    EXPECT_TRUE(click());

    ASSERT_EQ(shownTexts(), (QStringList{kPreguntaEspera, kExito}));
    EXPECT_EQ(fakes_.dialogs->boxes[0].style, 68);
    // The question must come after at least 15000 ticks and no later than 17000.
    EXPECT_GE(askedAfter, 15000);
    EXPECT_LE(askedAfter, 17000);
    // Two lift starts: the first one and the restart after yes.
    EXPECT_EQ(utilityStarts("QuitarSeguridad"), 2);
    EXPECT_EQ(sorted(folderFiles()), repairedFolder());
}

TEST_F(RepairTest, GivingUpTheWaitEndsTheProgramWithoutTouchingTheDatabase) {
    damagedDatabase(first());
    scriptUtility({false, false, false});
    // Gives the context an open station connection so the test can check that ending the program
    // closes and releases it.
    ctx().cnVXDataBase = openJet(app() + "/Base de datos/VXDataBase.mdb", first());
    fakes_.dialogs->setNextAnswer(vbNo);

    EXPECT_TRUE(click());

    EXPECT_EQ(shownTexts(), QStringList{kPreguntaEspera});
    // No means the database is never touched: the damaged bytes stay and no side files appear.
    EXPECT_EQ(fileBytes(dbPath()), damaged_);
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.vxx", "VXDBMSLocal.mdb"}));
    EXPECT_FALSE(view_.progressVisible);
    EXPECT_EQ(ctx().cnVXDataBase, nullptr);  // closed and released
}

TEST_F(RepairTest, WhenTheFolderIsNotSharedInTimeThePanelStaysAndASecondClickRepeatsTheRepair) {
    damagedDatabase(first());
    // The lift answers, sharing never does, and clearsMarker removes the lift's marker when
    // sharing starts, so the share wait sees no marker.
    scriptUtility({true, false, true});

    EXPECT_FALSE(click({3, {}}));

    // Timing out on the share shows no box and re-enables the buttons. The rebuilt files stay in
    // F.
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(view_.buttonChanges, (QList<bool>{false, true}));
    EXPECT_FALSE(view_.progressVisible);
    EXPECT_EQ(sorted(folderFiles()), repairedFolder());
    const QByteArray firstRebuild = fileBytes(dbPath());
    EXPECT_EQ(count(*openJet(dbPath(), first()), "TBL_ALUMNOS"), 200);

    scriptUtility({true, true, true});
    EXPECT_TRUE(click());

    EXPECT_EQ(shownTexts(), QStringList{kExito});
    // The second click moves the first rebuild aside as the damaged copy, so the repair is
    // repeated on its own earlier result.
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLOCALDAÑADA.VXX")), firstRebuild);
    EXPECT_EQ(count(*openJet(dbPath(), first()), "TBL_ALUMNOS"), 200);
}

TEST_F(RepairTest, WithoutTheRebuildEngineTheReadOnlyMessageEndsTheProgramAndNothingIsOverwritten) {
    damagedDatabase(first());
    // A working copy left by an earlier repair holds the companion file, not a database.
    QFile stale(inFolder("VXDBMSLOCALDAÑADA.MDB"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("companion file of an earlier repair");
    stale.close();

    // With this option function answering false, the results below show the repair going straight
    // to the read-only message.
    EXPECT_TRUE(click({15, [] { return false; }}));

    EXPECT_EQ(shownTexts(), QStringList{readOnlyMessage()});
    EXPECT_EQ(fakes_.dialogs->lastBox().style, 64);
    EXPECT_EQ(fileBytes(dbPath()), damaged_);
    // An existing working copy under the damaged-copy name is left byte for byte.
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLOCALDAÑADA.MDB")), QByteArray("companion file of an earlier repair"));
    EXPECT_TRUE(fakes_.shell->calls.isEmpty());
    // The error log must name both the procedure and the form.
    EXPECT_TRUE(errorLog().contains("mnuReparar_Click"));
    EXPECT_TRUE(errorLog().contains("FrmLogIn"));
}

TEST_F(RepairTest, ARebuildThatFailsPutsTheDamagedDatabaseBack) {
    // No part of the code knows this password, so the rebuild fails and the damaged file must be
    // put back.
    damagedDatabase(QStringLiteral("una-clave-desconocida"));

    EXPECT_TRUE(click());

    EXPECT_EQ(shownTexts(), QStringList{readOnlyMessage()});
    EXPECT_EQ(fileBytes(dbPath()), damaged_);
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.vxx", "VXDBMSLocal.mdb"}));
    EXPECT_TRUE(errorLog().contains("mnuReparar_Click"));
    EXPECT_EQ(restarts(), 0);
}

// The folder is shared by the members of a group: whoever repairs, the rebuilt file
// (and the damaged one put back after a failed rebuild) keeps the database's group and
// mode, so that the next member can still write it.
class SharedRepairTest : public RepairTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SharedRepairTest, TheDatabaseKeepsItsGroupAndModeWhoeverRepairsIt) {
    const bool rebuilt = GetParam();
    // The group of the nobody account gives the database a group set by the test, which the repair
    // must keep.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QByteArray db = QFile::encodeName(dbPath());
    damagedDatabase(rebuilt ? first() : QStringLiteral("una-clave-desconocida"));
    // An owner of uid_t(-1) leaves the owner unchanged, so chown sets only the group.
    ASSERT_EQ(::chown(db.constData(), uid_t(-1), nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(db.constData(), 0664), 0);

    EXPECT_TRUE(click());

    struct stat st;
    ASSERT_EQ(::stat(db.constData(), &st), 0);
    EXPECT_EQ(st.st_gid, nobody->pw_gid);
    // Masking with 07777 drops the file-type bits and compares only permission and special bits.
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    // The bytes equal the damaged ones exactly when the case is the failed rebuild that puts the
    // damaged file back.
    EXPECT_EQ(fileBytes(dbPath()) == damaged_, !rebuilt);
}

// Runs the shared-folder test once with false (put back) and once with true (rebuilt).
INSTANTIATE_TEST_SUITE_P(RebuiltOrPutBack, SharedRepairTest, ::testing::Bool());

// The folder is the group's to write: whatever another member leaves in the database's
// place, the copy aside and the put back never read through it.
TEST_F(RepairTest, APlantedDatabaseIsNeverReadThroughIntoTheFolder) {
    // The checks live in forEachPlantedDatabase. The result of click is ignored because each
    // planted kind may end the program or not.
    forEachPlantedDatabase([&] { click(); });
}

// Links another member left under the names of the repair's side files are replaced,
// never written through, and the repair goes on.
TEST_F(RepairTest, LinksUnderTheSideFilesNamesAreReplacedNeverWrittenThrough) {
    damagedDatabase(first());
    const Elsewhere other;
    // The first planted kind is used as a link to a file belonging to the other member.
    const PlantedKind& linkToAFile = kPlantedKinds[0];
    // Plants a link under each side-file name, including lock files and the rebuild's temporary
    // name.
    for (const char* name : {"VXDBMSLOCALDAÑADA.MDB", "VXDBMSLOCALDAÑADA.VXX", "VXDBMSLOCALDAÑADA.LDB",
                             "VXDBMSLOCAL.LDB", "VXDBMSLocal.vxx.reconstruida"})
        other.plant(linkToAFile, inFolder(QString::fromUtf8(name)));

    EXPECT_TRUE(click());

    EXPECT_EQ(shownTexts(), QStringList{kExito});
    // The other member's files must be unchanged, so the repair replaced each link instead of
    // writing through it.
    other.expectUntouched();
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLOCALDAÑADA.VXX")), damaged_);
}

// The cancel button always ends the program.
TEST_F(RepairTest, CancelarEndsTheProgram) { EXPECT_THROW(Command2_Click(), ProgramEnd); }

}  // namespace
