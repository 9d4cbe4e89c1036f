// The two database-location windows and their rules.
#include <QApplication>
#include <QFile>
#include <QStandardPaths>

#include "LoginWindowFixture.h"
#include "Waits.h"
#include "core/PlatformContext.h"
#include "database/ConnectionRegistry.h"
#include "database/schema/DatabaseFile.h"
#include "gui/FrmAbout.h"
#include "gui/FrmSeleccionarRuta.h"
#include "platform/ProgramEnd.h"
#include "platform/Settings.h"
#include "startup/SeleccionDeRuta.h"

namespace vx::test {
namespace {

// Tail shared by both "no database at this location" messages, turning them into the question of
// whether to pick another place.
const QString kOtraUbicacion = QStringLiteral("\r\n\r\nIntenta seleccionar otra ubicación ¿Quieres hacerlo en este momento? ");

// The check is case-exact: "RECYCLER" is refused but "recycler" passes. Any brace refuses the
// path, and the empty path is accepted.
TEST(DatabaseLocation, RefusesRecycleBinsSystemFoldersAndBraces) {
    const std::pair<const char*, bool> casos[] = {
        {"/srv/veltrano", true},
        {"/srv/RECYCLER/bd", false},
        {"/srv/recycler/bd", true},  // the test itself is exact
        {"/media/SYSTEM VOLUME INFORMATION", false},
        {"/srv/{guid}", false},
        {"/srv/a}", false},
        {"", true},
    };
    for (const auto& [ruta, valida] : casos) EXPECT_EQ(UbicacionValida(ruta), valida) << ruta;
}

// Workstation 1 with no stored folder, so the start-up stops at the folder window. ventana is
// built from frm(), the form the start-up showed.
class FolderWindow : public LoginWindowFixture {
protected:
    void SetUp() override {
        LoginWindowFixture::SetUp();
        creaEstacion(1, QString());
        arranca();  // no folder stored: the start-up is waiting for one
        ventana.emplace(frm());
    }
    // The window goes first, before the base fixture tears down the form it was built from.
    void TearDown() override {
        ventana.reset();
        LoginWindowFixture::TearDown();
    }
    QLineEdit* caja() { return ventana->cajaDeUbicacion(); }
    std::optional<gui::FrmSeleccionarRuta> ventana;
};

// The texts come from the window's own resources. A timer moves it down after it is shown: the
// wait lasts until y changes, and the first tick moves it exactly 53 pixels.
TEST_F(FolderWindow, LoadsItsTextsAndMovesDownOnItsFirstTick) {
    EXPECT_EQ(ventana->findChild<QLabel*>("Label2")->text(), "Para iniciar, conecta el sistema a \nuna Base de datos Veltrano");
    EXPECT_TRUE(ventana->findChild<QLabel*>("lblSeleccionCarpeta")->text().startsWith(
        "Veltrano debe conectarse a una Base de datos ubicada en esta PC o en tu red local.\n\n"));
    EXPECT_EQ(ventana->windowTitle(), ctx().sTituloFormulario);
    EXPECT_EQ(ventana->size(), QSize(439, 337));
    ventana->show();
    const int y = ventana->y();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ventana->y() != y; }, vx::test::kEventWaitMs));
    EXPECT_EQ(ventana->y(), y + 53);
}

// An empty answer from the folder browser counts as Cancel. The box stays empty and no message
// appears, and closing with an empty box then ends the program.
TEST_F(FolderWindow, CancelledBrowserLeavesTheWindowOpenAndClosingItEnds) {
    fakes.dialogs->pushFolders({""});
    ventana->cmdExaminar_Click();
    ASSERT_EQ(fakes.dialogs->folderRequests.size(), 1);
    EXPECT_EQ(fakes.dialogs->folderRequests[0].caption,
              "Selecciona la carpeta compartida que contiene la Base de Datos Veltrano.");
    EXPECT_EQ(fakes.dialogs->folderRequests[0].startFolder,
              QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    EXPECT_TRUE(caja()->text().isEmpty());
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty());

    EXPECT_THROW(ventana->close(), ProgramEnd);
}

// With a folder typed, closing is not taken as giving up.
TEST_F(FolderWindow, ClosingWithAFolderTypedDoesNotEnd) {
    caja()->setText("/srv/bd");
    EXPECT_NO_THROW(ventana->close());
}

