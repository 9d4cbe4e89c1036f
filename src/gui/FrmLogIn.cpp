/*
 * Builds and runs the frameless login window. A blue splash holds the logo, an animated
 * "Iniciando" label and a progress strip. Under it lie the login panel, the damaged-database panel
 * at the same place, and the USB frame. The constructor creates the controls and six timers,
 * scales the fonts and styles everything off screen; tmrVisible_ then centres the window and shows
 * it. The start-up logic runs in AlTerminarElSplash and AlIniciarElPanel, reached through
 * tmrInicio_ and Timer3_, which callers start with enableTmrInicio and enableTimer3. The same
 * logic reads fields, switches panels and draws progress through the view methods. One event
 * filter handles keys, focus, the panels' showing and hiding, and the splash's paint. muestra,
 * instance and descarta keep a single window.
 */
#include "gui/FrmLogIn.h"

#include "gui/FraUSB.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>

#include "core/Palette.h"
#include "core/PlatformContext.h"
#include "core/Procedure.h"
#include "core/Version.h"
#include "gui/Apariencia.h"
#include "gui/FlatButton.h"
#include "gui/FontScaling.h"
#include "gui/FrmAbout.h"
#include "gui/FrmSeleccionarRuta.h"
#include "gui/Logo.h"
#include "gui/PrimerPintado.h"
#include "gui/ProgressStrip.h"
#include "platform/Clock.h"
#include "platform/ProgramEnd.h"
#include "startup/CierreDelLanzador.h"
#include "startup/InicioDelLogin.h"

namespace vx::gui {
namespace {

// The designed window size in twips. The login and repair panels start at 1620 twips and are 5055
// tall, which reaches exactly 6675.
constexpr int kAnchoTw = 6585;
constexpr int kAltoTw = 6675;

// A function-local static, so every caller shares one pointer. muestra sets it, and the destructor
// clears it.
FrmLogIn*& unica() {
    static FrmLogIn* w = nullptr;
    return w;
}

// The password box shows every character as "*".
class EstiloDeContrasena : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Returning '*' for this hint makes the box that uses this style mask every character with
        // it, whatever the platform style would draw.
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel* etiqueta(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    return l;
}

QLineEdit* cajaDeTexto(const QString& nombre, int left, int top, int width, int height, QWidget* padre) {
    auto* t = new QLineEdit(padre);
    t->setObjectName(nombre);
    // Geometry is given in twips and converted with tw, and the text is centred in the box.
    t->setGeometry(tw(left), tw(top), tw(width), tw(height));
    t->setAlignment(Qt::AlignCenter);
    t->setFont(fuente(10));
    return t;
}

// A right-aligned label whose left edge is the designed one and whose right edge
// stops short of the text boxes; a wider text grows to the left.
void etiquetaADerecha(QLabel* l, int leftTw, int topTw) {
    // The right edge stops 7 pixels short of where the boxes begin, at 3465 twips.
    const int derecha = tw(3465) - 7;
    // The label is as wide as its designed span or as its text, whichever is larger, so a longer
    // or larger text widens it towards the left.
    const int ancho = std::max(derecha - tw(leftTw), l->sizeHint().width());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setGeometry(derecha - ancho, tw(topTw), ancho, l->sizeHint().height());
}

QCheckBox* casilla(const QString& nombre, const QString& texto, int left, int top, int width, int height,
                   QWidget* padre) {
    auto* c = new QCheckBox(texto, padre);
    c->setObjectName(nombre);
    c->setFont(fuente(8, false, true));
    // The check box is never smaller than its own size hint, so a scaled font still fits inside
    // it.
    c->setGeometry(tw(left), tw(top), std::max(tw(width), c->sizeHint().width()),
                   std::max(tw(height), c->sizeHint().height()));
    return c;
}

}  // namespace

FrmLogIn::FrmLogIn() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FrmLogIn"));
    // The window is not deleted on close. closeEvent turns a close into CierraElLanzador, and only
    // descarta deletes the window.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Procedure p("FrmLogIn", "Form_Load");
    p.run([&] {
        p.step(100);
        creaControles();
        creaTimers();
        p.step(110);
        AjustarTamanoDeFuenteDeFormulario(this, nivelDeFuente_,
                                          "chkRecordarID,chkRecordarUsuarioyContrasena,Label1,OptUSB");
        p.step(120);
        ConfiguraFormulario();
        p.step(130);
        // tmrVisible_ fires once, 100 ms after the event loop runs, and is what brings the window
        // onto the screen.
        tmrVisible_->start();
    });
}

FrmLogIn::~FrmLogIn() {
    // Emitted first, while the window's children still exist.
    emit seDescarta();
    // Cleared only when this is the held instance, so deleting any other FrmLogIn leaves the held
    // pointer alone.
    if (unica() == this) unica() = nullptr;
}

