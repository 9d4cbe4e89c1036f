// The upgrade of an old Local platform database: real files of an older version,
// the embedded template, the folder-security utility played by a script.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "MaintenanceDatabases.h"
#include "MaintenanceFixture.h"
#include "MaintenanceStandIn.h"
#include "core/PlatformContext.h"
#include "core/Version.h"
#include "database/CreaRecursoPrin.h"
#include "db/Connection.h"
#include "db/Engine.h"
#include "maintenance/FolderSecurity.h"
#include "maintenance/Upgrade.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/ProgramEnd.h"
#include "platform/Shell.h"

using namespace vx;
using namespace vx::test;

namespace {

// The refusal text for a database on a network drive. The upgrade refusal tests compare it word
// for word.
const QString kRechazoRed = QStringLiteral(
    "Veltrano ha detectado una nueva versión del sistema y requiere actualizar la Base de datos del Servidor Local."
    "\r\n\r\nPara realizar este proceso es necesario que ingreses a Veltrano en el equipo en el que se encuentra la "
    "Base de datos usando una cuenta de Windows con privilegios de Administrador.\r\n\r\n\r\nSi requieres ayuda "
    "contacta al Centro de Atención Veltrano. (soporte@veltrano.example)");
// The refusal text shown after the warning that the current user lacks administrator rights.
const QString kRechazoAdministrador = QStringLiteral(
    "Veltrano ha detectado una nueva versión del sistema y requiere actualizar la Base de datos del Servidor Local."
    "\r\n\r\nPara realizar este proceso es necesario que ingreses en este equipo con una cuenta de Windows con "
    "privilegios de Administrador.\r\n\r\n\r\nSi requieres ayuda contacta al Centro de Atención Veltrano. "
    "(soporte@veltrano.example)");

using vx::test::sorted;

class UpgradeTest : public MaintenanceTest {
protected:
    void SetUp() override {
        MaintenanceTest::SetUp();
        // Administrator rights are on by default, so the upgrade gets past the rights check. The
        // refusal test turns them off.
        fakes_.identity->administrator = true;
    }

    // The folder's database as an older version made it, with rows added by fill.
    void olderDatabase(const vxadmin::OlderDatabaseSpec& plan = {},
                       const std::function<void(db::Connection&)>& fill = {},
                       const vxadmin::SampleData& sample = {50, 5, 5, 300}) {
        // The default sample gives 50 pupils, 5 teachers and 300 results, as the first upgrade
        // test expects.
        vxadmin::createOlderPlatformDatabase(dbPath(), first(), plan);
        vxadmin::addSampleData(dbPath(), first(), sample);
        // The temporary connection is destroyed at the end of this statement, before the file's
        // bytes are read below.
        if (fill) fill(*openJet(dbPath(), first()));
        // The original bytes, so tests can prove the old database was never changed.
        old_ = fileBytes(dbPath());
    }

    // ProgramEnd means the upgrade finished or refused and ended the program. A normal return
    // means back to the login.
    bool upgrade(const UpgradeOptions& options = {}) {
        try {
            ProcesoDeActualizacionDeBaseDeDatos(options);
        } catch (const ProgramEnd&) {
            return true;
        }
        return false;
    }

    std::unique_ptr<db::Connection> upgraded() { return openJet(dbPath(), first()); }

    // Built from the version constants and the folder path, so it follows any version change.
    QString successMessage() const {
        return "En este equipo se encuentra instalada la nueva versión\r\n\r\nVeltrano " +
               QString::number(kVersionMayor) + " Compilación " + QString::number(kRevision) +
               "\r\n\r\nPor lo que la base de datos del sistema ubicada en " + folder() +
               " ha sido actualizada.\r\n\r\n\r\nHaz clic en Aceptar para ingresar normalmente.";
    }

    // Counts occurrences of the procedure name anywhere in the log text, not whole records.
    int logRecords(const QString& procedure) const { return int(errorLog().count(procedure)); }