// Cancel and Escape end the program whatever the box holds.
TEST_F(FolderWindow, CancelAndEscapeEndTheProgram) {
    caja()->setText("/srv/bd");
    EXPECT_THROW(ventana->cmdCancelar_Click(), ProgramEnd);
    EXPECT_THROW(pulsa(caja(), Qt::Key_Escape), ProgramEnd);
}

// A typed invalid location is refused when Examinar is clicked: one message box, and the box is
// cleared.
TEST_F(FolderWindow, InvalidLocationsAreRefusedTypedOrBrowsed) {
    caja()->setText("/srv/RECYCLER/bd");
    ventana->cmdExaminar_Click();
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, "La ubicación seleccionada no es válida.");
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
    EXPECT_TRUE(caja()->text().isEmpty());

    // A browsed folder is tested in upper case.
    fakes.dialogs->pushFolders({"/media/usb/recycler"});
    ventana->cmdExaminar_Click();
    EXPECT_EQ(fakes.dialogs->boxes.size(), 2);
    EXPECT_TRUE(caja()->text().isEmpty());
}

// Typed in lower case, "recycler" passes the case-exact check, but the folder holds no database.
// The answer Yes opens the browser, which answers "" (cancel), so the box ends empty and no path
// is set.
TEST_F(FolderWindow, FolderWithoutDatabaseAsksToTryAgain) {
    const QString vacia = componentes.path() + "/recycler";  // typed in lower case: accepted
    QDir().mkpath(vacia);
    caja()->setText(vacia);
    fakes.dialogs->pushAnswers({vbYes});
    fakes.dialogs->pushFolders({""});
    ventana->cmdExaminar_Click();

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, "En la ubicación indicada no existe una Base de datos Veltrano." + kOtraUbicacion);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 68);
    EXPECT_EQ(fakes.dialogs->folderRequests.size(), 1);  // Yes: the browser again
    EXPECT_TRUE(caja()->text().isEmpty());
    EXPECT_TRUE(ctx().sRutaBDLocal.isEmpty());
}

// The spaces around the typed folder are trimmed before it is stored. tmrInicio is stopped first,
// so seeing it inactive afterwards proves that nothing re-armed it. A valid folder starts a new
// launcher with no parameters and ends this process with ProgramEnd.
TEST_F(FolderWindow, ValidFolderIsStoredAndTheLauncherRestarts) {
    const QString carpeta = creaCarpetaDeBD("Nueva BD");
    caja()->setText("  " + carpeta + " ");
    QTimer* inicio = timer("tmrInicio");
    inicio->stop();

    EXPECT_THROW(ventana->cmdExaminar_Click(), ProgramEnd);
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    EXPECT_EQ(fakes.shell->calls[0].program, app.path() + "/ORVXLogIn");
    EXPECT_TRUE(fakes.shell->calls[0].parameters.isEmpty());
    EXPECT_FALSE(ctx().bReiniciando);
    EXPECT_FALSE(ctx().bSinRutaBD);
    EXPECT_FALSE(inicio->isActive());  // the re-run armed nothing
    EXPECT_EQ(leeRutaGuardada(), carpeta);
}

// The new folder's path starts with the text of the program folder, so a plain prefix test would
// mistake it for a folder inside the program's. Borra deletes it on scope exit, even when an
// ASSERT returns early.
TEST_F(FolderWindow, AFolderBesideTheProgramFolderIsNotTakenForIt) {
    // "…/demo-servidor/…" begins with the text of the program folder "…/demo".
    const QString servidor = app.path() + "-servidor";
    struct Borra {
        QString carpeta;
        ~Borra() { QDir(carpeta).removeRecursively(); }
    } borra{servidor};
    const QString carpeta = servidor + "/Servidor Veltrano";
    QDir().mkpath(carpeta);
    // The folder gets a copy of a working database plus an empty .mdb beside it.
    ASSERT_TRUE(QFile::copy(creaCarpetaDeBD("plantilla") + "/VXDBMSLocal.vxx", carpeta + "/VXDBMSLocal.vxx"));
    QFile(carpeta + "/VXDBMSLocal.mdb").open(QIODevice::WriteOnly);
    caja()->setText(carpeta);

    EXPECT_THROW(ventana->cmdExaminar_Click(), ProgramEnd);
    ASSERT_EQ(fakes.shell->calls.size(), 1);
    ASSERT_EQ(leeRutaGuardada(), carpeta);  // else the new launcher would ask again

    // The launcher started again opens it and shows the login panel, not the folder window.
    ventana.reset();
    gui::FrmLogIn::descarta();
    resetContext();
    arranca();
    EXPECT_TRUE(ctx().cnLocalBD && ctx().cnLocalBD->isOpen());
    EXPECT_EQ(ctx().sRutaBDLocal, carpeta + "/VXDBMSLocal.vxx");
    // The database is not taken as one on this PC, although it lies beside the program folder.
    EXPECT_FALSE(ctx().bBDEnEstaPC);
    ASSERT_TRUE(esperaElPanel());
    EXPECT_FALSE(timer("Timer2")->isActive());
    const QString fotos = QStringLiteral(VX_BINARY_DIR) + "/screenshots";
    QDir().mkpath(fotos);
    EXPECT_TRUE(frm()->grab().save(fotos + "/login-beside-program-folder.png"));
}

