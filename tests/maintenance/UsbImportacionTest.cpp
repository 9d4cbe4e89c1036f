// "Actualizar desde USB": import of the prepared database, its refusals and failures.
#include <signal.h>
#include <sys/resource.h>

#include <QDir>

#include "PlantedKinds.h"
#include "UsbFixture.h"
#include "platform/Files.h"
#include "platform/Settings.h"

namespace vx::test {
namespace {

// Attaches one drive labelled "DATOS" and opens the local connection before each test; root keeps
// that drive's mount point.
class UsbImportacion : public UsbFixture {
protected:
    UsbImportacion() {
        root = addDrive(QStringLiteral("DATOS"));
        EXPECT_TRUE(ConnLocalBD());
    }

    // The drive listed and chosen as the panel does it.
    void choose() { ASSERT_TRUE(usb.SincronizarDesdeUSB()); }

    // Closes the fixture's connections before reading, so the query opens the file now on disk.
    QString localValue(const QString& sql) {
        db.closeConnections();  // the fixture's connection may still see the replaced file
        return db.platformValue(sql).text();
    }

    QString root;
};

// A full import replaces the local database with the device's copy and resets its flags. It also
// moves advertising to the server folder, confirms, relaunches the login and ends the program.
TEST_F(UsbImportacion, APreparedDatabaseReplacesTheLocalOneWithItsFlagsReset) {
    prepareUpdate(root, {writeScratch(QStringLiteral("banner.png"), "png")});
    choose();
    const QString local = db.platformPath();

    // The import ends with ProgramEnd after the relaunch.
    EXPECT_THROW(usb.cmdCopiar_Click(), ProgramEnd);

    EXPECT_EQ(localValue(QStringLiteral("SELECT ins_nom FROM TBL_INSTITUCION")), QStringLiteral("Escuela Actualizada"));
    // Each of the four flags set by updatedSource comes back with its reset value.
    db::Recordset rs = db.platform(QStringLiteral("SELECT IdSinc, BaseRespaldo, Synchronized, FirstTime FROM TBL_PARAMETROS"));
    EXPECT_EQ(rs["IdSinc"].text(), QStringLiteral("0"));
    EXPECT_FALSE(rs["BaseRespaldo"].toBool());
    EXPECT_EQ(rs["Synchronized"].text(), QStringLiteral("1"));
    EXPECT_EQ(rs["FirstTime"].text(), QStringLiteral("0"));
    rs.close();
    // Nothing of the import is left beside the database but the advertising folder.
    EXPECT_EQ(entries(db.platformFolder()), (QStringList{QStringLiteral("Publicidad"), QStringLiteral("VXDBMSLocal.vxx")}));
    EXPECT_EQ(db.app().readFile(QStringLiteral("Servidor/Publicidad/banner.png")), QByteArray("png"));
    // The advertising folder is not left on the device.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Actualizador Portable ID ") + id() + "/Publicidad"));

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text,
              QStringLiteral("La Base de datos se actualizó correctamente.\r\n\r\nEl sistema se cerrará y será "
                             "necesario que vuelvas a firmarte."));
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
    // Exactly one relaunch, of ORVXLogIn in the application's folder, with no parameters.
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls[0].program, db.app().path() + QStringLiteral("/ORVXLogIn"));
    EXPECT_TRUE(fakes.shell->calls[0].parameters.isEmpty());
    // Progress goes from 20 to 90 with no files skipped, and the progress display is hidden at the
    // end.
    EXPECT_EQ(view.progress, (QList<int>{20, 90}));
    EXPECT_FALSE(view.progressShown);
    // The local connection is closed before the program ends.
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    EXPECT_TRUE(loggedProcedures().isEmpty());
    // The local path still exists, holding the imported content.
    EXPECT_TRUE(QFileInfo::exists(local));
}