    QByteArray old_;
};

TEST_F(UpgradeTest, AfterASuccessfulUpgradeOnlyTheUpgradedDatabaseRemainsAndTheLauncherRestarts) {
    olderDatabase();

    EXPECT_TRUE(upgrade());

    // Only the upgraded database and the companion remain. The backup and the new file are gone.
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.mdb", "VXDBMSLocal.vxx"}));
    // Unlike the repair, a finished upgrade removes the marker.
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_EQ(shownTexts(), QStringList{successMessage()});
    EXPECT_EQ(fakes_.dialogs->lastBox().style, 64);
    EXPECT_EQ(utilityStarts("QuitarSeguridad"), 1);
    EXPECT_EQ(utilityStarts("Compartir"), 1);
    EXPECT_EQ(restarts(), 1);

    auto db = upgraded();
    EXPECT_EQ(db->execute("SELECT Plataforma FROM TBL_PARAMETROS").field(0).toInt(), 2049);
    EXPECT_EQ(count(*db, "TBL_ALUMNOS"), 50);
    EXPECT_EQ(count(*db, "TBL_PROFESORES"), 5);
    EXPECT_EQ(count(*db, "TBL_RESULTADOS"), 300);
    EXPECT_EQ(count(*db, "TBL_ESTADOS"), 408);  // reference rows of the new version

    // The strip only moves forward and ends where the last step puts it.
    EXPECT_TRUE(std::is_sorted(view_.progress.begin(), view_.progress.end()));
    // The first eight progress values are fixed. The sequence must never go down and must end at
    // 95.
    EXPECT_EQ(view_.progress.mid(0, 8), (QList<int>{28, 30, 32, 34, 35, 40, 42, 43}));
    EXPECT_EQ(view_.progress.last(), 95);
    EXPECT_FALSE(view_.progressVisible);
    // The older file carries no descriptions: one record per table says so.
    EXPECT_EQ(logRecords("ExistePropiedadDescription"), 41);
}

TEST_F(UpgradeTest, TheCopyOrderComesFromTheDescriptionsElseFromTheBuiltInList) {
    struct Case {
        bool withDescriptions;
        qint64 diplomados;  // TBL_Diplomados is not in the built-in list
    };
    // Runs once without descriptions and once with them. The database, shell calls, utility
    // counter and progress are reset so each case starts as a fresh run.
    for (const Case& k : {Case{false, 0}, Case{true, 2}}) {
        SCOPED_TRACE(k.withDescriptions ? "with descriptions" : "without descriptions");
        QFile::remove(dbPath());
        fakes_.shell->calls.clear();
        handledCalls_ = 0;
        view_.progress.clear();
        vxadmin::OlderDatabaseSpec plan;
        plan.withDescriptions = k.withDescriptions;
        // TBL_CENTROS is left out of the old database. The upgrade must log the missing table and
        // leave the new one empty.
        plan.missingTables = {"TBL_CENTROS"};
        olderDatabase(plan, [](db::Connection& c) {
            // TBL_Diplomados is copied only when the descriptions list it, so it ends with 2 rows
            // with descriptions and 0 without.
            c.execute("INSERT INTO TBL_Diplomados (ID, Nombre) VALUES ('D00001', 'Ofimática'), ('D00002', 'Diseño')");
        });

        EXPECT_TRUE(upgrade());

        auto db = upgraded();
        EXPECT_EQ(count(*db, "TBL_Diplomados"), k.diplomados);
        EXPECT_EQ(count(*db, "TBL_GRUPOS"), 5);
        EXPECT_EQ(count(*db, "TBL_CENTROS"), 0);
        // A table the old version lacks is passed over.
        EXPECT_TRUE(errorLog().contains("ExisteTablaEnLaBaseAnterior"));
        // Twenty-nine descriptions do not push the strip past 60 before the parameters.
        const qsizetype at60 = view_.progress.indexOf(60);
        ASSERT_GE(at60, 0);
        EXPECT_TRUE(std::is_sorted(view_.progress.begin(), view_.progress.end()));
    }
}

TEST_F(UpgradeTest, OldRowsReplaceTheTemplateRowsButAnEmptyOldTableKeepsThem) {
    for (const bool oldHasRows : {true, false}) {
        SCOPED_TRACE(oldHasRows ? "old rows" : "empty old table");
        QFile::remove(dbPath());
        handledCalls_ = 0;
        olderDatabase({}, [&](db::Connection& c) {
            // The template's rows are cleared. With oldHasRows, two old rows are added that must
            // replace the template's rows.
            c.execute("DELETE FROM TBL_INSTITUCION");
            if (oldHasRows)
                c.execute("INSERT INTO TBL_INSTITUCION (ins_ide, ins_nom, ins_res) VALUES ('I00002', 'Colegio Alameda', "
                          "'R00001'), ('I00003', 'Instituto Norte', 'R00001')");
        });

        EXPECT_TRUE(upgrade());

        auto db = upgraded();
        db::Recordset rs = db->execute("SELECT ins_nom FROM TBL_INSTITUCION ORDER BY ins_ide");
        QStringList names;
        for (; !rs.eof(); rs.moveNext()) names << rs["ins_nom"].text();
        // An empty old table leaves the template's single row in place.
        EXPECT_EQ(names, oldHasRows ? QStringList({"Colegio Alameda", "Instituto Norte"})
                                    : QStringList{"Escriba el nombre de la Institución"});
    }
}

TEST_F(UpgradeTest, ColumnsTheNewVersionDroppedAreLeftOutAndNewColumnsGetTheirDefaults) {
    vxadmin::OlderDatabaseSpec plan;
    // CampoRetirado exists only in the old table. The two missing columns exist only in the new
    // layout.
    plan.extraColumns = {{"TBL_ALUMNOS", "CampoRetirado"}};
    plan.missingColumns = {{"TBL_ALUMNOS", "MostrarOpcionEjercicios"}, {"TBL_ALUMNOS", "Logros"}};
    olderDatabase(plan, [](db::Connection& c) {
        c.execute("UPDATE TBL_ALUMNOS SET CampoRetirado = 'dato viejo', usu_nom = 'Ana María' WHERE usu_ide = 'E00001'");
    });

    EXPECT_TRUE(upgrade());

    auto db = upgraded();
    db::Recordset rs = db->execute("SELECT * FROM TBL_ALUMNOS WHERE usu_ide = 'E00001'");
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs["usu_nom"].text(), QStringLiteral("Ana María"));
    // The new columns take their defaults: false for MostrarOpcionEjercicios and null for Logros.
    EXPECT_FALSE(rs["MostrarOpcionEjercicios"].toBool());
    EXPECT_TRUE(rs["Logros"].isNull());
    QStringList columns;
    for (int i = 0; i < rs.fieldCount(); ++i) columns << rs.fieldName(i);
    // The dropped column must not appear under any letter case.
    EXPECT_FALSE(columns.contains("CampoRetirado", Qt::CaseInsensitive));
}

