/*
 * Builds and runs the modal profile-confirmation dialog that serves as the IAutentificarView. The
 * constructor creates a sliding panel holding a field panel with an instruction strip and a
 * notice, plus a welcome strip and two close marks, then calls Form_Load. Form_Load scales the
 * fonts, applies the look and layout taken from aspectoDeAutentificar, and loads the values from
 * valoresDeAutentificar. Every edit of the four checked fields re-runs AceptarHabilitado to enable
 * Aceptar. Aceptar hands the form to cmdAceptar_Click, which works through texto, enfoca,
 * restauraAceptar, muestraBienvenida and cierra. One event filter catches Escape, which cancels,
 * and Enter, which walks the focus down the fields or submits.
 */
#include "gui/FrmAutentificar.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>

#include "core/Palette.h"
#include "core/Procedure.h"
#include "gui/Apariencia.h"
#include "gui/FlatButton.h"
#include "gui/FontScaling.h"
#include "gui/MarcaDeCierre.h"
#include "profile/Autentificar.h"
#include "profile/CamposOK.h"
#include "profile/Perfil.h"

namespace vx {
namespace {

// Twips to pixels at 15 twips per pixel with integer division: 240 twips give 16 pixels, 360 give
// 24, and 30 give 2.
constexpr int px(int twips) { return twips / 15; }

// Geometry (pixels; the form's own values are given in twips where it has them).
constexpr int kMargenSuperior = px(240);  // picdeslizante's top
constexpr int kIzquierda = px(360);       // left edge of the fields and of Picture3
constexpr int kAltoDeCaja = px(375);
constexpr int kAltoInstruccion = 52;
constexpr int kAnchoContrasena = px(3000);
constexpr int kAnchoDatos = px(10980);
constexpr int kAvisoIzquierda = px(7245), kAvisoArriba = px(1800), kAvisoAncho = px(3735), kAvisoAlto = px(3435);
constexpr int kAceptarAncho = px(2550), kAceptarAlto = px(580);
constexpr int kCancelarLado = px(495);
// The login window's designed size less 30 twips: 6555 by 6645 twips, which is 437 by 443 pixels.
constexpr int kAnchoPorOmision = px(6585 - 30), kAltoPorOmision = px(6675 - 30);

const QColor kBlanco(Qt::white), kNegro(Qt::black);

// Takes an ordered list of families, so the first family installed on the machine is the one that
// gets used.
QFont fuente(const QStringList& familias, qreal puntos, bool negrita = false) {
    QFont f;
    f.setFamilies(familias);
    f.setPointSizeF(puntos);
    f.setBold(negrita);
    return f;
}
QFont fuenteDeCaja() { return fuente({QStringLiteral("Calibri"), QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans")}, 11.25); }
QFont fuenteDeEtiqueta(qreal puntos = 9, bool negrita = false) {
    return fuente({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")}, puntos, negrita);
}

// Entering a box puts the caret at the start and selects as many characters as the
// trimmed text has.
class CajaDeTexto : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base handler runs first so the normal focus handling is kept. The selection then starts
    // at 0 and is as long as the trimmed text, so for " abc " it covers " ab".
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        setSelection(0, int(text().trimmed().size()));
    }
};

// adjustSize fits the label to its text and font when it is created; labels that are only moved
// later keep this size.
QLabel* etiqueta(QWidget* parent, const char* nombre, const QString& texto, const QFont& font) {
    auto* l = new QLabel(texto, parent);
    l->setObjectName(QString::fromUtf8(nombre));
    l->setFont(font);
    l->adjustSize();
    return l;
}

QLineEdit* cajaDeTexto(QWidget* parent, const char* nombre) {
    auto* c = new CajaDeTexto(parent);
    c->setObjectName(QString::fromUtf8(nombre));
    c->setFont(fuenteDeCaja());
    return c;
}

// Gives the colour as #rrggbb for use inside the style sheet.
QString colorCss(const QColor& c) { return c.name(); }

}  // namespace

// frmQueLlama_ is a QPointer, so if the calling window is deleted while the form exists it reads
// as null, and the size and position fall back to their defaults.
FrmAutentificar::FrmAutentificar(QWidget* frmQueLlama)
    : QDialog(frmQueLlama, Qt::Dialog | Qt::FramelessWindowHint), frmQueLlama_(frmQueLlama) {
    setObjectName(QStringLiteral("FrmAutentificar"));
    setModal(true);

    picdeslizante_ = new QWidget(this);
    picdeslizante_->setObjectName(QStringLiteral("picdeslizante"));
    // The sliding panel can take the focus; showEvent gives it the focus, and Enter on it submits
    // through teclaEnter.
    picdeslizante_->setFocusPolicy(Qt::StrongFocus);
    // Without WA_StyledBackground the style sheet would not paint the background of these plain
    // QWidget panels.
    picdeslizante_->setAttribute(Qt::WA_StyledBackground);

    PicDatos_ = new QWidget(picdeslizante_);
    PicDatos_->setObjectName(QStringLiteral("PicDatos"));
    PicDatos_->setAttribute(Qt::WA_StyledBackground);

    picInst_ = new QWidget(PicDatos_);
    picInst_->setObjectName(QStringLiteral("picInst"));
    picInst_->setAttribute(Qt::WA_StyledBackground);
    LblInst_ = etiqueta(picInst_, "LblInst", QString(), fuenteDeEtiqueta(9, true));
    LblInst_->setWordWrap(true);
    LblInst_->setAlignment(Qt::AlignCenter);

    Picture3_ = new QWidget(picdeslizante_);
    Picture3_->setObjectName(QStringLiteral("Picture3"));
    Picture3_->setAttribute(Qt::WA_StyledBackground);
    LblNombre_ = etiqueta(Picture3_, "LblNombre", QString(), fuenteDeEtiqueta(14.25, true));
    LblCorreo_ = etiqueta(Picture3_, "LblCorreo", QString(), fuenteDeEtiqueta());

    LblNombres_ = etiqueta(PicDatos_, "LblNombres", QStringLiteral("Nombre(s)"), fuenteDeEtiqueta());
    TxtNombre_ = cajaDeTexto(PicDatos_, "TxtNombre");
    LblApellidos_ = etiqueta(PicDatos_, "LblApellidos", QStringLiteral("Apellido(s)"), fuenteDeEtiqueta());
    TxtApellidos_ = cajaDeTexto(PicDatos_, "TxtApellidos");
    LblUsuario_ = etiqueta(PicDatos_, "LblUsuario", QStringLiteral("Nombre de Usuario"), fuenteDeEtiqueta());
    TxtUsuario_ = cajaDeTexto(PicDatos_, "TxtUsuario");
    // The login name can only be read, never edited, and colocaControles hides the whole row.
    TxtUsuario_->setReadOnly(true);
    TxtUsuario_->setEnabled(false);
    Label4_ = etiqueta(PicDatos_, "Label4", QStringLiteral("(Máximo 20 caracteres)"), fuenteDeEtiqueta(8.25));
    LblContrasena_ = etiqueta(PicDatos_, "LblContraseña", QStringLiteral("Contraseña"), fuenteDeEtiqueta());
    TxtContrasena_ = cajaDeTexto(PicDatos_, "TxtContraseña");
    TxtContrasena_->setEchoMode(QLineEdit::Password);
    Label3_ = etiqueta(PicDatos_, "Label3", QStringLiteral("(Solo letras y números)"), fuenteDeEtiqueta(8.25));
    ChkVerPassword_ = new QCheckBox(QStringLiteral("Mostrar contraseña"), PicDatos_);
    ChkVerPassword_->setObjectName(QStringLiteral("ChkVerPassword"));
    ChkVerPassword_->setFont(fuenteDeEtiqueta());
    ChkVerPassword_->setToolTip(QStringLiteral("Mostrar la contraseña"));
    ChkVerPassword_->adjustSize();
    LblEmail_ = etiqueta(PicDatos_, "LblEmail", QStringLiteral("E-mail"), fuenteDeEtiqueta());
    TxtCorreo_ = cajaDeTexto(PicDatos_, "TxtCorreo");
    // This hidden box keeps the e-mail as it was loaded; CargaFormulario fills it together with
    // TxtCorreo_.
    txtMailAnterior_ = cajaDeTexto(PicDatos_, "txtMailAnterior");
    txtMailAnterior_->hide();

    Picture2_ = new QWidget(PicDatos_);
    Picture2_->setObjectName(QStringLiteral("Picture2"));
    Picture2_->setAttribute(Qt::WA_StyledBackground);
    Label1_ = etiqueta(Picture2_, "Label1", QStringLiteral("IMPORTANTE:"), fuenteDeEtiqueta(9, true));
    Label2_ = etiqueta(Picture2_, "Label2", QStringLiteral("Asegúrate que todos tus datos estén escritos correctamente."),
                       fuenteDeEtiqueta(8.25));
    Label2_->setWordWrap(true);

    picAceptar_ = new gui::FlatButton(QStringLiteral("Aceptar"), QStringLiteral("cmdAceptar"), QString(),
                                      gui::qColor(colores().ColorVerdeAceptar), picdeslizante_);
    picAceptar_->caption()->setFont(fuenteDeEtiqueta(14.25));
    connect(picAceptar_, &gui::FlatButton::clicked, this, [this] { aceptar(); });
    new gui::HoverReset({picAceptar_}, {this, picdeslizante_, PicDatos_, Picture3_}, this);

    // The two marks draw in opposite colours and share one handler; aplicaEsquema shows only the
    // mark that suits the scheme.
    cmdCancelarNegro_ = new MarcaDeCierre(this, kBlanco);
    cmdCancelarNegro_->setObjectName(QStringLiteral("cmdCancelarNegro"));
    cmdCancelarNegro_->onClick = [this] { cmdCancelarNegro_Click(); };
    cmdCancelarBlanco_ = new MarcaDeCierre(this, kNegro);
    cmdCancelarBlanco_->setObjectName(QStringLiteral("cmdCancelarBlanco"));
    cmdCancelarBlanco_->onClick = [this] { cmdCancelarNegro_Click(); };

    // Only these four boxes re-evaluate Aceptar. The login-name box is left out because it cannot
    // be edited.
    for (QLineEdit* c : {TxtNombre_, TxtApellidos_, TxtCorreo_, TxtContrasena_})
        connect(c, &QLineEdit::textChanged, this, [this] { reevaluaAceptar(); });
    connect(ChkVerPassword_, &QCheckBox::toggled, this, [this] { ChkVerPassword_Click(); });
    // These widgets send their keys through eventFilter. picdeslizante_ is among them because it
    // holds the focus when the form first shows.
    for (QObject* o : std::initializer_list<QObject*>{TxtNombre_, TxtApellidos_, TxtUsuario_, TxtContrasena_, TxtCorreo_,
                                                      ChkVerPassword_, picdeslizante_})
        o->installEventFilter(this);

    // Form_Load runs inside the constructor, so the form is fully styled and filled before the
    // caller shows or executes it.
    Form_Load();
}

FrmAutentificar::~FrmAutentificar() = default;

void FrmAutentificar::Form_Load() {
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("Form_Load"));
    p.run([&] {
        p.step(100);
        gui::AjustarTamanoDeFuenteDeFormulario(this, nivelDeFuente_, QString());
        p.step(110);
        ConfigurarFormulario();
        p.step(120);
        CargaFormulario();
    });
}

void FrmAutentificar::ConfigurarFormulario() {
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("ConfigurarFormulario"));
    p.run([&] {
        p.step(100);
        const AspectoDeAutentificar aspecto = aspectoDeAutentificar();
        setWindowTitle(aspecto.titulo);
        // Never smaller than the login window less 30 twips, which is what it covers.
        const QSize minimo(kAnchoPorOmision, kAltoPorOmision);
        // For example, a 450×460 caller gives 448×458, which is larger than 437×443 and is used as
        // it is; a smaller caller, or none, gives 437×443.
        const QSize llamador = frmQueLlama_ ? frmQueLlama_->size() - QSize(px(30), px(30)) : minimo;
        // The size is fixed before colocaControles, because every position there is computed from
        // width() and height().
        setFixedSize(llamador.expandedTo(minimo));
        Picture3_->hide();

        p.step(110);
        // The scheme is applied before the layout. The visibility it gives the close marks is not
        // changed again here or in colocaControles.
        aplicaEsquema(aspecto.esquemaOscuro);

        p.step(120);
        colocaControles();

        p.step(130);
        // The look decides whether the password box can be typed in; when it cannot, teclaEnter
        // skips it.
        TxtContrasena_->setEnabled(aspecto.contrasenaHabilitada);

        p.step(140);
        LblCorreo_->setText(aspecto.bienvenida);
        LblNombre_->setText(aspecto.nombre);
        Label2_->show();
        LblInst_->show();
        // Hidden here; CargaFormulario shows the notice again only when the look sets
        // avisoParaAlumno.
        Picture2_->hide();
        picAceptar_->caption()->setText(QStringLiteral("Aceptar"));
        LblInst_->setText(aspecto.instruccion);
    });
}

void FrmAutentificar::aplicaEsquema(bool oscuro) {
    const ColoresOficiales& c = colores();
    const QColor fondo = oscuro ? kNegro : kBlanco;
    const QColor texto = oscuro ? kBlanco : kNegro;
    const QColor franja = gui::qColor(oscuro ? c.ColorGrisOscuro : c.ColorGrisPizarra);
    // One sheet for the whole form: the boxes' masking character is taken from it when
    // they are polished, which a sheet of their own would come too late for.
    // Light scheme: boxes with a single-line border; dark scheme: boxes without one.
    // The accept caption is left out: its colours follow the pointer.
    QString hoja = QStringLiteral(
                       "QDialog#FrmAutentificar, #picdeslizante, #PicDatos, #Picture2, #Picture3 "
                       "{ background-color: %1; }"
                       "#picInst { background-color: %2; }"
                       "#PicDatos QLabel, #Picture3 QLabel { color: %3; background: transparent; }"
                       "QLabel#LblInst { color: white; }"
                       "QLineEdit { background-color: white; color: black; padding: 0px 4px; "
                       "lineedit-password-character: 42; %4 }"
                       "QLineEdit:disabled { background-color: %5; color: #6d6d6d; }")
                       .arg(colorCss(fondo), colorCss(franja), colorCss(texto),
                            oscuro ? QStringLiteral("border: none;") : QStringLiteral("border: 1px solid #7a7a7a;"),
                            oscuro ? QStringLiteral("#a0a0a0") : QStringLiteral("#f0f0f0"));
    // Only the light scheme marks the focused box with a coloured border; the dark scheme's boxes
    // stay without a border when focused.
    if (!oscuro) hoja += QStringLiteral("QLineEdit:focus { border: 1px solid %1; }").arg(colorCss(gui::qColor(c.ColorAzulInstitucional)));
    setStyleSheet(hoja);

    // Through the palette, so the style still draws a white, outlined box in either scheme.
    QPalette paleta = ChkVerPassword_->palette();
    // The label text and the background follow the scheme, while Base and Text stay white and
    // black whatever the scheme.
    paleta.setColor(QPalette::WindowText, texto);
    paleta.setColor(QPalette::Window, fondo);
    paleta.setColor(QPalette::Base, kBlanco);
    paleta.setColor(QPalette::Text, kNegro);
    ChkVerPassword_->setPalette(paleta);

    // At rest the button takes the scheme's button colour and text colour. Under the pointer it
    // takes the background and a green, given in the same order.
    picAceptar_->setRestColors(gui::qColor(oscuro ? c.ColorBotonOscuro : c.ColorBotonClaro), texto);
    picAceptar_->setHoverColors(fondo, gui::qColor(oscuro ? c.ColorVerdeClaro : c.ColorVerdeAceptar));
    cmdCancelarBlanco_->setVisible(!oscuro);
    cmdCancelarNegro_->setVisible(oscuro);
}

void FrmAutentificar::colocaControles() {
    const int ancho = width();
    // For example, a 437-pixel form with the 24-pixel margin on each side leaves 389 pixels for
    // the boxes that span the full width.
    const int anchoVisible = ancho - 2 * kIzquierda;
    picdeslizante_->setGeometry(0, kMargenSuperior, ancho, height() - kMargenSuperior);
    const int altoPanel = picdeslizante_->height();
    // The field panel is always kAnchoDatos wide (732 pixels). A form of the default width
    // therefore shows only its left part.
    PicDatos_->setGeometry(0, 0, kAnchoDatos, altoPanel);

    // The strip spans what the form shows of the field panel, so its text stays centred.
    picInst_->setGeometry(0, 0, qMin(kAnchoDatos, ancho), kAltoInstruccion);
    // The label is inset 12 pixels on each side and 4 pixels from the top and bottom of the strip.
    LblInst_->setGeometry(12, 4, picInst_->width() - 24, kAltoInstruccion - 8);

    // The welcome strip sits at the same height as the instruction strip. It stays hidden until
    // muestraBienvenida shows it and raises it over the strip.
    Picture3_->setGeometry(kIzquierda, 0, anchoVisible, kAltoInstruccion);
    LblNombre_->setGeometry(0, 2, anchoVisible, 28);
    LblCorreo_->setGeometry(0, 30, anchoVisible, 20);

    // Puts the label at its own top and the box at its own top, both on the left margin, with the
    // shared box height.
    auto fila = [&](QLabel* etiquetaDeFila, QLineEdit* caja, int arribaEtiqueta, int arribaCaja, int anchoCaja) {
        etiquetaDeFila->move(kIzquierda, arribaEtiqueta);
        caja->setGeometry(kIzquierda, arribaCaja, anchoCaja, kAltoDeCaja);
    };
    fila(LblNombres_, TxtNombre_, 64, 83, anchoVisible);
    fila(LblApellidos_, TxtApellidos_, 128, 147, anchoVisible);
    fila(LblUsuario_, TxtUsuario_, 192, 211, kAnchoContrasena);
    // Placed 75 twips (5 pixels) below the top of the login-name box and 8 pixels to the right of
    // it, even though the row is then hidden.
    Label4_->move(kIzquierda + kAnchoContrasena + 8, 211 + px(75));
    // The login-name row is not used on this form.
    LblUsuario_->hide();
    TxtUsuario_->hide();
    Label4_->hide();

    // From the password down, positions come from twips: the password box at 3160 twips lands at
    // 210 pixels and the e-mail box at 4440 twips at 296.
    fila(LblContrasena_, TxtContrasena_, px(2880), px(3160), kAnchoContrasena);
    Label3_->move(kIzquierda + kAnchoContrasena + 8, TxtContrasena_->y() + px(75));
    // The check box sits 60 twips (4 pixels) under the password box.
    ChkVerPassword_->move(kIzquierda, TxtContrasena_->y() + TxtContrasena_->height() + px(60));
    fila(LblEmail_, TxtCorreo_, px(4140), px(4440), anchoVisible);
    // The name boxes take the password box's height.
    TxtNombre_->setFixedHeight(TxtContrasena_->height());
    TxtApellidos_->setFixedHeight(TxtContrasena_->height());

    // Aceptar sits against the right margin, 12 pixels above the bottom of the panel.
    picAceptar_->setGeometry(ancho - kIzquierda - kAceptarAncho, altoPanel - kAceptarAlto - 12, kAceptarAncho,
                             kAceptarAlto);

    // The students' notice goes beside the fields when the form is as wide as the field
    // panel; on a narrower form (the login window's size) it sits under the e-mail box.
    if (ancho >= kAnchoDatos) {
        // At the default width of 437 pixels this branch is not taken; it needs a form at least
        // 732 pixels wide.
        Picture2_->setGeometry(kAvisoIzquierda, kAvisoArriba, kAvisoAncho, kAvisoAlto);
        Label1_->move(0, 0);
        Label2_->setGeometry(0, Label1_->height() + 4, kAvisoAncho, 40);
    } else {
        // Worked at the default size: the e-mail box ends at 321, so the notice starts at 329. The
        // panel is 427 tall, which puts Aceptar at 377, so the notice is 42 pixels high.
        const int arriba = TxtCorreo_->y() + TxtCorreo_->height() + 8;
        Picture2_->setGeometry(kIzquierda, arriba, anchoVisible, picAceptar_->y() - arriba - 6);
        Label1_->move(0, 0);
        Label2_->setGeometry(0, Label1_->height() + 1, anchoVisible, Picture2_->height() - Label1_->height() - 1);
        Label2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // The marks are children of the dialog rather than of the panel, so the panel's offset is
    // added. At the default size the marks sit at (24, 393), level with Aceptar. raise keeps them
    // above the panel.
    const QPoint cancelar(Picture3_->x() + picdeslizante_->x(), picAceptar_->y() + picdeslizante_->y());
    for (MarcaDeCierre* m : {cmdCancelarNegro_, cmdCancelarBlanco_}) {
        m->setGeometry(QRect(cancelar, QSize(kCancelarLado, kCancelarLado)));
        m->raise();
    }
}

void FrmAutentificar::CargaFormulario() {
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("CargaFormulario"));
    p.run([&] {
        p.step(100);
        PicDatos_->show();
        // Disabled first; reevaluaAceptar below then decides from the loaded values.
        picAceptar_->setEnabled(false);
        p.step(110);
        const ValoresDeAutentificar v = valoresDeAutentificar();
        TxtNombre_->setText(v.nombre);
        TxtApellidos_->setText(v.apellidos);
        TxtUsuario_->setText(v.usuario);
        TxtCorreo_->setText(v.correo);
        txtMailAnterior_->setText(v.correo);
        TxtContrasena_->setText(v.contrasena);
        // setText emits textChanged only when the text actually changes, so an empty value that
        // stays empty would never re-check Aceptar by itself.
        reevaluaAceptar();  // also when a value was loaded empty
        p.step(120);
        // The look is asked for again here rather than reusing the copy from ConfigurarFormulario.
        if (aspectoDeAutentificar().avisoParaAlumno) Picture2_->show();
    });
}

void FrmAutentificar::reevaluaAceptar() {
    picAceptar_->setEnabled(
        AceptarHabilitado(TxtNombre_->text(), TxtApellidos_->text(), TxtCorreo_->text(), TxtContrasena_->text()));
}

// Reads the button's current state, so it reflects the last call to reevaluaAceptar rather than
// making a fresh check.
bool FrmAutentificar::aceptarHabilitado() const { return picAceptar_->isEnabled(); }

void FrmAutentificar::ChkVerPassword_Click() {
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("ChkVerPassword_Click"));
    p.run([&] {
        p.step(100);
        const bool ver = ChkVerPassword_->isChecked();
        // The tooltip names what the next click will do: it says hide while the password is shown,
        // and show while it is masked.
        TxtContrasena_->setEchoMode(ver ? QLineEdit::Normal : QLineEdit::Password);
        ChkVerPassword_->setToolTip(ver ? QStringLiteral("Ocultar la contraseña") : QStringLiteral("Mostrar la contraseña"));
    });
}

void FrmAutentificar::cmdCancelarNegro_Click() {
    Procedure p(QStringLiteral("FrmAutentificar"), QStringLiteral("cmdCancelarNegro_Click"));
    p.run([&] {
        p.step(100);
        reject();
    });
}

// Hands this form, as the view, to cmdAceptar_Click; the Enter keys reach it through this method
// as well.
void FrmAutentificar::aceptar() { cmdAceptar_Click(*this); }

// Maps a field to its box. texto and enfoca use the result without checking it, so they expect one
// of the five listed values.
QLineEdit* FrmAutentificar::caja(Campo campo) const {
    switch (campo) {
        case Campo::Nombre: return TxtNombre_;
        case Campo::Apellidos: return TxtApellidos_;
        case Campo::Usuario: return TxtUsuario_;
        case Campo::Contrasena: return TxtContrasena_;
        case Campo::Correo: return TxtCorreo_;
    }
    return nullptr;
}

QString FrmAutentificar::texto(Campo campo) const { return caja(campo)->text(); }

void FrmAutentificar::enfoca(Campo campo) { caja(campo)->setFocus(Qt::OtherFocusReason); }

void FrmAutentificar::restauraAceptar() { picAceptar_->showRest(); }

void FrmAutentificar::muestraBienvenida(const QString& nombre) {
    LblNombre_->setText(nombre);
    Picture3_->show();
    Picture3_->raise();
}

void FrmAutentificar::cierra() { accept(); }

// Returns true when it handled the Enter, which eventFilter then consumes; false lets the base
// filter have the key.
bool FrmAutentificar::teclaEnter(QObject* watched) {
    // Focus only moves to a box the user can reach, meaning one that is both enabled and visible;
    // the lambda reports whether it moved.
    auto enfocaSiSePuede = [](QWidget* w) {
        if (w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    };
    // With the login-name row hidden, Enter in the surname box goes to the password box. It goes
    // on to the e-mail box when the look has disabled the password.
    if (watched == TxtNombre_) {
        enfocaSiSePuede(TxtApellidos_);
    } else if (watched == TxtApellidos_) {
        // A box that cannot take the focus hands it on to the next one.
        if (!enfocaSiSePuede(TxtUsuario_) && !enfocaSiSePuede(TxtContrasena_)) enfocaSiSePuede(TxtCorreo_);
    } else if (watched == TxtUsuario_) {
        if (!enfocaSiSePuede(TxtContrasena_)) enfocaSiSePuede(TxtCorreo_);
    } else if (watched == TxtContrasena_ || watched == ChkVerPassword_) {
        enfocaSiSePuede(TxtCorreo_);
    } else if (watched == TxtCorreo_) {
        // Enter in the e-mail box submits only while Aceptar is enabled. On the sliding panel,
        // Enter submits without that check.
        if (picAceptar_->isEnabled()) aceptar();
    } else if (watched == picdeslizante_) {
        aceptar();
    } else {
        return false;
    }
    return true;
}

// Escape cancels from any filtered widget. Every other key or event goes to the base filter,
// except Enter, which teclaEnter handles.
bool FrmAutentificar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            cmdCancelarNegro_Click();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return teclaEnter(watched);
    }
    return QDialog::eventFilter(watched, event);
}

void FrmAutentificar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Over the calling window, inset by the 30 twips the form is smaller.
    if (frmQueLlama_) {
        const QRect r = frmQueLlama_->geometry();
        // Centred on the caller. With the form 2 pixels smaller in each direction, this leaves a
        // 1-pixel inset on every side.
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    } else if (const QScreen* s = screen()) {
        // With no caller, the form is centred on the available area of its screen.
        move(s->availableGeometry().center() - rect().center());
    }
    // Each time the form is shown it is activated and the focus goes to the sliding panel, so the
    // first Enter reaches teclaEnter's submit branch.
    activateWindow();
    picdeslizante_->setFocus(Qt::OtherFocusReason);
}

}  // namespace vx