SincronizacionUSB& FrmLogIn::usb() { return FraUSB_->logica(); }

FrmLogIn* FrmLogIn::muestra() {
    // Created on the first call; every later call shows the same window again.
    if (!unica()) unica() = new FrmLogIn;
    unica()->show();
    return unica();
}

FrmLogIn* FrmLogIn::instance() { return unica(); }

// With no window held this deletes null and does nothing. Otherwise the destructor emits
// seDescarta and clears the pointer.
void FrmLogIn::descarta() { delete unica(); }

void FrmLogIn::creaControles() {
    setFont(fuente(9));

    picSplash_ = new QWidget(this);
    picSplash_->setObjectName(QStringLiteral("picSplash"));
    picLogoSplash_ = etiqueta(QStringLiteral("picLogoSplash"), QString(), picSplash_);
    picLogoSplash_->resize(kAnchoLogo, kAltoLogo);
    // Runs terminaLaCarga as soon as the event loop starts. tmrVisible_Timer calls it too, and
    // cargaTerminada_ lets only the first call do the work.
    QTimer::singleShot(0, this, [this] { terminaLaCarga(); });
    picLogoSplash_->installEventFilter(this);
    picSplash_->installEventFilter(this);  // its paint is the splash's first paint (start-up benchmark)
    lblIniciando_ = etiqueta(QStringLiteral("lblIniciando"), QString(), picSplash_);
    lblIniciando_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblIniciando_->setFont(fuente(11));
    colorDeTexto(lblIniciando_, Qt::white);

    // The login's and the import's progress shows on the splash, under the logo.
    Progreso_ = new ProgressStrip(picSplash_);
    Progreso_->setObjectName(QStringLiteral("Progreso"));
    Progreso_->setGeometry(tw(465), tw(3000), tw(4005), tw(225));
    Progreso_->setFont(fuente(7));
    Progreso_->hide();

    creaPanelDeLogin();
    creaPanelDeReparacion();

    FraUSB_ = new FraUSB(this);
    FraUSB_->setPanelDeLogin(picdeslizante_);
    // The frame's Cerrar ends the program the same way as the login panel's Cancelar.
    connect(FraUSB_, &FraUSB::lblCerrar_Click, this, [this] { lblCancelar_Click(); });

    new HoverReset({picAceptar_, picCancelar_}, {this, picSplash_, picdeslizante_}, this);
    new HoverReset({picmnuReparar_, picCommand2_}, {picRepararBase_}, this);

    // Whoever shows or hides a panel (the login flow, the repair, the USB logic), the
    // window puts them back in their one order.
    for (QWidget* panel : std::initializer_list<QWidget*>{picdeslizante_, picRepararBase_, FraUSB_})
        panel->installEventFilter(this);
}

