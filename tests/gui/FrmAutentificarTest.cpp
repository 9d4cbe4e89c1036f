// The real profile form on the offscreen platform: both colour schemes, the
// password visibility box, the keys, the accept rule and the modal entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <memory>

#include "FakeServices.h"
#include "LoginWindowFixture.h"
#include "PlatformDbFixture.h"
#include "TestApp.h"
#include "app/ComposicionDelLanzador.h"
#include "core/Credenciales.h"
#include "core/Palette.h"
#include "core/PlatformContext.h"
#include "gui/FrmAutentificar.h"
#include "login/Enlaces.h"
#include "profile/Perfil.h"

namespace vx::test {
namespace {

using Campo = IAutentificarView::Campo;

using vx::test::pulsa;

// Sends a press and then a release straight to the widget's centre through sendEvent, so the click
// reaches the widget without a real pointer on the offscreen platform. The press reports the left
// button as held and the release reports no buttons held, as Qt does for a real click.
void clic(QWidget* w) {
    const QPointF centro = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(centro);
    QMouseEvent press(QEvent::MouseButtonPress, centro, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centro, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Sums the absolute differences of the three channels and ignores alpha. For example,
// (109,125,146) against (100,120,140) gives 9+5+6 = 20.
int distancia(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// Pixels of the widget's area in the form's picture drawn in about this colour.
int pixelesDeColor(const QImage& imagen, const QRect& area, const QColor& color) {
    // Scans every pixel of the area and counts those within a distance of 40 of the colour. The
    // margin lets anti-aliased text edges count. QRect's right and bottom are inclusive, so the
    // loops use <=.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distancia(imagen.pixelColor(x, y), color) < 40) ++n;
    return n;
}

// Each test gets fresh settings, fake services and a temporary application folder. form_ owns the
// form under test, so TearDown can destroy it before the context is reset.
class FrmAutentificarTest : public ::testing::Test {
protected:
    // The GUI application must exist before any widget is built. One instance serves the whole
    // suite.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    // The form reads the context when abre builds it, so every value is in place before any test
    // opens the form. Tests that need other values change them before calling abre. lCRojo = 1
    // selects the light scheme, as the colour test shows.
    void SetUp() override {
        resetContext();
        CargaColoresOficiales();  // as the start-up does before any window
        PlatformContext& c = ctx();
        c.sTituloFormulario = QStringLiteral("Veltrano 20.49 (Local)");
        c.iVersionPlataforma = 1;
        c.sIdInstitucion = QStringLiteral("ABCDEF");
        c.lCRojo = 1;
        profesor();
    }

    // The form is released first, while the context still holds its values. Then the registered
    // authentication form and the login links are cleared and the context is reset, so the next
    // test starts with nothing left over.
    void TearDown() override {
        form_.reset();
        setFormularioDeAutentificacion({});
        reiniciaEnlacesDelLogin();
        resetContext();
    }

    // A teacher at level "4" with an e-mail address and a password. The teacher's password box is
    // enabled even though bPermitirAlumnoCambiarContrasena is false.
    static void profesor() {
        PlatformContext& c = ctx();
        c.sIdUsuario = QStringLiteral("P00042");
        c.sNivel = QStringLiteral("4");
        c.sNombre = QStringLiteral("Luis");
        c.sApellidos = QStringLiteral("Mora Díaz");
        c.sUsuario = QStringLiteral("lmora");
        c.sCorreo = QStringLiteral("luis.mora@escuela.mx");
        credenciales().setContrasena(QStringLiteral("Clave_2024"));
        c.bPermitirAlumnoCambiarContrasena = false;
    }

    // A student loaded with an empty e-mail address, so Aceptar starts disabled. The student may
    // not change the password, so the password box starts disabled.
    static void alumna() {
        PlatformContext& c = ctx();
        c.sIdUsuario = QStringLiteral("E00123");
        c.sNivel = QStringLiteral("3");
        c.sNombre = QStringLiteral("Ana Sofía");
        c.sApellidos = QStringLiteral("Pérez Núñez");
        c.sUsuario = QStringLiteral("asofia");
        c.sCorreo = QString();
        credenciales().setContrasena(QStringLiteral("Sol2024"));
        c.bPermitirAlumnoCambiarContrasena = false;
    }

    // Assigning form_ destroys any earlier form, and each call builds a new one from the current
    // context. The window is shown, activated and the events processed so that focus and layout
    // have settled before any check.
    FrmAutentificar& abre() {
        form_ = std::make_unique<FrmAutentificar>();
        form_->show();
        QApplication::setActiveWindow(form_.get());
        QApplication::processEvents();
        return *form_;
    }

    // Looks up a child by object name. A missing child records a non-fatal failure with the name
    // and returns what findChild found.
    template <class T = QWidget>
    T* hijo(const char* nombre) {
        T* w = form_->findChild<T*>(QString::fromUtf8(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    QLineEdit* caja(const char* nombre) { return hijo<QLineEdit>(nombre); }

    // Moves the child's origin into form coordinates, so the rectangle indexes the image that
    // form.grab() returns.
    QRect enElFormulario(QWidget* w) { return QRect(w->mapTo(form_.get(), QPoint(0, 0)), w->size()); }

    TestSettings settings_;
    ScopedFakeServices fakes_;
    TempAppFolder app_;
    std::unique_ptr<FrmAutentificar> form_;
};

// Holds the expected colours for one lCRojo value and names which of the two cancel marks is shown
// and which is hidden.
struct Esquema {
    qint32 lCRojo;
    QColor fondo, texto, franja, boton, textoDelBoton;
    const char* cancelVisible;
    const char* cancelOculto;
};

TEST_F(FrmAutentificarTest, ColourSchemeFollowsTheUsersColourValue) {
    // The values 1 and 16777215 both give the light scheme; 0 gives the dark one.
    const Esquema esquemas[] = {
        {1, Qt::white, Qt::black, QColor(109, 125, 146), QColor(242, 242, 242), Qt::black, "cmdCancelarBlanco",
         "cmdCancelarNegro"},
        {16777215, Qt::white, Qt::black, QColor(109, 125, 146), QColor(242, 242, 242), Qt::black,
         "cmdCancelarBlanco", "cmdCancelarNegro"},
        {0, Qt::black, Qt::white, QColor(69, 69, 69), QColor(69, 69, 69), Qt::white, "cmdCancelarNegro",
         "cmdCancelarBlanco"},
    };
    for (const Esquema& e : esquemas) {
        SCOPED_TRACE(e.lCRojo);
        ctx().lCRojo = e.lCRojo;
        FrmAutentificar& form = abre();
        // Every sample is taken 2 pixels inside a widget's top-left corner, clear of its edge.
        const QImage imagen = form.grab().toImage();

        EXPECT_EQ(imagen.pixelColor(3, 3), e.fondo);
        EXPECT_EQ(imagen.pixelColor(enElFormulario(hijo("picInst")).topLeft() + QPoint(2, 2)), e.franja);
        QWidget* aceptar = hijo("picAceptar");
        EXPECT_EQ(imagen.pixelColor(enElFormulario(aceptar).topLeft() + QPoint(2, 2)), e.boton);
        // The caption is matched by counting pixels rather than by one exact pixel, because
        // anti-aliased text seldom hits the exact colour.
        EXPECT_GT(pixelesDeColor(imagen, enElFormulario(hijo("cmdAceptar")), e.textoDelBoton), 10);
        for (const char* etiqueta : {"LblNombres", "LblApellidos", "LblContraseña", "LblEmail", "ChkVerPassword"})
            EXPECT_GT(pixelesDeColor(imagen, enElFormulario(hijo(etiqueta)), e.texto), 5) << etiqueta;
        // The instruction label stays white in both schemes.
        EXPECT_GT(pixelesDeColor(imagen, enElFormulario(hijo("LblInst")), Qt::white), 10);
        EXPECT_TRUE(hijo(e.cancelVisible)->isVisible());
        EXPECT_FALSE(hijo(e.cancelOculto)->isVisible());
        // Closes the form before the next pass builds a new one.
        form.reject();
    }
}

TEST_F(FrmAutentificarTest, LoadsTheProfileWithTheFocusOnThePanel) {
    FrmAutentificar& form = abre();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Veltrano 20.49 (Local)"));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.size(), QSize(437, 443));  // the login window less 30 twips each way
    EXPECT_EQ(caja("TxtNombre")->text(), QStringLiteral("Luis"));
    EXPECT_EQ(caja("TxtApellidos")->text(), QStringLiteral("Mora Díaz"));
    EXPECT_EQ(caja("TxtCorreo")->text(), QStringLiteral("luis.mora@escuela.mx"));
    EXPECT_EQ(caja("txtMailAnterior")->text(), QStringLiteral("luis.mora@escuela.mx"));
    EXPECT_EQ(caja("TxtContraseña")->text(), QStringLiteral("Clave_2024"));
    EXPECT_FALSE(caja("TxtUsuario")->isVisible());
    EXPECT_FALSE(caja("txtMailAnterior")->isVisible());
    EXPECT_TRUE(form.aceptarHabilitado());
    EXPECT_EQ(hijo<QLabel>("cmdAceptar")->text(), QStringLiteral("Aceptar"));
    EXPECT_EQ(hijo<QLabel>("LblCorreo")->text(), QStringLiteral("Bienvenid@ a Veltrano"));
    EXPECT_FALSE(hijo("Picture3")->isVisible());
    EXPECT_FALSE(hijo("Picture2")->isVisible());  // the notice is for students
    EXPECT_EQ(hijo<QLabel>("LblInst")->text(),
              QStringLiteral("ASEGÚRATE QUE TU NOMBRE ESTÁ ESCRITO CORRECTAMENTE Y ESCRIBE TU CORREO ELECTRÓNICO"));
    // A teacher may always change the password.
    EXPECT_TRUE(caja("TxtContraseña")->isEnabled());
    // At load the focus rests on the panel, not on any text box.
    EXPECT_EQ(form.focusWidget(), hijo("picdeslizante"));
}

TEST_F(FrmAutentificarTest, StudentSeesTheNoticeAndMayChangeThePasswordOnlyWhenAllowed) {
    alumna();
    // Sets bEsIDAuleon before abre, so the form is built with the flag.
    ctx().bEsIDAuleon = true;
    abre();
    EXPECT_TRUE(hijo("Picture2")->isVisible());
    EXPECT_EQ(hijo<QLabel>("Label2")->text(), QStringLiteral("Asegúrate que todos tus datos estén escritos correctamente."));
    EXPECT_FALSE(caja("TxtContraseña")->isEnabled());
    EXPECT_EQ(hijo<QLabel>("LblInst")->text(),
              QStringLiteral("ASEGÚRATE QUE TUS DATOS ESTÁN ESCRITOS CORRECTAMENTE Y HAZ CLIC EN Aceptar"));
    // Loaded without an e-mail address: nothing to accept yet.
    EXPECT_FALSE(form_->aceptarHabilitado());

    // The flag is read only when the form is built, so abre is called again after setting it.
    ctx().bPermitirAlumnoCambiarContrasena = true;
    abre();
    EXPECT_TRUE(caja("TxtContraseña")->isEnabled());
}

TEST_F(FrmAutentificarTest, VisibilityBoxShowsAndHidesThePassword) {
    abre();
    QLineEdit* contrasena = caja("TxtContraseña");
    auto* ver = hijo<QCheckBox>("ChkVerPassword");
    EXPECT_EQ(ver->text(), QStringLiteral("Mostrar contraseña"));
    EXPECT_EQ(contrasena->echoMode(), QLineEdit::Password);
    // The 10 characters of "Clave_2024" display as 10 asterisks.
    EXPECT_EQ(contrasena->displayText(), QStringLiteral("**********"));
    EXPECT_EQ(ver->toolTip(), QStringLiteral("Mostrar la contraseña"));

    // Each click toggles the box, switching the echo mode and the tooltip.
    clic(ver);
    EXPECT_EQ(contrasena->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(ver->toolTip(), QStringLiteral("Ocultar la contraseña"));
    EXPECT_EQ(contrasena->displayText(), QStringLiteral("Clave_2024"));

    clic(ver);
    EXPECT_EQ(contrasena->echoMode(), QLineEdit::Password);
    EXPECT_EQ(ver->toolTip(), QStringLiteral("Mostrar la contraseña"));
}

// A box holding only spaces counts as blank, like an empty one. Restoring the text enables Aceptar
// again, so the rule is checked again on every edit. Each pass opens a new form, so the earlier
// boxes are whole.
TEST_F(FrmAutentificarTest, AcceptIsEnabledOnlyWhileNoneOfTheFourBoxesIsBlank) {
    for (const char* nombre : {"TxtNombre", "TxtApellidos", "TxtCorreo", "TxtContraseña"}) {
        SCOPED_TRACE(nombre);
        FrmAutentificar& form = abre();
        QLineEdit* c = caja(nombre);
        const QString antes = c->text();
        c->setText(QStringLiteral("   "));
        EXPECT_FALSE(form.aceptarHabilitado());
        c->setText(QString());
        EXPECT_FALSE(form.aceptarHabilitado());
        c->setText(antes);
        EXPECT_TRUE(form.aceptarHabilitado());
    }
}

TEST_F(FrmAutentificarTest, EnterMovesThroughTheBoxesSkippingTheOnesThatCannotTakeTheFocus) {
    struct Paso {
        const char* desde;
        const char* hacia;
    };
    FrmAutentificar& form = abre();
    for (const Paso& p : {Paso{"TxtNombre", "TxtApellidos"}, Paso{"TxtApellidos", "TxtContraseña"},
                          Paso{"TxtContraseña", "TxtCorreo"}, Paso{"ChkVerPassword", "TxtCorreo"}}) {
        // The box is focused first, so the form moves the focus from it when the key arrives.
        hijo(p.desde)->setFocus();
        pulsa(hijo(p.desde), Qt::Key_Return);
        EXPECT_EQ(form.focusWidget(), hijo(p.hacia)) << p.desde;
    }

    // The student's password box is disabled, so Enter in the surname box skips it and goes to the
    // mail box. Key_Enter acts the same as Key_Return.
    alumna();  // password locked
    FrmAutentificar& alumno = abre();
    caja("TxtApellidos")->setFocus();
    pulsa(caja("TxtApellidos"), Qt::Key_Enter);
    EXPECT_EQ(alumno.focusWidget(), caja("TxtCorreo"));
}

TEST_F(FrmAutentificarTest, EnteringABoxSelectsItsTrimmedTextFromTheStart) {
    FrmAutentificar& form = abre();
    caja("TxtNombre")->setText(QStringLiteral("Luis   "));
    // Entering the box trims "Luis   " and selects "Luis" from position 0.
    form.enfoca(Campo::Nombre);
    EXPECT_EQ(caja("TxtNombre")->selectionStart(), 0);
    EXPECT_EQ(caja("TxtNombre")->selectedText(), QStringLiteral("Luis"));
}

TEST_F(FrmAutentificarTest, EscapeAnywhereAndTheCloseMarkCancelWithoutConfirming) {
    // cmdCancelarBlanco is the cancel mark the light scheme shows, so it can be clicked.
    for (const char* nombre : {"TxtNombre", "TxtApellidos", "TxtContraseña", "TxtCorreo", "ChkVerPassword",
                               "picdeslizante", "cmdCancelarBlanco"}) {
        SCOPED_TRACE(nombre);
        FrmAutentificar& form = abre();
        // Names that start with "cmd" are clicked; every other child gets Escape.
        if (QString::fromUtf8(nombre).startsWith("cmd")) clic(hijo(nombre));
        else pulsa(hijo(nombre), Qt::Key_Escape);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(ctx().bAutentificado);
        // Cancelling shows no message box.
        EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
    }
}

TEST_F(FrmAutentificarTest, EnterInTheMailBoxAcceptsOnlyWhileAcceptIsEnabled) {
    FrmAutentificar& form = abre();
    // Emptying the name disables Aceptar, so Enter in the mail box runs no rules and Picture3
    // stays hidden.
    caja("TxtNombre")->setText(QString());
    pulsa(caja("TxtCorreo"), Qt::Key_Return);
    EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
    EXPECT_FALSE(hijo("Picture3")->isVisible());

    // No database can be reached here, so the accept stops after the rules with the form open.
    caja("TxtNombre")->setText(QStringLiteral("  Luis Ángel "));
    pulsa(caja("TxtCorreo"), Qt::Key_Return);
    EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(hijo("Picture3")->isVisible());
    EXPECT_EQ(hijo<QLabel>("LblNombre")->text(), QStringLiteral("Luis Ángel"));
    EXPECT_FALSE(ctx().bAutentificado);
}

TEST_F(FrmAutentificarTest, EnterOnThePanelRunsTheFieldRules) {
    FrmAutentificar& form = abre();
    // The text has no '@', so the rules stop at the mail format. The message shows and the focus
    // goes back to the mail box.
    caja("TxtCorreo")->setText(QStringLiteral("sin-arroba.mx"));
    pulsa(hijo("picdeslizante"), Qt::Key_Return);
    EXPECT_EQ(fakes_.dialogs->texts(), QStringList{"El formato del correo electrónico no es válido."});
    EXPECT_EQ(form.focusWidget(), caja("TxtCorreo"));
}

TEST_F(FrmAutentificarTest, AcceptButtonUnderlinesUnderThePointerAndRestsAgain) {
    FrmAutentificar& form = abre();
    QWidget* aceptar = hijo("picAceptar");
    QWidget* subrayado = hijo("picInferiorAceptar");
    // The enter event goes straight to the button. The underline shows and the button face turns
    // white. The underline pixel is (108,171,22).
    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), aceptar->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(aceptar, &entra);
    EXPECT_TRUE(subrayado->isVisible());
    const QImage imagen = form.grab().toImage();
    EXPECT_EQ(imagen.pixelColor(enElFormulario(aceptar).topLeft() + QPoint(2, 2)), QColor(Qt::white));
    EXPECT_EQ(imagen.pixelColor(enElFormulario(subrayado).center()), QColor(108, 171, 22));

    // restauraAceptar puts the button back at rest and hides the underline.
    form.restauraAceptar();
    EXPECT_FALSE(subrayado->isVisible());

    // Clearing the e-mail disables Aceptar, so the next enter event lights nothing.
    caja("TxtCorreo")->clear();  // a disabled button does not light up
    QApplication::sendEvent(aceptar, &entra);
    EXPECT_FALSE(subrayado->isVisible());
}

TEST_F(FrmAutentificarTest, TheLoginsEntryShowsTheFormModallyOverTheLoginWindow) {
    // A confirmed profile needs the station and platform databases.
    PlatformDbFixture db;
    // The teacher's values and the light colour are set again after the database context is
    // prepared, because the form reads them when it is built.
    db.prepareLocalContext();
    PlatformContext& c = ctx();
    c.iVersionPlataforma = 1;
    c.sIdInstitucion = QStringLiteral("ABCDEF");
    c.lCRojo = 1;
    profesor();
    // The user is stored unconfirmed. After Aceptar, usu_aut must read true.
    db.addUser({.id = "P00042", .userName = "lmora", .password = "Vieja1", .confirmed = false});

    QWidget frmLogIn;
    frmLogIn.resize(439, 445);
    frmLogIn.show();
    // Installs the entry with the 439x445 login window as its parent. The form shown is 437x443.
    app::InstalaFrmAutentificar(&frmLogIn);
    ASSERT_TRUE(enlacesDelLogin().muestraFrmAutentificar);

    QSize visto;
    // MuestraFrmAutentificar blocks while the modal form runs. This zero-delay timer fires inside
    // that event loop, finds the form as the active modal widget and presses Escape, so the call
    // returns false.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<FrmAutentificar*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        visto = form->size();
        pulsa(form->findChild<QWidget*>(QStringLiteral("picdeslizante")), Qt::Key_Escape);
    });
    EXPECT_FALSE(enlace::MuestraFrmAutentificar());
    EXPECT_EQ(visto, QSize(437, 443));

    // The second pass clicks Aceptar. The call returns true, no message box shows, the database
    // marks the user and the log stays empty.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<FrmAutentificar*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        clic(form->findChild<QWidget*>(QStringLiteral("picAceptar")));
    });
    EXPECT_TRUE(enlace::MuestraFrmAutentificar());
    EXPECT_TRUE(fakes_.dialogs->boxes.isEmpty());
    EXPECT_TRUE(db.platformValue(QStringLiteral("SELECT usu_aut FROM TBL_PROFESORES WHERE usu_ide = 'P00042'")).toBool());
    EXPECT_TRUE(QString::fromUtf8(db.app().readFile(QStringLiteral("Base de datos/LogVX.txt"))).isEmpty());
}

// Pictures of the form to look at: build/screenshots/FrmAutentificar-*.png.
TEST_F(FrmAutentificarTest, Screenshots) {
    // VX_BINARY_DIR is a compile-time definition. mkpath succeeds when the folder already exists.
    const QString carpeta = QStringLiteral(VX_BINARY_DIR) + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    struct Toma {
        const char* nombre;
        bool deAlumno;
        qint32 lCRojo;
    };
    // Takes each role in each scheme. The student gets an e-mail address so that Aceptar appears
    // enabled.
    for (const Toma& t : {Toma{"profesor-claro", false, 1}, Toma{"alumno-oscuro", true, 0},
                          Toma{"alumno-claro", true, 1}, Toma{"profesor-oscuro", false, 0}}) {
        if (t.deAlumno) alumna();
        else profesor();
        ctx().lCRojo = t.lCRojo;
        FrmAutentificar& form = abre();
        if (t.deAlumno) caja("TxtCorreo")->setText(QStringLiteral("ana.perez@escuela.mx"));
        EXPECT_TRUE(form.grab().save(carpeta + QStringLiteral("/FrmAutentificar-%1.png").arg(QLatin1String(t.nombre))));
        form.reject();
    }
}

}  // namespace
}  // namespace vx::test