TEST_F(UsbImportacion, ADatabaseThatIsNotAPortableUpdateEndsAndLeavesTheLocalOneAlone) {
    // IdSinc "0", "1" and empty are each refused; each pass overwrites the prepared "2".
    for (const char* idSinc : {"0", "1", ""}) {
        SCOPED_TRACE(idSinc);
        fakes.dialogs->clear();
        const QString path = prepareUpdate(root);
        {
            db::Connection cn;
            cn.setConnectionString(db::jetConnectionString(path, db.password()));
            cn.open();
            // The block ends cn before the import reads the file.
            cn.execute(QStringLiteral("UPDATE TBL_PARAMETROS SET IdSinc = ?"), {QString::fromLatin1(idSinc)});
        }
        choose();
        db.closeConnections();
        const QByteArray before = digest(db.platformPath());

        EXPECT_THROW(usb.cmdCopiar_Click(), ProgramEnd);

        // The local file's hash and its folder's contents are both unchanged.
        EXPECT_EQ(digest(db.platformPath()), before);
        EXPECT_EQ(entries(db.platformFolder()), QStringList{QStringLiteral("VXDBMSLocal.vxx")});
        ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
        // The message names the "Sincronizador Portable ID" folder on the chosen drive.
        EXPECT_EQ(fakes.dialogs->lastBox().text,
                  "La Base de datos ubicada en \r\n\r\n" + root + "/Sincronizador Portable ID " + id() +
                      "\r\n\r\nNo corresponde a un actualizador portable Veltrano.");
        // A refusal never relaunches the login.
        EXPECT_TRUE(fakes.shell->calls.isEmpty());
    }
}

TEST_F(UsbImportacion, TheWriteIsConfirmedWhetherOrNotTheDatabaseHasAParameterRow) {
    const QString kActualizada = QStringLiteral(
        "La Base de datos se actualizó correctamente.\r\n\r\nEl sistema se cerrará y será necesario que vuelvas a "
        "firmarte.");
    const QString kSinConfirmacion =
        "Veltrano encontró una situación en esta PC que no permite concluir la sincronización de la Base de datos "
        "del sistema desde el dispositivo USB.\r\n\r\nIntenta hacer clic secundario sobre el acceso directo de "
        "Veltrano ubicado en el Escritorio de Windows y selecciona el comando Ejecutar como Administrador.\r\n\r\n"
        "Si requieres apoyo, contacta al Centro de Atención Veltrano " +
        Settings::instance().value(setting::SupportContact, QString());
    // Each case sets whether the update keeps its parameter row and whether the journal path is
    // blocked, plus the message and relaunch count expected.
    const struct {
        const char* what;
        bool parameterRow;
        bool journalBlocked;  // the folder cannot take the database's journal
        QString message;
        bool restarts;
    } cases[] = {
        {"with a parameter row", true, false, kActualizada, true},
        {"in a folder that takes no writes", true, true, kSinConfirmacion, false},
        // Last: the device's copy is made from the local database, which then has no row.
        {"without a parameter row", false, false, kActualizada, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        fakes.dialogs->clear();
        fakes.shell->calls.clear();
        // A fresh update is built every pass from the local database as the previous pass left it.
        const QString path = prepareUpdate(root);
        if (!t.parameterRow) {
            db::Connection cn;
            cn.setConnectionString(db::jetConnectionString(path, db.password()));
            cn.open();
            cn.execute(QStringLiteral("DELETE FROM TBL_PARAMETROS"));
        }
        // A folder at the journal's path stops a journal file from being created next to the local
        // database.
        const QString journal = db.platformPath() + QStringLiteral("-journal");
        if (t.journalBlocked) {
            ASSERT_TRUE(QDir().mkdir(journal));
        }
        choose();

        EXPECT_THROW(usb.cmdCopiar_Click(), ProgramEnd);
        if (t.journalBlocked) {
            // Removed right after the call, so the reads below and the next pass can write again.
            QDir(journal).removeRecursively();
        }

        // Either way the imported database is in place.
        EXPECT_EQ(localValue(QStringLiteral("SELECT ins_nom FROM TBL_INSTITUCION")),
                  QStringLiteral("Escuela Actualizada"));
        ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
        EXPECT_EQ(fakes.dialogs->lastBox().text, t.message);
        // Only a confirmed write relaunches the login.
        EXPECT_EQ(fakes.shell->calls.size(), t.restarts ? 1 : 0);
        EXPECT_FALSE(ctx().cnLocalBD->isOpen());
        EXPECT_TRUE(loggedProcedures().isEmpty()) << logText().toStdString();
    }
}

TEST_F(UsbImportacion, AMissingFolderIsReported) {
    struct Case {
        const char* name;
        bool chooseDrive;
    };
    // With a drive chosen, the message ends with its root; with none chosen, it ends with an empty
    // string.
    for (const Case& c : {Case{"drive without the folder", true}, Case{"no drive chosen yet", false}}) {
        SCOPED_TRACE(c.name);
        fakes.dialogs->clear();
        // Clears the chosen drive, so the second case really has none.
        reiniciaEstadoUSB();
        if (c.chooseDrive) choose();
        usb.cmdCopiar_Click();
        ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
        EXPECT_EQ(fakes.dialogs->lastBox().text,
                  "No se encontró la carpeta de la actualización portable de parámetros en la unidad " +
                      (c.chooseDrive ? root : QString()));
        EXPECT_FALSE(view.progressShown);
    }
    // Neither case closed the local connection.
    EXPECT_TRUE(ctx().cnLocalBD->isOpen());  // nothing was touched
}

TEST_F(UsbImportacion, FilesThatDoNotMatchAreSkippedWhileTheProgressAdvances) {
    const QString folder = root + QStringLiteral("/Actualizador Portable ") + id();
    files::createFolder(folder);
    // A valid database from another drive is copied under four names the rule rejects: an
    // impossible date, a wrong extension, a wrong prefix and a plain text name.
    const QString valid = prepareUpdate(addDrive(QStringLiteral("OTRA")));
    for (const char* name : {"BDVX2024-02-30.VXX", "BDVX2024-03-15.MDB", "XDVX2024-03-15.VXX", "notas.txt"})
        ASSERT_TRUE(QFile::copy(valid, folder + QLatin1Char('/') + QLatin1String(name)));
    choose();
    const QByteArray before = digest(db.platformPath());

    // Each of the four files advances the progress by a quarter of the 70 points between 20 and
    // 90.
    usb.cmdCopiar_Click();

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text,
              "En la ubicación " + root + "/ no se encontró una Base de datos Veltrano válida para este proceso.");
    // 1/4, 2/4, 3/4, 4/4 of 70 after 20: 37.5 and 72.5 round to the even neighbour.
    EXPECT_EQ(view.progress, (QList<int>{20, 38, 55, 72, 90}));
    EXPECT_FALSE(view.progressShown);
    // After every file is skipped, the local database is unchanged.
    EXPECT_EQ(digest(db.platformPath()), before);
}