void FrmLogIn::creaPanelDeLogin() {
    picdeslizante_ = new QWidget(this);
    picdeslizante_->setObjectName(QStringLiteral("picdeslizante"));
    picdeslizante_->setGeometry(0, tw(1620), tw(kAnchoTw), tw(5055));
    // A double-click on the panel is not one on the window.
    picdeslizante_->setAttribute(Qt::WA_NoMousePropagation);
    // Hidden at creation; the login flow brings it up with setLoginPanelVisible, which also
    // re-orders the panels.
    picdeslizante_->hide();
    QWidget* p = picdeslizante_;

    LblID_ = etiqueta(QStringLiteral("LblID"), QStringLiteral("ID Veltrano"), p);
    txtID_ = cajaDeTexto(QStringLiteral("txtID"), 3465, 420, 2550, 375, p);
    // The ID box accepts at most 10 characters.
    txtID_->setMaxLength(10);
    chkRecordarID_ = casilla(QStringLiteral("chkRecordarID"), QStringLiteral("&Recordar ID"), 3465, 960, 1440, 225, p);

    LblUser_ = etiqueta(QStringLiteral("LblUser"), QStringLiteral("Nombre de Usuario"), p);
    TxtUser_ = cajaDeTexto(QStringLiteral("TxtUser"), 3465, 1800, 2550, 375, p);
    LblPass_ = etiqueta(QStringLiteral("LblPass"), QStringLiteral("Contraseña"), p);
    TxtPass_ = cajaDeTexto(QStringLiteral("TxtPass"), 3465, 2460, 2550, 375, p);
    TxtPass_->setEchoMode(QLineEdit::Password);

    chkRecordarUsuarioyContrasena_ = casilla(QStringLiteral("chkRecordarUsuarioyContrasena"),
                                             QStringLiteral("Recordar &Usuario y Contraseña"), 3480, 3000, 2520, 240, p);

    cmbIdioma_ = new QComboBox(p);
    cmbIdioma_->setObjectName(QStringLiteral("cmbIdioma"));
    cmbIdioma_->addItems({QStringLiteral("Español"), QStringLiteral("English"), QStringLiteral("Português")});
    // The language box takes its place in twips like the rest, but it starts hidden and this file
    // never shows it; idiomaText still reads its current item.
    cmbIdioma_->setGeometry(0, tw(360), tw(390), tw(375));

    picCancelar_ = new FlatButton(QStringLiteral("Cancelar"), QStringLiteral("lblCancelar"), QStringLiteral("Cerrar"),
                                  qColor(RGB(200, 50, 0)), p);
    picCancelar_->setGeometry(tw(465), tw(3900), tw(2550), tw(580));
    picAceptar_ = new FlatButton(QStringLiteral("Aceptar"), QStringLiteral("cmdAceptar"), QStringLiteral("Entrar"),
                                 qColor(RGB(108, 171, 22)), p);
    picAceptar_->setGeometry(tw(3465), tw(3900), tw(2550), tw(580));
    connect(picCancelar_, &FlatButton::clicked, this, [this] { lblCancelar_Click(); });
    connect(picAceptar_, &FlatButton::clicked, this, [this] { cmdAceptar_Click(); });

    Label1_ = etiqueta(QStringLiteral("Label1"), QStringLiteral("* Resolución mínima recomendada: 1366 x 768"), p);
    Label1_->setFont(fuente(7, false, true));
    Label1_->move(tw(465), tw(4680));

    picDivision_ = new ProgressStrip(p);
    picDivision_->setObjectName(QStringLiteral("picDivision"));
    picDivision_->setGeometry(0, tw(90), tw(6285), tw(90));
    picDivision_->hide();

    // These widgets send Escape and Enter through eventFilter to teclaEn. The three line edits
    // also get select-all when they take the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{txtID_, TxtUser_, TxtPass_, chkRecordarID_,
                                                      chkRecordarUsuarioyContrasena_, cmbIdioma_})
        w->installEventFilter(this);

    // The ID row and the remember and language controls start hidden. setIdFieldsVisible and
    // setRecordarUsuarioVisible are what bring the first ones back.
    for (QWidget* w : std::initializer_list<QWidget*>{LblID_, txtID_, chkRecordarID_, chkRecordarUsuarioyContrasena_,
                                                      cmbIdioma_})
        w->hide();
}

void FrmLogIn::creaPanelDeReparacion() {
    picRepararBase_ = new QWidget(this);
    picRepararBase_->setObjectName(QStringLiteral("picRepararBase"));
    picRepararBase_->setGeometry(0, tw(1620), tw(kAnchoTw), tw(5055));
    picRepararBase_->setAttribute(Qt::WA_NoMousePropagation);
    picRepararBase_->hide();
    QWidget* p = picRepararBase_;
    // Inner margin and width for the two wrapped messages, centred on the panel.
    const int margen = tw(465);
    const int ancho = tw(kAnchoTw) - 2 * margen;

    Label2_ = etiqueta(QStringLiteral("Label2"), QStringLiteral("La Base de datos Veltrano está dañada."), p);
    Label2_->setFont(fuente(14.25));
    Label2_->setAlignment(Qt::AlignCenter);
    Label2_->setWordWrap(true);
    Label2_->setGeometry(margen, tw(450), ancho, tw(900));
    Label3_ = etiqueta(QStringLiteral("Label3"),
                       QStringLiteral("Para intentar repararla es necesario realizar este proceso en una PC que tenga "
                                      "instalado el programa Microsoft Access 2007 o superior."),
                       p);
    Label3_->setFont(fuente(9.75));
    Label3_->setAlignment(Qt::AlignCenter);
    Label3_->setWordWrap(true);
    Label3_->setGeometry(margen, tw(1500), ancho, tw(1200));

    picCommand2_ = new FlatButton(QStringLiteral("Command2"), QStringLiteral("Command2"), QStringLiteral("Cancelar"),
                                  qColor(RGB(200, 50, 0)), p);
    picCommand2_->setGeometry(tw(465), tw(3900), tw(2550), tw(580));
    picmnuReparar_ = new FlatButton(QStringLiteral("mnuReparar"), QStringLiteral("mnuReparar"),
                                    QStringLiteral("Intentar reparar"), qColor(RGB(108, 171, 22)), p);
    picmnuReparar_->setGeometry(tw(3465), tw(3900), tw(2550), tw(580));
    connect(picCommand2_, &FlatButton::clicked, this, [this] { Command2_Click(); });
    connect(picmnuReparar_, &FlatButton::clicked, this, [this] { mnuReparar_Click(); });
}