// A workstation already connected to a working database in "Actual". The test waits for the login
// panel before the server-change window is built from the form.
class ServerChange : public LoginWindowFixture {
protected:
    void SetUp() override {
        LoginWindowFixture::SetUp();
        actual = creaCarpetaDeBD("Actual");
        creaEstacion(1, actual);
        arranca();
        ASSERT_TRUE(esperaElPanel());
        ventana.emplace(frm());
    }
    void TearDown() override {
        ventana.reset();
        LoginWindowFixture::TearDown();
    }
    QLineEdit* caja() { return ventana->cajaDeUbicacion(); }
    // The error log lives under the program folder's "Base de datos".
    QString logText() const { return QString::fromUtf8(app.readFile("Base de datos/LogVX.txt")); }

    QString actual;
    std::optional<gui::FrmAbout> ventana;
};

TEST_F(ServerChange, ShowsTheCurrentFolder) {
    EXPECT_EQ(ventana->windowTitle(), "Cambio de servidor Veltrano");
    EXPECT_EQ(caja()->text(), actual);
    EXPECT_EQ(ventana->rutaInicial(), actual);
    EXPECT_EQ(ventana->findChild<QLabel*>("Label2")->text(), "Equipo actualmente conectado a:");
    EXPECT_FALSE(ventana->findChild<QLabel*>("Label4")->isHidden());
}

// The box still shows the current folder, so the click opens the browser. Its answer has a
// trailing slash, which is dropped before the path and the stored folder are compared. The window
// accepts, and the start-up runs again in this process: tmrInicio, stopped beforehand, is active
// again.
TEST_F(ServerChange, UnchangedBoxUsesTheBrowserAndTheNewDatabaseIsOpened) {
    const QString nueva = creaCarpetaDeBD("Nueva");
    fakes.dialogs->pushFolders({nueva + "/"});
    timer("tmrInicio")->stop();
    ventana->cmdCambiarDeBase_Click();

    ASSERT_EQ(fakes.dialogs->folderRequests.size(), 1);
    EXPECT_EQ(fakes.dialogs->folderRequests[0].caption,
              "Selecciona la carpeta en la cual se encuentra la nueva Base de Datos Veltrano.");
    EXPECT_TRUE(fakes.dialogs->boxes.isEmpty()) << fakes.dialogs->texts().join("|").toStdString();
    EXPECT_EQ(ventana->result(), QDialog::Accepted);
    EXPECT_EQ(ctx().sRutaBDLocal, nueva + "/VXDBMSLocal.vxx");
    EXPECT_EQ(leeRutaGuardada(), nueva);
    EXPECT_TRUE(ctx().cnLocalBD->isOpen());
    EXPECT_TRUE(timer("tmrInicio")->isActive());  // the start-up ran again in this process
}

// A typed folder with a trailing backslash is checked directly, with no browser. Answering No to
// "try another location" still accepts the window and keeps the current database.
TEST_F(ServerChange, TypedFolderWithoutDatabaseAsks) {
    const QString vacia = componentes.path() + "/Vacia";
    QDir().mkpath(vacia);
    caja()->setText(vacia + "\\");
    fakes.dialogs->pushAnswers({vbNo});
    ventana->cmdCambiarDeBase_Click();
    EXPECT_TRUE(fakes.dialogs->folderRequests.isEmpty());
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text,
              "No se encontró la Base de Datos en la ubicación seleccionada" + kOtraUbicacion);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 68);
    EXPECT_EQ(ventana->result(), QDialog::Accepted);  // No closes the window
    EXPECT_EQ(ctx().sRutaBDLocal, actual + "/VXDBMSLocal.vxx");
}