TEST_F(UpgradeTest, ParametersAreCarriedOverExceptNullsAndColumnsOutsideTheList) {
    const QDateTime fecha(QDate(2023, 5, 4), QTime(8, 15));
    olderDatabase({}, [&](db::Connection& c) {
        // -1 is the stored value for true. Testo2 is NULL, so the template's value should be kept
        // for it.
        c.execute("UPDATE TBL_PARAMETROS SET Testo1 = '03QZ', Testo2 = NULL, Entero1 = 7, Boolean1 = -1, Fecha1 = ?, "
                  "CalMin = 500, IdSinc = '1', PermitirAlumnoCambiarContrasena = -1",
                  {fecha});
    });

    EXPECT_TRUE(upgrade());

    db::Recordset p = upgraded()->execute("SELECT * FROM TBL_PARAMETROS");
    ASSERT_FALSE(p.eof());
    EXPECT_EQ(p["Testo1"].text(), QStringLiteral("03QZ"));
    // A NULL old value is not carried over. The template's empty, non-null text remains.
    EXPECT_FALSE(p["Testo2"].isNull());  // the template's value stays
    EXPECT_EQ(p["Testo2"].text(), QString());
    EXPECT_EQ(p["Entero1"].toInt(), 7);
    EXPECT_TRUE(p["Boolean1"].toBool());
    EXPECT_EQ(p["Fecha1"].toDateTime(), fecha);
    EXPECT_TRUE(p["PermitirAlumnoCambiarContrasena"].toBool());
    // CalMin and IdSinc are outside the carried list, so the template's values 800 and 0 win.
    EXPECT_EQ(p["CalMin"].toInt(), 800);      // not carried over
    EXPECT_EQ(p["IdSinc"].text(), QStringLiteral("0"));
    EXPECT_EQ(p["Plataforma"].toInt(), 2049);
}