void FrmLogIn::creaTimers() {
    // Each timer repeats at its interval until it is stopped. Every handler except
    // tmrAnimacion_Timer stops its own timer first, which makes those timers fire once per start.
    auto timer = [this](const char* nombre, int ms, void (FrmLogIn::*tick)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(nombre));
        t->setInterval(ms);
        // Connected by member pointer, so the handler runs on the window itself, which owns the
        // timer.
        connect(t, &QTimer::timeout, this, tick);
        return t;
    };
    tmrVisible_ = timer("tmrVisible", 100, &FrmLogIn::tmrVisible_Timer);
    tmrAnimacion_ = timer("tmrAnimacion", 500, &FrmLogIn::tmrAnimacion_Timer);
    tmrInicio_ = timer("tmrInicio", 2000, &FrmLogIn::tmrInicio_Timer);
    Timer2_ = timer("Timer2", 10, &FrmLogIn::Timer2_Timer);
    Timer3_ = timer("Timer3", 10, &FrmLogIn::Timer3_Timer);
    Tmr1_ = timer("Tmr1", 500, &FrmLogIn::Tmr1_Timer);
}

void FrmLogIn::ConfiguraFormulario() {
    Procedure p("FrmLogIn", "ConfiguraFormulario");
    p.run([&] {
        PlatformContext& c = ctx();
        const QColor azul = qColor(RGB(0, 79, 142));

        p.step(100);
        // Uses the window's screen, or the primary screen when the window has none yet; with no
        // screen at all, the stored size is left unchanged.
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            c.sngAltoPantallaPx = float(s->size().height());
            c.sngAnchoPantallaPx = float(s->size().width());
        }

        p.step(110);
        setWindowTitle(QString());
        // Parked off screen at 1×1 while it is being built. tmrVisible_Timer later gives the
        // window its real size and position.
        setGeometry(-1000, -1000, 1, 1);
        fondo(this, azul);

        p.step(120);
        for (QCheckBox* chk : {chkRecordarID_, chkRecordarUsuarioyContrasena_}) {
            fondo(chk, Qt::white);
            QPalette pal = chk->palette();
            pal.setColor(QPalette::Button, Qt::white);  // the style paints the label's box with it
            chk->setPalette(pal);
            colorDeTexto(chk, Qt::black);
        }
        for (QLabel* l : {LblID_, LblUser_, LblPass_}) colorDeTexto(l, Qt::black);

        p.step(130);
        // Moved 15 twips in from the left, and made 30 twips narrower and 15 twips shorter, so a
        // thin border of the blue window shows around the white panel.
        picdeslizante_->setGeometry(tw(15), picdeslizante_->y(), picdeslizante_->width() - tw(30),
                                    picdeslizante_->height() - tw(15));
        fondo(picdeslizante_, Qt::white);

        p.step(140);
        Progreso_->setForeColor(QColor(69, 69, 69));
        Progreso_->setBackColor(Qt::white);

        p.step(150);
        status_ = QStringLiteral("Escribe tu Nombre de usuario y Contraseña y haz clic en Entrar");

        p.step(160);
        // The repair panel is parked far below the window so it is out of view.
        // colocaPanelDeReparacion later moves it onto the login panel's geometry.
        picRepararBase_->move(picRepararBase_->x(), tw(30000));

        p.step(170);
        picSplash_->setGeometry(0, 0, tw(kAnchoTw), tw(kAltoTw));
        fondo(picSplash_, azul);
        // Centred on the splash, which covers the whole designed window.
        picLogoSplash_->move((picSplash_->width() - picLogoSplash_->width()) / 2,
                             (picSplash_->height() - picLogoSplash_->height()) / 2);
        colocaProgreso();
        lblIniciando_->setText(QStringLiteral("Iniciando"));
        // Starts 300 twips below the logo's bottom and spans the splash's width.
        lblIniciando_->setGeometry(0, picLogoSplash_->geometry().bottom() + 1 + tw(300), picSplash_->width(),
                                   lblIniciando_->sizeHint().height() + 4);

        p.step(180);
        sTextoIniciando_ = QStringLiteral("Iniciando");
        iPuntos_ = 0;
        // Counting starts from 0, so the first tick shows one dot.
        tmrAnimacion_->start();

        p.step(190);
        // All four buttons share one resting look. showRepairPanel later re-colours the two repair
        // buttons.
        for (FlatButton* b : {picAceptar_, picCancelar_, picCommand2_, picmnuReparar_})
            b->setRestColors(qColor(RGB(242, 242, 242)), Qt::black);
        picDivision_->setBackColor(QColor(192, 192, 192));
        picDivision_->setForeColor(QColor(108, 171, 22));

        p.step(200);
        colorDeTexto(Label1_, QColor(109, 125, 146));
        Label1_->setText(QStringLiteral("* Resolución mínima recomendada: 1366 x 768  |  Compilación ") +
                         QString::number(kRevision));
        Label1_->adjustSize();

        p.step(210);
        // Placed last, after the font scaling and the texts, because the right-aligned placement
        // depends on each label's size hint.
        centraEtiquetas();
    });
}