// Only a regular file of the stick's own folder is imported: a link to a prepared
// database elsewhere (or any other planted kind under the database's name) is not one.
TEST_F(UsbImportacion, APlantedDatabaseOnTheDeviceIsNotImported) {
    const QString elsewhere = prepareUpdate(addDrive(QStringLiteral("OTRA")));
    const QString folder = root + QStringLiteral("/Actualizador Portable ") + id();
    const QString name = folder + QStringLiteral("/BDVX2024-03-15.VXX");
    const QString kNoValida =
        "En la ubicación " + root + "/ no se encontró una Base de datos Veltrano válida para este proceso.";
    files::createFolder(folder);
    choose();
    db.closeConnections();
    const QByteArray before = digest(db.platformPath());
    // For each planted kind, the name is cleared and planted, and the click must refuse without
    // touching the target elsewhere.
    for (const PlantedKind& k : kPlantedKinds) {
        SCOPED_TRACE(k.name);
        Elsewhere other;
        // Both removals are needed because the previous kind may have left either a file or a
        // folder.
        QFile::remove(name);
        QDir(name).removeRecursively();
        other.plant(k, name);
        fakes.dialogs->clear();

        usb.cmdCopiar_Click();

        ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
        EXPECT_EQ(fakes.dialogs->lastBox().text, kNoValida);
        other.expectUntouched();
    }
    QDir(name).removeRecursively();  // the last kind was a folder
    // Last comes a symbolic link to a database that really is prepared, which is refused the same
    // way.
    ASSERT_TRUE(QFile::link(elsewhere, name));
    fakes.dialogs->clear();
    usb.cmdCopiar_Click();
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, kNoValida);
    EXPECT_EQ(digest(db.platformPath()), before);
    EXPECT_EQ(entries(db.platformFolder()), QStringList{QStringLiteral("VXDBMSLocal.vxx")});
}