TEST_F(UpgradeTest, ActiveLevelsAreCarriedOverAndANullOneBecomesZero) {
    olderDatabase({}, [](db::Connection& c) {
        c.execute("UPDATE TBL_NIVELES SET Activo = NULL WHERE IdDeNivel = 'A'");
        c.execute("UPDATE TBL_NIVELES SET Activo = -1 WHERE IdDeNivel = 'B'");
    });

    EXPECT_TRUE(upgrade());

    // Adding 0 makes the value numeric, so the texts read 0 or -1.
    db::Recordset rs = upgraded()->execute("SELECT IdDeNivel, Activo + 0 AS n FROM TBL_NIVELES ORDER BY IdDeNivel");
    QStringList levels;
    for (; !rs.eof(); rs.moveNext()) levels << rs["IdDeNivel"].text() + '=' + rs["n"].text();
    // A's NULL becomes 0 and B's -1 is carried over. P and R keep 0.
    EXPECT_EQ(levels, QStringList({"A=0", "B=-1", "P=0", "R=0"}));
}

// The folder is the group's to write: the backup never reads through what another
// member leaves in the database's place.
TEST_F(UpgradeTest, APlantedDatabaseIsNeverReadThroughIntoTheBackup) {
    forEachPlantedDatabase([&] {
        upgrade();
        // No planted kind may yield a backup file.
        EXPECT_FALSE(QFile::exists(inFolder("VXDBMSLocalBKP.vxx")));
    });
}

// A link another member left in the backup's place is replaced, never written through.
TEST_F(UpgradeTest, ALinkInTheBackupsPlaceIsReplacedNeverWrittenThrough) {
    olderDatabase();
    const Elsewhere other;
    // A link to another member's file is placed where the backup would be written.
    other.plant(kPlantedKinds[0], inFolder("VXDBMSLocalBKP.vxx"));

    EXPECT_TRUE(upgrade());

    EXPECT_EQ(shownTexts(), QStringList{successMessage()});
    other.expectUntouched();
}

TEST_F(UpgradeTest, ADatabaseOnANetworkDriveIsRefusedWithoutTouchingAFile) {
    olderDatabase();
    // The fake drive list describes the program folder's drive as the one the refusal needs.
    fakes_.drives->list = {DriveInfo{app(), "servidor", false, true}};
    // An open local connection, so the test can check that the refusal closes and releases it.
    ctx().cnLocalBD = openJet(dbPath(), first());
    const QStringList before = folderFiles();

    EXPECT_TRUE(upgrade());

    EXPECT_EQ(shownTexts(), QStringList{kRechazoRed});
    EXPECT_EQ(fakes_.dialogs->lastBox().style, 64);
    EXPECT_EQ(folderFiles(), before);
    EXPECT_EQ(fileBytes(dbPath()), old_);
    EXPECT_TRUE(fakes_.shell->calls.isEmpty());
    EXPECT_EQ(ctx().cnLocalBD, nullptr);  // closed and released
    EXPECT_FALSE(view_.progressVisible);
}

TEST_F(UpgradeTest, AUserWithoutAdministratorRightsIsRefused) {
    olderDatabase();
    fakes_.identity->administrator = false;
    fakes_.identity->user = "maestra";

    EXPECT_TRUE(upgrade());

    // Two boxes in order: the warning naming the user twice, then the refusal.
    EXPECT_EQ(shownTexts(), (QStringList{"ATENCIÓN:\r\n\r\nmaestra\r\n\r\nEl Usuario actual en esta PC (maestra) no "
                                         "tiene Perfil de Administrador.",
                                         kRechazoAdministrador}));
    EXPECT_EQ(fileBytes(dbPath()), old_);
    EXPECT_TRUE(fakes_.shell->calls.isEmpty());
}

TEST_F(UpgradeTest, GivingUpTheWaitForTheUtilityEndsTheProgramBeforeAnyFileChanges) {
    olderDatabase();
    scriptUtility({false, false, false});
    // The first yes restarts the silent utility. The second wait is given up with no.
    fakes_.dialogs->pushAnswers({vbYes, vbNo});

    EXPECT_TRUE(upgrade());

    // Two lift starts: the original and the one after yes.
    EXPECT_EQ(utilityStarts("QuitarSeguridad"), 2);
    EXPECT_EQ(shownTexts().size(), 2);
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.mdb", "VXDBMSLocal.vxx"}));
    EXPECT_EQ(fileBytes(dbPath()), old_);
}