void FrmLogIn::centraEtiquetas() {
    etiquetaADerecha(LblID_, 1560, 480);
    etiquetaADerecha(LblUser_, 1500, 1860);
    etiquetaADerecha(LblPass_, 2265, 2520);
    const std::pair<QLabel*, QLineEdit*> pares[] = {{LblID_, txtID_}, {LblUser_, TxtUser_}, {LblPass_, TxtPass_}};
    // Each label is then centred vertically on the box in its row.
    for (const auto& [l, t] : pares) l->move(l->x(), t->y() + (t->height() - l->height()) / 2);
}

// ---- Timers ----

void FrmLogIn::terminaLaCarga() {
    // What the splash does not need at once (the wordmark loads a large bold face; the
    // password box's style is a style object of its own) is done while the start-up waits
    // for the splash, when the event loop first runs, at the latest as the splash shows.
    if (cargaTerminada_) return;
    // Set before the work is done, so any later call returns at once.
    cargaTerminada_ = true;
    picLogoSplash_->setPixmap(logoVeltrano(devicePixelRatioF()));
    auto* estilo = new EstiloDeContrasena;
    // The style is parented to the box so it is destroyed with it; setStyle does not take
    // ownership of a style.
    estilo->setParent(TxtPass_);
    TxtPass_->setStyle(estilo);
}

void FrmLogIn::tmrVisible_Timer() {
    ignora([&] { tmrVisible_->stop(); });
    ignora([&] { terminaLaCarga(); });
    // Hidden, resized and moved, then shown again. The centring uses the screen's full geometry,
    // not its available area.
    ignora([&] { hide(); });
    ignora([&] { resize(tw(kAnchoTw), tw(kAltoTw)); });
    ignora([&] {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s) return;
        // There is no move when no screen is found; the window is still shown at whatever place it
        // has.
        const QRect pantalla = s->geometry();
        move(pantalla.x() + (pantalla.width() - width()) / 2, pantalla.y() + (pantalla.height() - height()) / 2);
    });
    ignora([&] {
        show();
        raise();
        activaLaVentana();
    });
}

void FrmLogIn::tmrAnimacion_Timer() {
    ignora([&] {
        // The dots cycle 1, 2, 3, 1, 2, and so on, after the current text.
        iPuntos_ = iPuntos_ >= 3 ? 1 : iPuntos_ + 1;
        lblIniciando_->setText(sTextoIniciando_ + QLatin1Char(' ') + QString(iPuntos_, QLatin1Char('.')));
    });
}

void FrmLogIn::tmrInicio_Timer() {
    // Stopped first so the splash's end runs only once per start.
    tmrInicio_->stop();
    AlTerminarElSplash(*this);
}

void FrmLogIn::Timer2_Timer() {
    ignora([&] { Timer2_->stop(); });
    ignora([&] { Progreso_->hide(); });
    ignora([&] { status_.clear(); });
    ignora([&] {
        // The path-selection dialog runs modally on the stack inside the timer's tick. The
        // progress strip is hidden and the status text cleared while it is open.
        FrmSeleccionarRuta ventana(this);
        ventana.exec();
    });
    // The usual instruction is put back once the dialog has closed.
    ignora([&] { status_ = QStringLiteral("Escribe tu Nombre de usuario y Contraseña y haz clic en Entrar"); });
}

void FrmLogIn::Timer3_Timer() {
    ignora([&] { Timer3_->stop(); });
    // AlIniciarElPanel runs after the timer has stopped, outside the wrapper the other steps use.
    AlIniciarElPanel(*this);
}

void FrmLogIn::Tmr1_Timer() {
    ignora([&] { Tmr1_->stop(); });
    // Aceptar comes back 500 ms after enableTmr1.
    ignora([&] { setEntrarEnabled(true); });
}

// ---- Buttons, keys, mouse ----

void FrmLogIn::cmdAceptar_Click() {
    // onEntrar_ may be empty, in which case Aceptar and Enter do nothing.
    if (onEntrar_) onEntrar_();
}

// Unloading the window is its Form_QueryUnload; the program ends there.
void FrmLogIn::lblCancelar_Click() { CierraElLanzador(); }

void FrmLogIn::mnuReparar_Click() {
    if (onReparar_) onReparar_();
}

// The repair panel's Cancelar calls End directly instead of going through CierraElLanzador.
void FrmLogIn::Command2_Click() { End(); }

