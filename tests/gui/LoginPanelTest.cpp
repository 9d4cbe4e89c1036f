// Keyboard, focus, remember-user and close behaviour of the login panel.
#include <QApplication>
#include <QComboBox>
#include <QFile>

#include "LoginWindowFixture.h"
#include "gui/FlatButton.h"
#include "core/PlatformContext.h"
#include "login/TeclasDelLogin.h"
#include "platform/Files.h"
#include "platform/ProgramEnd.h"
#include "startup/Main.h"

namespace vx::test {
namespace {

// Tests the pure key rule. Escape closes the window from every field and mode, and the key 'a'
// does nothing. Enter depends on the field, the mode (1 Local, 2 Cloud) and the texts.
TEST(LoginKeys, EscapeClosesAndEnterMovesOrStarts) {
    using A = AccionDeTecla;
    using C = CampoDelLogin;
    struct Caso {
        C campo;
        int modo;
        const char* id;
        const char* user;
        const char* pass;
        A enter;
    };
    const Caso casos[] = {
        {C::ID, 1, "", "ana", "pw", A::IniciarLogin},           // Local ignores the ID
        {C::ID, 1, "", "ana", " ", A::FocoEnUsuario},           // trimmed password empty
        {C::ID, 2, " ", "ana", "pw", A::FocoEnUsuario},         // Cloud needs the ID
        {C::ID, 2, "I000020001", "ana", "pw", A::IniciarLogin},
        {C::Usuario, 1, "", "ana", "", A::FocoEnContrasena},
        {C::Usuario, 2, "", "ana", "pw", A::FocoEnContrasena},
        {C::Usuario, 1, "", "ana", "pw", A::IniciarLogin},
        {C::Contrasena, 1, "", "", "", A::IniciarLogin},        // even with empty fields
        {C::RecordarUsuario, 2, "", "", "", A::IniciarLogin},
        {C::RecordarID, 2, "x", "a", "b", A::Ninguna},
        {C::Idioma, 1, "", "a", "b", A::Ninguna},
    };
    // Each case is checked for Enter, Escape and a plain letter.
    for (const Caso& c : casos) {
        EXPECT_EQ(AccionDeTeclaEnLogin(c.campo, vbKeyReturn, c.modo, c.id, c.user, c.pass), c.enter)
            << int(c.campo) << " mode " << c.modo << " '" << c.id << "' '" << c.user << "' '" << c.pass << "'";
        EXPECT_EQ(AccionDeTeclaEnLogin(c.campo, vbKeyEscape, c.modo, c.id, c.user, c.pass), A::CerrarVentana);
        EXPECT_EQ(AccionDeTeclaEnLogin(c.campo, 'a', c.modo, c.id, c.user, c.pass), A::Ninguna);
    }
}

// Surrounding spaces are trimmed, letter case matters, and the empty ID is refused. Beyond that,
// the results follow the table.
TEST(RememberUserRule, StartUpComparesTheTrimmedIdAsItIs) {
    const std::pair<const char*, bool> casos[] = {
        {"TIENDA01KR", true}, {"  TIENDA01KR ", true}, {"tienda01kr", false}, {"TIENDA01K", false},
        {"ABCDEF03QZ", true}, {"03QZ", true},         {"abcdef03qz", false}, {"ABCDEF03QZX", false},
        {"", false},
    };
    for (const auto& [id, esperado] : casos) EXPECT_EQ(IDPermiteRecordarUsuario(id), esperado) << id;
}

// Counts how often start-up reads the remembered user (lecturas) and how often the Entrar action
// runs (entradas).
class LoginPanel : public LoginWindowFixture {
protected:
    // A Cloud start-up whose remembered ID and user are given.
    void arrancaEnCloud(const QString& idRecordado, int recordarUsuario = 0) {
        // Builds a mode-2 station with no database folder. The stubbed start-up steps are set
        // before arranca so that start-up calls them.
        creaEstacion(2, QString());
        pasosDeInicio().leeIDParaRecordar = [idRecordado] { return idRecordado; };
        // Each read is counted. Only a return of 1 fills the user and the password.
        pasosDeInicio().leeUsuarioyContrasenaAnteriores = [this, recordarUsuario](QString& u, QString& p) {
            ++lecturas;
            if (recordarUsuario == 1) {
                u = "ana.lopez";
                p = "Secreta'1";
            }
            return recordarUsuario;
        };
        arranca();
        ASSERT_TRUE(esperaElPanel());
        // Replaces the login action with a counter, so pressing Entrar starts no real login.
        frm()->setOnEntrar([this] { ++entradas; });
    }
    int lecturas = 0;
    int entradas = 0;
};

// The keyboard alone reaches "Entrar" from the password box and presses it.
TEST_F(LoginPanel, TabReachesEntrarAndSpacePressesIt) {
    arrancaEnCloud("ABCDEF03QZ", 1);
    frm()->activateWindow();
    // Waits until the window is active, so key clicks reach the focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm()));
    control<QLineEdit>("TxtPass")->setFocus(Qt::OtherFocusReason);
    auto* entrar = control<gui::FlatButton>("picAceptar");
    // Tabs at most 12 times, so a button that cannot be reached fails the assertion instead of
    // looping forever.
    for (int i = 0; i < 12 && QApplication::focusWidget() != entrar; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), entrar);
    EXPECT_TRUE(entrar->isHovered()) << "the focused button shows its underline";
    // Space and Return each press the focused button once.
    QTest::keyClick(entrar, Qt::Key_Space);
    EXPECT_EQ(entradas, 1);
    QTest::keyClick(entrar, Qt::Key_Return);
    EXPECT_EQ(entradas, 2);
}

TEST_F(LoginPanel, RememberedUserIsFilledForAnIdThatAllowsIt) {
    // The ID allows remembering, so the user is read once and the checkbox shows checked. The 9
    // characters of "Secreta'1" display as 9 asterisks.
    arrancaEnCloud("ABCDEF03QZ", 1);
    EXPECT_EQ(lecturas, 1);
    auto* chk = control<QCheckBox>("chkRecordarUsuarioyContrasena");
    EXPECT_FALSE(chk->isHidden());
    EXPECT_TRUE(chk->isChecked());
    EXPECT_EQ(control<QLineEdit>("TxtUser")->text(), "ana.lopez");
    EXPECT_EQ(control<QLineEdit>("TxtPass")->text(), "Secreta'1");
    EXPECT_EQ(control<QLineEdit>("TxtPass")->displayText(), "*********");
}

TEST_F(LoginPanel, OnlyOneRememberedValueLeavesTheFieldsEmpty) {
    // The ID allows remembering, but the reader returns 0. The box shows unchecked and the fields
    // stay empty.
    arrancaEnCloud("TIENDA01KR", 0);
    auto* chk = control<QCheckBox>("chkRecordarUsuarioyContrasena");
    EXPECT_FALSE(chk->isHidden());
    EXPECT_FALSE(chk->isChecked());
    EXPECT_TRUE(control<QLineEdit>("TxtUser")->text().isEmpty());
}

TEST_F(LoginPanel, LowerCaseIdDoesNotMatchAtStartButDoesOnLeavingTheField) {
    // The lower-case ID fails at start-up, so the reader never runs and the box stays hidden. A
    // focus-out on the ID box checks again and shows the box.
    arrancaEnCloud("abcdef03qz", 1);
    EXPECT_EQ(lecturas, 0);
    auto* chk = control<QCheckBox>("chkRecordarUsuarioyContrasena");
    EXPECT_TRUE(chk->isHidden());

    QLineEdit* id = control<QLineEdit>("txtID");
    QFocusEvent salir(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(id, &salir);
    EXPECT_FALSE(chk->isHidden());

    // Changing to an ID that does not allow remembering hides the box and clears its check on the
    // next focus-out.
    chk->setChecked(true);
    id->setText("OTRO000001");
    QApplication::sendEvent(id, &salir);
    EXPECT_TRUE(chk->isHidden());
    EXPECT_FALSE(chk->isChecked());
}

TEST_F(LoginPanel, EnterMovesTheFocusOrStartsTheLogin) {
    arrancaEnCloud("");
    QLineEdit* id = control<QLineEdit>("txtID");
    QLineEdit* user = control<QLineEdit>("TxtUser");
    QLineEdit* pass = control<QLineEdit>("TxtPass");

    user->setText("ana");
    // With no ID and no password, Enter in the user box moves the focus to the password box.
    pulsa(user, Qt::Key_Return);  // no ID and no password yet
    EXPECT_TRUE(pass->hasFocus());
    EXPECT_EQ(entradas, 0);

    pulsa(pass, Qt::Key_Enter);  // the password box always starts the login
    EXPECT_EQ(entradas, 1);

    // In Cloud mode, once the ID and the password are filled, Enter in the ID box starts the
    // login.
    id->setText("I000020001");
    pass->setText("pw");
    pulsa(id, Qt::Key_Return);
    EXPECT_EQ(entradas, 2);
}

TEST_F(LoginPanel, FocusSelectsTheWholeText) {
    arrancaEnCloud("I000020001");
    QLineEdit* user = control<QLineEdit>("TxtUser");
    user->setText("ana.lopez");
    user->deselect();
    QLineEdit* id = control<QLineEdit>("txtID");
    // Tabbing into the user box selects all its text and leaves the ID box's text as it was.
    id->setFocus(Qt::TabFocusReason);
    user->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(user->selectedText(), "ana.lopez");
    EXPECT_EQ(id->text(), "I000020001");
}

TEST_F(LoginPanel, EscapeInEveryFieldClosesTheProgram) {
    arrancaEnCloud("");
    for (const char* campo :
         {"txtID", "TxtUser", "TxtPass", "chkRecordarID", "chkRecordarUsuarioyContrasena", "cmbIdioma"}) {
        // Escape in any field ends the program by throwing ProgramEnd.
        EXPECT_THROW(pulsa(control(campo), Qt::Key_Escape), ProgramEnd) << campo;
    }
    // The Escape presses leave the language selection unchanged.
    EXPECT_EQ(control<QComboBox>("cmbIdioma")->currentText(), "Español");
}

TEST_F(LoginPanel, ClosingInLocalModeEmptiesTheResourceFolders) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    for (const char* f : {"Recursos/a.tmp", "Recursos/b.swf", "Recursos/Visor/c.htm", "Recursos/Sub/d.txt"})
        ASSERT_TRUE(app.writeFile(f, "x"));
    // Two of the files are made read-only. They are still removed.
    files::setReadOnly(app.filePath("Recursos/b.swf"), true);
    files::setReadOnly(app.filePath("Recursos/Visor/c.htm"), true);
    arranca();
    ASSERT_TRUE(esperaElPanel());

    // Closing ends the program. Files in Recursos and Recursos/Visor are removed, including the
    // read-only ones. The file in Recursos/Sub stays.
    EXPECT_THROW(QTest::mouseClick(control("picCancelar"), Qt::LeftButton), ProgramEnd);
    EXPECT_TRUE(files::listFiles(app.filePath("Recursos")).isEmpty());
    EXPECT_TRUE(files::listFiles(app.filePath("Recursos/Visor")).isEmpty());
    EXPECT_TRUE(QFile::exists(app.filePath("Recursos/Sub/d.txt")));
}

TEST_F(LoginPanel, LogoDoubleClickOpensTheServerChangeOnlyForADatabaseElsewhere) {
    const QString carpeta = creaCarpetaDeBD("BD");
    creaEstacion(1, carpeta);
    arranca();
    ASSERT_TRUE(esperaElPanel());
    ASSERT_FALSE(ctx().bBDEnEstaPC);

    QString abierta;
    // The callback records which modal window opened and cancels it, so the double-click returns.
    cuandoHayaVentanaModal([&](QWidget* w) {
        abierta = w->objectName();
        QTest::mouseClick(w->findChild<QWidget*>("picCancelar"), Qt::LeftButton);
    });
    QTest::mouseDClick(control("picLogoSplash"), Qt::LeftButton);
    EXPECT_EQ(abierta, "FrmAbout");
    EXPECT_EQ(ctx().sFormularioQueLlama, "FrmLogIn");

    // The database in the program's own folder cannot be switched from here.
    ctx().bBDEnEstaPC = true;
    abierta.clear();
    QTest::mouseDClick(control("picLogoSplash"), Qt::LeftButton);
    EXPECT_TRUE(abierta.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LoginPanel, FlatButtonsHoverAndRestWithTheWindow) {
    arrancaEnCloud("");
    QWidget* entrar = control("picAceptar");
    QWidget* linea = control("picInferiorAceptar");
    // QTest::mouseMove alone is not relied on. A mouse-move event is also sent straight to the
    // button to light it.
    QTest::mouseMove(entrar, QPoint(10, 10));
    QMouseEvent sobreBoton(QEvent::MouseMove, QPointF(10, 10), entrar->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(entrar, &sobreBoton);
    EXPECT_FALSE(linea->isHidden());
    EXPECT_EQ(control<QLabel>("cmdAceptar")->palette().color(QPalette::WindowText), QColor(108, 171, 22));
    EXPECT_EQ(entrar->palette().color(QPalette::Window), QColor(Qt::white));

    QWidget* panel = control("picdeslizante");
    QMouseEvent sobrePanel(QEvent::MouseMove, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
    // Moving over the panel puts the button back at rest: grey face and black caption.
    QApplication::sendEvent(panel, &sobrePanel);
    EXPECT_TRUE(linea->isHidden());
    EXPECT_EQ(entrar->palette().color(QPalette::Window), QColor(242, 242, 242));
    EXPECT_EQ(control<QLabel>("cmdAceptar")->palette().color(QPalette::WindowText), QColor(Qt::black));

    // A click on the face is the caption's click.
    QTest::mouseClick(entrar, Qt::LeftButton);
    EXPECT_EQ(entradas, 1);
}

}  // namespace
}  // namespace vx::test