TEST_F(UpgradeTest, ALeftoverNewDatabaseIsUsedAsItIs) {
    olderDatabase();
    // A new-database file left by an earlier run, with one extra profile row that marks it.
    ASSERT_TRUE(CreaRecursoPrin(RecursoPlantillaBD, inFolder("VXDBMSLocalNueva.vxx")));
    openJet(inFolder("VXDBMSLocalNueva.vxx"), first())
        ->execute("INSERT INTO TBL_PERFIL (per_ide, per_des) VALUES ('99', 'Perfil de una corrida anterior')");

    EXPECT_TRUE(upgrade());

    // The marker row survives, so the upgrade used the leftover file instead of making a new one
    // from the template.
    EXPECT_EQ(upgraded()->execute("SELECT per_des FROM TBL_PERFIL WHERE per_ide = '99'").field(0).text(),
              QStringLiteral("Perfil de una corrida anterior"));
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.mdb", "VXDBMSLocal.vxx"}));
}

TEST_F(UpgradeTest, AFailureDuringTheCopyLeavesTheOldDatabaseAndItsBackupInPlace) {
    olderDatabase();
    UpgradeOptions options;
    // Throws just before TBL_GRUPOS would be committed, in the middle of the copy.
    options.copyHooks.beforeTableCommit = [](const QString& tabla) {
        if (tabla == "TBL_GRUPOS") throw Error(err::DeviceIOError, "Error de E/S en el dispositivo", ErrorClass::InvalidPath);
    };

    // A copy failure returns to the login without ending the program.
    EXPECT_FALSE(upgrade(options));  // back to the login

    // The box shows the error text followed by the failing procedure's name.
    EXPECT_EQ(shownTexts(), QStringList{"Error de E/S en el dispositivo\r\n\r\nCopiaDatosALaNuevaBaseDeDatos"});
    EXPECT_EQ(fakes_.dialogs->lastBox().style, 0);
    // Both the old database and its backup remain byte for byte.
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.mdb", "VXDBMSLocal.vxx", "VXDBMSLocalBKP.vxx"}));
    EXPECT_EQ(fileBytes(dbPath()), old_);
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLocalBKP.vxx")), old_);
    EXPECT_EQ(logRecords("CopiaDatosALaNuevaBaseDeDatos"), 1);
    // The folder is shared again even though the copy failed.
    EXPECT_EQ(utilityStarts("Compartir"), 1);  // the folder is shared again
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_EQ(restarts(), 0);
    EXPECT_FALSE(view_.progressVisible);
}

TEST_F(UpgradeTest, RowsTheNewLayoutRefusesAreLoggedAndTheBackupIsKept) {
    // The older version had no group ID, which the new version requires.
    vxadmin::OlderDatabaseSpec plan;
    // The old TBL_GRUPOS lacks gru_ide, which the new layout requires.
    plan.missingColumns = {{"TBL_GRUPOS", "gru_ide"}};
    olderDatabase(
        plan,
        [](db::Connection& c) {
            c.execute("INSERT INTO TBL_GRUPOS (gru_ins_ide, gru_nom) VALUES ('I00002', 'Grupo A'), ('I00003', 'Grupo B')");
        },
        {50, 5, 0, 300});

    EXPECT_TRUE(upgrade());

    EXPECT_EQ(shownTexts(), QStringList{successMessage()});
    EXPECT_EQ(count(*upgraded(), "TBL_GRUPOS"), 0);
    EXPECT_EQ(count(*upgraded(), "TBL_ALUMNOS"), 50);
    // The log records how many rows were refused out of how many.
    EXPECT_TRUE(errorLog().contains("TBL_GRUPOS: 2 de 2 filas no se pudieron copiar")) << errorLog().toStdString();
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLocalBKP.vxx")), old_);
}

}  // namespace