void FrmLogIn::teclaEn(CampoDelLogin campo, int keyAscii) {
    // Which action a key triggers is decided by AccionDeTeclaEnLogin from the field, the key, the
    // platform version and the three texts; this method only carries that action out.
    switch (AccionDeTeclaEnLogin(campo, keyAscii, ctx().iVersionPlataforma, txtID_->text(), TxtUser_->text(),
                                 TxtPass_->text())) {
        case AccionDeTecla::CerrarVentana: lblCancelar_Click(); break;
        case AccionDeTecla::IniciarLogin: cmdAceptar_Click(); break;
        case AccionDeTecla::FocoEnUsuario: TxtUser_->setFocus(Qt::OtherFocusReason); break;
        case AccionDeTecla::FocoEnContrasena: TxtPass_->setFocus(Qt::OtherFocusReason); break;
        case AccionDeTecla::Ninguna: break;
    }
}

bool FrmLogIn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(event);
            // Only Escape and Return or Enter are translated. Any other key leaves keyAscii at 0
            // and falls through to the base filter.
            int keyAscii = 0;
            if (k->key() == Qt::Key_Escape) keyAscii = vbKeyEscape;
            else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) keyAscii = vbKeyReturn;
            if (keyAscii == 0) break;
            CampoDelLogin campo;
            // Widgets other than these six let even Escape and Enter pass on.
            if (watched == txtID_) campo = CampoDelLogin::ID;
            else if (watched == TxtUser_) campo = CampoDelLogin::Usuario;
            else if (watched == TxtPass_) campo = CampoDelLogin::Contrasena;
            else if (watched == chkRecordarID_) campo = CampoDelLogin::RecordarID;
            else if (watched == chkRecordarUsuarioyContrasena_) campo = CampoDelLogin::RecordarUsuario;
            else if (watched == cmbIdioma_) campo = CampoDelLogin::Idioma;
            else break;
            ignora([&] { teclaEn(campo, keyAscii); });
            // Handled keys are consumed, so the boxes never see Escape or Enter themselves.
            return true;
        }
        case QEvent::FocusIn:
            // Each box selects all of its text when it takes the focus.
            if (auto* t = qobject_cast<QLineEdit*>(watched)) ignora([&] { t->selectAll(); });
            break;
        case QEvent::FocusOut:
            if (watched == txtID_) {
                // Switching to another window is not leaving the field.
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                // ReglaDeRecordarUsuarioAlSalirDelID gets the whole window, so it can read and
                // change the other fields as well.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                    ignora([&] { ReglaDeRecordarUsuarioAlSalirDelID(*this); });
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
            // Any show or hide of the three panels restores their stacking, enabled state and the
            // progress strip's owner.
            if (watched == picdeslizante_ || watched == picRepararBase_ || watched == FraUSB_) ordenaLosPaneles();
            break;
        case QEvent::Paint:
            // The splash covers the whole window, so the window itself gets no paint event.
            if (watched == picSplash_) MarcaElPrimerPintado(*this);
            break;
        case QEvent::MouseButtonDblClick:
            // The logo's double-click is consumed, so mouseDoubleClickEvent, which closes the
            // program, never receives it.
            if (watched == picLogoSplash_) {
                ignora([&] { picLogoSplash_DblClick(); });
                return true;
            }
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmLogIn::picLogoSplash_DblClick() {
    PlatformContext& c = ctx();
    // Opens only on platform version 1, with the login panel showing and the database not on this
    // PC; otherwise the double-click is swallowed and nothing happens.
    if (c.iVersionPlataforma != 1 || !loginPanelVisible() || c.bBDEnEstaPC) return;
    // Tells the dialog which window opened it before it runs modally on the stack.
    c.sFormularioQueLlama = QStringLiteral("FrmLogIn");
    FrmAbout ventana(this);
    ventana.exec();
}

void FrmLogIn::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    // A double-click on the window's own background ends the program. The panels do not pass their
    // double-clicks up because of WA_NoMousePropagation.
    lblCancelar_Click();
}

void FrmLogIn::closeEvent(QCloseEvent* event) {
    // Form_QueryUnload: the clean-up, then the end of the program.
    event->ignore();
    // The close is refused, and CierraElLanzador does the clean-up and ends the program instead.
    CierraElLanzador();
}

// ---- ILoginView ----

QString FrmLogIn::idText() const { return txtID_->text(); }
QString FrmLogIn::userText() const { return TxtUser_->text(); }
QString FrmLogIn::passText() const { return TxtPass_->text(); }
void FrmLogIn::setIdText(const QString& text) { txtID_->setText(text); }
void FrmLogIn::setUserText(const QString& text) { TxtUser_->setText(text); }
void FrmLogIn::setPassText(const QString& text) { TxtPass_->setText(text); }

// Both boxes are emptied and their text colour is set back to black.
void FrmLogIn::clearUserAndPassForTeacher() {
    for (QLineEdit* t : {TxtUser_, TxtPass_}) {
        t->clear();
        colorDeTexto(t, Qt::black);
    }
}

void FrmLogIn::setFieldsLocked(bool locked) {
    // Locked boxes become read-only rather than disabled, so they keep their look and can still
    // take the focus.
    for (QLineEdit* t : {txtID_, TxtUser_, TxtPass_}) t->setReadOnly(locked);
}