// The size is judged on the copy read from the device, against a setting.
TEST_F(UsbImportacion, ADatabaseLargerThanTheLimitIsRefused) {
    const QString update = prepareUpdate(root);
    choose();
    db.closeConnections();
    const QByteArray before = digest(db.platformPath());
    // A limit of 0 MB makes any real database too large.
    Settings::instance().set(QString::fromLatin1(setting::UsbMaxDatabaseMb), QStringLiteral("0"));

    usb.cmdCopiar_Click();

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text,
              "La Base de datos " + QFileInfo(update).fileName() +
                  " del dispositivo USB es más grande de lo permitido (0 MB) y no se importó.");
    EXPECT_EQ(digest(db.platformPath()), before);
    EXPECT_EQ(entries(db.platformFolder()), QStringList{QStringLiteral("VXDBMSLocal.vxx")});
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
    EXPECT_FALSE(view.progressShown);
}

TEST_F(UsbImportacion, DatabaseNameRule) {
    struct Case {
        const char* name;
        bool matches;
    };
    // Year-month-day and day-month-year dates with dashes or dots pass in either case. Impossible
    // dates, another extension or prefix, letters in place of a date, and no date at all fail.
    const Case cases[] = {
        {"BDVX2024-03-15.VXX", true},  {"bdvx2024-03-15.vxx", true},  {"BDVX15-03-2024.VXX", true},
        {"BDVX15.03.2024.VXX", true},  {"BDVX2024-02-30.VXX", false}, {"BDVX2024-13-01.VXX", false},
        {"BDVX2024-03-15.MDB", false}, {"XDVX2024-03-15.VXX", false}, {"BDVXhola-mundo.VXX", false},
        {"BDVX.VXX", false},
    };
    for (const Case& c : cases) EXPECT_EQ(EsNombreDeBaseUSB(QString::fromLatin1(c.name)), c.matches) << c.name;
}

// Writes beyond limit bytes fail (EFBIG) while it lives: a copy that stops half-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of terminating the
        // process.
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit l = previous_;
        // Only the soft limit is lowered; the hard limit is kept from the saved value.
        l.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    // Restores the saved limit first, then the saved handler.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

TEST_F(UsbImportacion, AnInterruptedImportLeavesTheOldDatabaseIntact) {
    const QString update = prepareUpdate(root, {writeScratch(QStringLiteral("banner.png"), "png")});
    choose();
    db.closeConnections();
    const QByteArray before = digest(db.platformPath());
    {
        // Half the update's size, so copying it stops midway through.
        FileSizeLimit limit(rlim_t(QFileInfo(update).size() / 2));
        usb.cmdCopiar_Click();  // logs and returns to the panel
    }
    // After the interrupted copy, the local file, its folder, the dialogs and the shell are all as
    // they were.
    EXPECT_EQ(digest(db.platformPath()), before);
    EXPECT_EQ(entries(db.platformFolder()), QStringList{QStringLiteral("VXDBMSLocal.vxx")});
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_TRUE(fakes.shell->calls.isEmpty());
    EXPECT_FALSE(view.progressShown);
    EXPECT_FALSE(ctx().cnLocalBD->isOpen());
    // Exactly one error record, from CmdCopiar_Click.
    EXPECT_EQ(loggedProcedures(), QStringList{QStringLiteral("CmdCopiar_Click")});
    EXPECT_TRUE(logText().contains(QStringLiteral("Número de línea: 230"))) << logText().toStdString();
    // The device keeps everything for another try.
    EXPECT_TRUE(QFileInfo::exists(update));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/Actualizador Portable ID ") + id() + "/Publicidad/banner.png"));
    // And the next login reopens the old database.
    EXPECT_TRUE(ConnLocalBD());
}

TEST_F(UsbImportacion, ALocalDatabaseThatCannotBeReplacedStaysAsItWas) {
    prepareUpdate(root);
    choose();
    db.closeConnections();
    // A read-only local file cannot be replaced by the import.
    files::setReadOnly(db.platformPath(), true);
    const QByteArray before = digest(db.platformPath());

    usb.cmdCopiar_Click();

    // The local database is unchanged and no dialog is shown; the failure goes only to the log.
    EXPECT_EQ(digest(db.platformPath()), before);
    EXPECT_EQ(entries(db.platformFolder()), QStringList{QStringLiteral("VXDBMSLocal.vxx")});
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());
    EXPECT_EQ(loggedProcedures(), QStringList{QStringLiteral("CmdCopiar_Click")});
    EXPECT_TRUE(logText().contains(QStringLiteral("Número de línea: 250"))) << logText().toStdString();
    // Write permission is restored after the checks.
    files::setReadOnly(db.platformPath(), false);
}

}  // namespace
}  // namespace vx::test