namespace {

using UpgradeDeathTest = UpgradeTest;

// The process dies with a table's copy half done; the old file was only ever read.
TEST_F(UpgradeDeathTest, KillingTheProcessInTheMiddleOfTheCopyLeavesTheOriginalDatabaseWhole) {
    // The fast style forks the child without running the test binary again.
    GTEST_FLAG_SET(death_test_style, "fast");
    // A larger sample, so the kill falls in the middle of a long copy.
    olderDatabase({}, {}, {2000, 50, 40, 20000});
    QStringList tables;
    QList<qint64> rows;
    {
        auto before = openJet(dbPath(), first());
        tables = before->engine()->tables();
        for (const QString& t : tables) rows << count(*before, t);
    }

    EXPECT_EXIT(
        {
            UpgradeOptions options;
            options.copyHooks.beforeTableCommit = [](const QString& tabla) {
                // SIGKILL cannot be caught, so the child dies before TBL_RESULTADOS is committed.
                if (tabla == "TBL_RESULTADOS") ::raise(SIGKILL);
            };
            upgrade(options);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    // The old file was only read, so its bytes and every table's count are unchanged.
    EXPECT_EQ(fileBytes(dbPath()), old_);
    {
        auto after = openJet(dbPath(), first());
        for (qsizetype i = 0; i < tables.size(); ++i) EXPECT_EQ(count(*after, tables[i]), rows[i]) << tables[i].toStdString();
    }
    EXPECT_EQ(fileBytes(inFolder("VXDBMSLocalBKP.vxx")), old_);
    // The half-filled new file stays for the next run.
    EXPECT_TRUE(QFile::exists(inFolder("VXDBMSLocalNueva.vxx")));

    // The next upgrade takes the half-filled file as it is and completes.
    EXPECT_TRUE(upgrade());
    auto upgradedDb = upgraded();
    EXPECT_EQ(count(*upgradedDb, "TBL_RESULTADOS"), 20000);
    EXPECT_EQ(count(*upgradedDb, "TBL_ALUMNOS"), 2000);
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.mdb", "VXDBMSLocal.vxx"}));
}

// Any statement of the upgrade can fail (a share that drops, a full disk): whichever one
// fails, the old database is left as it was, or the upgrade has finished.
TEST_F(UpgradeTest, AFailingStatementAnywhereLeavesTheOldDatabaseOrAFinishedUpgrade) {
    olderDatabase({}, {}, {5, 2, 2, 10});
    const QByteArray inicial = old_;
    const Error fallo(err::DeviceIOError, "Error de E/S en el dispositivo", ErrorClass::InvalidPath);
    // Puts F back to just the companion and the original bytes before each run.
    auto restaura = [&] {
        for (const QString& f : folderFiles())
            if (f != "VXDBMSLocal.mdb") QFile::remove(inFolder(f));
        QFile out(dbPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(inicial), inicial.size());
    };

    // A statement number that is never reached fails nothing, but it lets the run count every
    // statement.
    db::fault::failStatement(std::numeric_limits<int>::max(), fallo);
    ASSERT_TRUE(upgrade());
    const int total = db::fault::statementsCounted();
    // A value of 0 turns fault injection off.
    db::fault::failStatement(0, fallo);
    ASSERT_GT(total, 20);

    int fallidas = 0;
    // About 30 runs spread over all statements. For example, a total of 90 gives a step of 3:
    // statements 1, 4, 7 and so on.
    for (int n = 1; n <= total; n += std::max(1, total / 30)) {
        SCOPED_TRACE("statement " + std::to_string(n) + " of " + std::to_string(total));
        restaura();
        db::fault::failStatement(n, fallo);
        const bool terminada = upgrade();
        // Faults are turned off before the checks, so opening and counting cannot fail.
        db::fault::failStatement(0, fallo);
        if (terminada) {
            auto db = upgraded();
            EXPECT_EQ(db->execute("SELECT Plataforma FROM TBL_PARAMETROS").field(0).toInt(), 2049);
            EXPECT_EQ(count(*db, "TBL_ALUMNOS"), 5);
            EXPECT_EQ(count(*db, "TBL_RESULTADOS"), 10);
        } else {
            ++fallidas;
            // A run that did not finish must leave the original bytes exactly.
            EXPECT_EQ(fileBytes(dbPath()), inicial);
        }
    }
    // At least one injected fault must have stopped the upgrade short.
    EXPECT_GT(fallidas, 0);
}

// The utility's contract with a real program: the stand-in started detached, the
// waits on the real clock.
TEST_F(UpgradeTest, TheUpgradeRunsWithTheRealUtilityStandIn) {
    olderDatabase();
    ASSERT_TRUE(vxadmin::writeFolderSecurityStandIn(app()));
    services().shell = std::make_shared<LinuxShell>();
    services().clock = std::make_shared<LinuxClock>();

    EXPECT_TRUE(upgrade());

    EXPECT_EQ(shownTexts(), QStringList{successMessage()});
    EXPECT_EQ(count(*upgraded(), "TBL_ALUMNOS"), 50);
    EXPECT_EQ(sorted(folderFiles()), sorted({"VXDBMSLocal.mdb", "VXDBMSLocal.vxx"}));
    EXPECT_EQ(fileBytes(app() + "/Utilerías/SecurityFolder.log"),
              (ParametrosDeLaUtileria("QuitarSeguridad", folder()) + '\n' + ParametrosDeLaUtileria("Compartir", folder()) +
               '\n')
                  .toUtf8());
}

}  // namespace