int FrmLogIn::recordarIdValue() const { return chkRecordarID_->isChecked() ? 1 : 0; }
// Only the value 1 ticks the box; 0 and any other value clear it.
void FrmLogIn::setRecordarIdValue(int value) { chkRecordarID_->setChecked(value == 1); }
int FrmLogIn::recordarUsuarioValue() const { return chkRecordarUsuarioyContrasena_->isChecked() ? 1 : 0; }
void FrmLogIn::setRecordarUsuarioValue(int value) { chkRecordarUsuarioyContrasena_->setChecked(value == 1); }
void FrmLogIn::setRecordarUsuarioVisible(bool visible) { chkRecordarUsuarioyContrasena_->setVisible(visible); }
// isHidden reports the box's own flag, so the answer holds even while the panel or the window
// around it is hidden.
bool FrmLogIn::recordarUsuarioVisible() const { return !chkRecordarUsuarioyContrasena_->isHidden(); }

void FrmLogIn::setIdFieldsVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{LblID_, txtID_, chkRecordarID_}) w->setVisible(visible);
}

bool FrmLogIn::idFieldsVisible() const { return !txtID_->isHidden(); }
QString FrmLogIn::idiomaText() const { return cmbIdioma_->currentText(); }

void FrmLogIn::activaLaVentana() {
    activateWindow();
    // The request above is answered later by the window system; without a window
    // manager (or while the window was just hidden and shown) it may never be, and the
    // focus then goes nowhere. The login window is the only window: make it active.
    if (QApplication::activeWindow() != this && QApplication::activeModalWidget() == nullptr)
        QApplication::setActiveWindow(this);
}

void FrmLogIn::focusField(Field field) {
    // Any value other than Id and User selects the password box.
    QLineEdit* t = field == Field::Id ? txtID_ : field == Field::User ? TxtUser_ : TxtPass_;
    activaLaVentana();
    t->setFocus(Qt::OtherFocusReason);
}

void FrmLogIn::setLoginPanelVisible(bool visible) {
    // Shown or hidden, the panels are re-ordered at once, without waiting for the event filter.
    picdeslizante_->setVisible(visible);
    ordenaLosPaneles();
}

QWidget* FrmLogIn::panelAlFrente() const {
    // Lowest first: a panel that takes the login panel's place stays in front of it when
    // the login comes back, and a damaged database is in front of everything.
    for (QWidget* panel : {picRepararBase_, static_cast<QWidget*>(FraUSB_), picdeslizante_})
        if (!panel->isHidden()) return panel;
    return nullptr;
}

void FrmLogIn::ordenaLosPaneles() {
    QWidget* frente = panelAlFrente();
    // A covered panel takes no keys either: Enter in a password box behind the USB frame
    // would start another login.
    for (QWidget* panel : {picdeslizante_, static_cast<QWidget*>(FraUSB_), picRepararBase_}) {
        // The stacking never changes: the repair panel always ends on top, then the USB frame,
        // then the login panel.
        panel->raise();
        // With no panel shown, all three stay enabled; otherwise only the panel in front is
        // enabled.
        panel->setEnabled(!frente || panel == frente);
    }
    // The progress bar belongs to the panel in front (the import's on the USB frame, the
    // repair's on the repair panel) or, while no panel is shown, to the splash. Moved,
    // or with the login panel back, it is hidden until the next step draws it.
    QWidget* lugar = frente == picdeslizante_ || !frente ? picSplash_ : frente;
    if (Progreso_->parentWidget() != lugar) {
        Progreso_->hide();
        // When it is re-parented the strip is hidden first, and it stays hidden until the next
        // setProgress or setProgressVisible call.
        Progreso_->setParent(lugar);
    }
    if (frente == picdeslizante_) Progreso_->hide();
    colocaProgreso();
}

bool FrmLogIn::loginPanelVisible() const { return !picdeslizante_->isHidden(); }

QString FrmLogIn::iniciandoText() const { return lblIniciando_->text(); }

void FrmLogIn::MuestraIniciandoSesion() {
    // Centred horizontally on the current width and vertically on the designed height.
    picLogoSplash_->move((width() - picLogoSplash_->width()) / 2, (tw(kAltoTw) - picLogoSplash_->height()) / 2);
    lblIniciando_->setText(QStringLiteral("Iniciando sesión"));
    lblIniciando_->setGeometry(0, picLogoSplash_->geometry().bottom() + 1 + tw(300), picSplash_->width(),
                               lblIniciando_->sizeHint().height() + 4);
    colocaProgreso();
    sTextoIniciando_ = QStringLiteral("Iniciando sesión");
    iPuntos_ = 0;
    lblIniciando_->show();
    // Twice the splash's rate, one dot every 250 ms.
    tmrAnimacion_->setInterval(250);
    tmrAnimacion_->start();
    // Events are processed around a 100 ms pause before returning to the caller.
    doEvents();
    pause(100);
    doEvents();
}