// The drive list holds only the current folder, and unknown drives are not taken as local. With
// the network fake down, the change stops at the network message, not at the missing folder.
TEST_F(ServerChange, NetworkDatabaseWithoutNetworkIsReported) {
    fakes.drives->unknownIsLocal = false;
    fakes.drives->list = {DriveInfo{actual, "srv", false, true, true, 0, 0}};
    fakes.network->alive = false;
    caja()->setText(componentes.path() + "/NoExiste");
    ventana->cmdCambiarDeBase_Click();
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, "No se detectó acceso a la red local.");
    EXPECT_EQ(fakes.dialogs->lastBox().style, 64);
}

// The database opens only with the second password and has its .mdb companion beside it. The
// switch accepts it and stores the folder without any box of its own. The start-up that follows
// asks one question, and No ends the program.
TEST_F(ServerChange, SecondPasswordIsTriedOnce) {
    const QString carpeta = componentes.path() + "/Antigua";
    QDir().mkpath(carpeta);
    schema::createDatabaseFile(carpeta + "/VXDBMSLocal.vxx", Settings::instance().value(setting::JetSecondPassword),
                               schema::platformSchema());
    QFile companero(carpeta + "/VXDBMSLocal.mdb");
    ASSERT_TRUE(companero.open(QIODevice::WriteOnly));
    caja()->setText(carpeta);
    // The start-up that follows opens with the installation's password and asks; No ends.
    fakes.dialogs->pushAnswers({vbNo});
    EXPECT_THROW(ventana->cmdCambiarDeBase_Click(), ProgramEnd);
    EXPECT_EQ(leeRutaGuardada(), carpeta);
    // No failure box from the switch itself; only the start-up's question.
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 68);
}

// 4096 repeated bytes that no password opens. The driver's text reaches the box, the window stays
// open, and the log names the handler.
TEST_F(ServerChange, RefusedByBothPasswordsIsReportedAndLogged) {
    const QString carpeta = componentes.path() + "/Ajena";
    QDir().mkpath(carpeta);
    QFile f(carpeta + "/VXDBMSLocal.vxx");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x5a'));
    f.close();
    caja()->setText(carpeta);
    ventana->cmdCambiarDeBase_Click();

    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 0);
    EXPECT_TRUE(fakes.dialogs->lastBox().text.contains("Not a valid password"));
    EXPECT_EQ(ventana->result(), 0);  // not closed: the user may correct the folder
    EXPECT_TRUE(logText().contains("cmdCambiarDeBase_Click"));
    EXPECT_EQ(ctx().sRutaBDLocal, actual + "/VXDBMSLocal.vxx");
}

// A short file of repeated bytes is reported as damaged, and the box offers a repair. No keeps the
// current database and accepts the window.
TEST_F(ServerChange, DamagedDatabaseOffersTheRepair) {
    const QString carpeta = componentes.path() + "/Danada";
    QDir().mkpath(carpeta);
    QFile f(carpeta + "/VXDBMSLocal.vxx");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, '\x01'));
    f.close();
    const QString texto =
        "La base de datos a la cual quieres conectarte está dañada y no puede ser utilizada.\r\n\r\n"
        "Selecciona otra Base de datos o repara primero la base seleccionada antes de utilizarla.\r\n\r\n\r\n"
        "¿Deseas repararla en este momento?";

    caja()->setText(carpeta);
    fakes.dialogs->pushAnswers({vbNo});
    ventana->cmdCambiarDeBase_Click();
    ASSERT_EQ(fakes.dialogs->boxes.size(), 1);
    EXPECT_EQ(fakes.dialogs->lastBox().text, texto);
    EXPECT_EQ(fakes.dialogs->lastBox().style, 324);
    EXPECT_EQ(ctx().sRutaBDLocal, actual + "/VXDBMSLocal.vxx");
    EXPECT_EQ(ventana->result(), QDialog::Accepted);

    // The folder is typed again and Yes is answered: after the repair, the damaged folder becomes
    // the current database.
    caja()->setText(carpeta);
    fakes.dialogs->pushAnswers({vbYes});
    ventana->cmdCambiarDeBase_Click();
    EXPECT_EQ(ctx().sRutaBDLocal, carpeta + "/VXDBMSLocal.vxx");
}

}  // namespace
}  // namespace vx::test