void FrmLogIn::setAnimationEnabled(bool enabled) {
    if (enabled) tmrAnimacion_->start();
    else tmrAnimacion_->stop();
}

void FrmLogIn::setIniciandoVisible(bool visible) { lblIniciando_->setVisible(visible); }

void FrmLogIn::setLogoTop(int twips) {
    picLogoSplash_->move(picLogoSplash_->x(), tw(twips));
    colocaProgreso();
}

void FrmLogIn::colocaProgreso() {
    QWidget* lugar = Progreso_->parentWidget();
    // Each owner has its own fixed place for the strip, given in twips.
    if (lugar == FraUSB_) Progreso_->move(tw(300), tw(3600));
    else if (lugar == picRepararBase_) Progreso_->move(tw(465), tw(3000));
    // On the splash: aligned with the logo's left edge, just below it and above the
    // "Iniciando" text.
    else Progreso_->move(picLogoSplash_->x(), picLogoSplash_->geometry().bottom() + 3);
}

void FrmLogIn::setEntrarVisible(bool visible) { picAceptar_->setVisible(visible); }
void FrmLogIn::setEntrarEnabled(bool enabled) { picAceptar_->setEnabled(enabled); }

void FrmLogIn::colocaPanelDeReparacion() {
    // Takes the login panel's current geometry, including the inset from ConfiguraFormulario, in
    // place of the parking place 30000 twips down.
    picRepararBase_->setGeometry(picdeslizante_->geometry());
    fondo(picRepararBase_, Qt::white);
    picRepararBase_->show();
    // The login controls are hidden one by one as well, so showing the login panel again does not
    // bring them back by itself.
    for (QWidget* w :
         std::initializer_list<QWidget*>{picdeslizante_, picAceptar_, LblUser_, LblPass_, TxtUser_, TxtPass_})
        w->hide();
}

void FrmLogIn::showRepairPanelOnStart() {
    // At start-up the message uses a different red from the one showRepairPanel sets, and the
    // buttons keep their resting look.
    colorDeTexto(Label2_, qColor(RGB(200, 50, 0)));
    colocaPanelDeReparacion();
}

void FrmLogIn::showRepairPanel() {
    // Later the message and the cancel button take the same red, and the repair button takes the
    // green of Entrar.
    colorDeTexto(Label2_, qColor(RGB(255, 61, 0)));
    picmnuReparar_->setRestColors(qColor(RGB(108, 171, 22)), Qt::white);
    picCommand2_->setRestColors(qColor(RGB(255, 61, 0)), Qt::white);
    colocaPanelDeReparacion();
}

void FrmLogIn::setStatusText(const QString& text) { status_ = text; }

// repaint paints at once instead of waiting for the event loop.
void FrmLogIn::refresh() { repaint(); }

void FrmLogIn::setProgressVisible(bool visible) {
    // Never over the login panel: with it in front nothing of the login is in progress.
    Progreso_->setVisible(visible && panelAlFrente() != picdeslizante_);
    // Raised over the other children of whatever panel or splash currently owns it.
    if (visible) Progreso_->raise();
}
void FrmLogIn::clearDivision() { picDivision_->limpia(); }
void FrmLogIn::setDivisionProgress(int percent) { BarraProgreso(picDivision_, percent, QString()); }

void FrmLogIn::setProgress(int percent) {
    // Draws the percentage on the strip wherever it currently sits.
    BarraProgreso(Progreso_, percent, QString());
    // A bar drawn is a bar to be seen; the steps that want it gone hide it.
    if (Progreso_->isHidden()) setProgressVisible(true);
}

void FrmLogIn::setRepairButtonsEnabled(bool enabled) {
    // Both repair buttons are switched together, so neither can be clicked while the other is
    // locked.
    picmnuReparar_->setEnabled(enabled);
    picCommand2_->setEnabled(enabled);
}

void FrmLogIn::setRepairPanelVisible(bool visible) {
    // Like setLoginPanelVisible, this re-orders the panels and moves the progress strip at once.
    picRepararBase_->setVisible(visible);
    ordenaLosPaneles();
}

// Starts the one-shot steps. Each handler stops its timer on the first tick, so Timer2 and Timer3
// run 10 ms after the start, Tmr1 after 500 ms and tmrInicio after 2 s.
void FrmLogIn::enableTimer2() { Timer2_->start(); }
void FrmLogIn::enableTmr1() { Tmr1_->start(); }
void FrmLogIn::enableTmrInicio() { tmrInicio_->start(); }
void FrmLogIn::enableTimer3() { Timer3_->start(); }

}  // namespace vx::gui
