/*
 * Builds the USB update frame that covers the login panel. It holds a heading, a hidden second
 * title, instructions, a scrolling list of drive options, a hidden refresh link and three flat
 * buttons, all placed in twips. Drive choice, the link, the copy and cancel buttons and each
 * Timer1 tick are forwarded to logica_, which is built around this frame. Cerrar alone goes to the
 * frame's own slot. The public setters change only what the frame shows and call nothing in
 * logica_. The frame starts hidden.
 */
#include "gui/FraUSB.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>

#include "core/Palette.h"
#include "gui/Apariencia.h"
#include "gui/FlatButton.h"

namespace vx::gui {
namespace {

// The login panel's size, which the frame covers.
constexpr int kAnchoTw = 6585;
constexpr int kAltoTw = 5055;
constexpr int kMargenTw = 300;
// The buttons run from 4320 to 4900 twips, inside the 5055-twip height.
constexpr int kArribaDeBotonesTw = 4320;
constexpr int kAltoDeBotonTw = 580;
constexpr int kSeparacionTw = 150;
// One option every 360 twips from 1620, each 375 high.
constexpr int kArribaDeOpcionesTw = 1620;
constexpr int kPasoDeOpcionesTw = 360;
constexpr int kAltoDeOpcionTw = 375;
// The list area spans 1620 to 3900 twips, so it is tw(2280) = 152 px high.
constexpr int kArribaDeActualizarTw = 3900;

}  // namespace

FraUSB::FraUSB(QWidget* parent)
    : QFrame(parent),
      logica_(*this),
      LblTitulo2_(new QLabel(this)),
      listaUSB_(new QScrollArea(this)),
      contenedorUSB_(new QWidget),
      grupoUSB_(new QButtonGroup(this)),
      lblActualizarLista_(new QLabel(this)),
      picCopiar_(new FlatButton(QStringLiteral("Copiar"), QStringLiteral("cmdCopiar"),
                                QStringLiteral("Actualizar desde USB"), qColor(RGB(108, 171, 22)), this)),
      picCancelarSincronizacion_(new FlatButton(QStringLiteral("CancelarSincronizacion"),
                                                QStringLiteral("cmdCancelarSincronizacion"),
                                                QStringLiteral("Cancelar proceso portable"), qColor(RGB(200, 50, 0)),
                                                this)),
      picCerrar_(new FlatButton(QStringLiteral("Cerrar"), QStringLiteral("lblCerrar"), QStringLiteral("Cerrar"),
                                qColor(RGB(200, 50, 0)), this)),
      Timer1_(new QTimer(this)) {
    setObjectName(QStringLiteral("FraUSB"));
    // This places the frame at 108 px down, 439 × 337 px. showFrame may replace it with the login
    // panel's geometry.
    setGeometry(0, tw(1620), tw(kAnchoTw), tw(kAltoTw));
    fondo(this, Qt::white);
    // A double-click on the frame is not one on the window.
    setAttribute(Qt::WA_NoMousePropagation);

    // The content width is tw(5985), which is 399 px.
    const int ancho = tw(kAnchoTw - 2 * kMargenTw);
    auto* encabezado = new QLabel(QStringLiteral("UNIDADES DISPONIBLES"), this);
    encabezado->setObjectName(QStringLiteral("lblUnidadesDisponibles"));
    encabezado->setFont(fuente(10, true));
    encabezado->setGeometry(tw(kMargenTw), tw(120), ancho, tw(300));

    LblTitulo2_->setObjectName(QStringLiteral("LblTitulo2"));
    LblTitulo2_->setFont(fuente(11, true));
    LblTitulo2_->setWordWrap(false);
    LblTitulo2_->move(tw(kMargenTw), tw(480));
    LblTitulo2_->hide();

    auto* instrucciones = new QLabel(
        QStringLiteral("Selecciona el dispositivo en el cual se encuentra el sistema actualizado portablemente."), this);
    instrucciones->setObjectName(QStringLiteral("lblInstrucciones"));
    instrucciones->setFont(fuente(9));
    instrucciones->setWordWrap(true);
    instrucciones->setGeometry(tw(kMargenTw), tw(840), ancho, tw(700));

    // More drives than the frame shows scroll rather than cover the buttons.
    listaUSB_->setObjectName(QStringLiteral("listaUSB"));
    listaUSB_->setFrameShape(QFrame::NoFrame);
    listaUSB_->setGeometry(tw(kMargenTw), tw(kArribaDeOpcionesTw), ancho, tw(kArribaDeActualizarTw - kArribaDeOpcionesTw));
    // The scroll area takes ownership of the container, which is created without a parent.
    listaUSB_->setWidget(contenedorUSB_);
    fondo(listaUSB_->viewport(), Qt::white);
    fondo(contenedorUSB_, Qt::white);
    // The id is the index that setDrives gives each option in the captions list.
    connect(grupoUSB_, &QButtonGroup::idClicked, this, [this](int index) { logica_.OptUSB_Click(index); });

    lblActualizarLista_->setObjectName(QStringLiteral("lblActualizarLista"));
    // The "#" target is never opened; the click arrives only as linkActivated.
    lblActualizarLista_->setText(QStringLiteral("<a href=\"#\">Actualizar lista</a>"));
    lblActualizarLista_->setFont(fuente(9));
    lblActualizarLista_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblActualizarLista_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblActualizarLista_->setGeometry(tw(kMargenTw), tw(kArribaDeActualizarTw), ancho, tw(300));
    lblActualizarLista_->hide();
    connect(lblActualizarLista_, &QLabel::linkActivated, this, [this] { logica_.lblActualizarLista_Click(); });

    // Each button is (6585 - 600 - 300) / 3 = 1895 twips wide. They start at x = 300, 2345 and
    // 4390, so the last one ends at 6285, one margin from the right edge. Each edge is rounded to
    // pixels separately.
    const int anchoDeBotonTw = (kAnchoTw - 2 * kMargenTw - 2 * kSeparacionTw) / 3;
    int x = kMargenTw;
    for (FlatButton* b : {picCopiar_, picCancelarSincronizacion_, picCerrar_}) {
        b->setGeometry(tw(x), tw(kArribaDeBotonesTw), tw(anchoDeBotonTw), tw(kAltoDeBotonTw));
        b->caption()->setFont(fuente(9));
        x += anchoDeBotonTw + kSeparacionTw;
    }
    connect(picCopiar_, &FlatButton::clicked, this, [this] { logica_.cmdCopiar_Click(); });
    connect(picCancelarSincronizacion_, &FlatButton::clicked, this,
            [this] { logica_.cmdCancelarSincronizacion_Click(); });
    // Cerrar is handled by the frame itself, not by logica_.
    connect(picCerrar_, &FlatButton::clicked, this, &FraUSB::lblCerrar_Click);
    // The filter is parented to the frame. Moving over the frame's empty area darkens all three
    // buttons.
    new HoverReset({picCopiar_, picCancelarSincronizacion_, picCerrar_}, {this}, this);

    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // The timer ticks every 2 s, but only after setTimer1Enabled(true).
    Timer1_->setInterval(2000);
    connect(Timer1_, &QTimer::timeout, this, [this] { logica_.Timer1_Timer(); });

    hide();
}

FraUSB::~FraUSB() = default;

void FraUSB::setTitulo2(const QString& caption) {
    LblTitulo2_->setText(caption);
    // Only the position is fixed, so the label is sized to its one-line text.
    LblTitulo2_->adjustSize();
    LblTitulo2_->show();
    // Raising it keeps the title in front of any sibling it overlaps.
    LblTitulo2_->raise();
}

void FraUSB::setDrives(const QStringList& captions) {
    // Each old option leaves the group before it is deleted, so ids from 0 are reused cleanly.
    for (QRadioButton* o : OptUSB_) {
        grupoUSB_->removeButton(o);
        delete o;
    }
    OptUSB_.clear();
    // The width is the viewport's width at the time of the call.
    const int ancho = listaUSB_->viewport()->width();
    for (int j = 0; j < captions.size(); ++j) {
        auto* o = new QRadioButton(captions.at(j), contenedorUSB_);
        o->setObjectName(QStringLiteral("OptUSB"));  // one control array, as the font scaling names it
        o->setFont(fuente(9));
        // Option j sits j × 360 twips down; for example, j = 2 lands at 48 px and is tw(375) = 25
        // px high.
        o->setGeometry(0, tw(j * kPasoDeOpcionesTw), ancho, tw(kAltoDeOpcionTw));
        o->show();
        grupoUSB_->addButton(o, j);
        OptUSB_ << o;
    }
    // Three drives give tw(2×360+375) = tw(1095) = 73 px. An empty list collapses the container to
    // zero.
    const int alto = captions.isEmpty() ? 0 : tw((int(captions.size()) - 1) * kPasoDeOpcionesTw + kAltoDeOpcionTw);
    contenedorUSB_->resize(ancho, alto);
}

void FraUSB::checkDrive(int index) {
    // Indexes out of range, such as -1 or one past a list that has shrunk, are ignored.
    if (index < 0 || index >= OptUSB_.size()) return;
    // The group's signals stay blocked until sinClic goes out of scope.
    const QSignalBlocker sinClic(grupoUSB_);
    OptUSB_.at(index)->setChecked(true);
}

void FraUSB::setTimer1Enabled(bool enabled) {
    // start() also restarts a running timer's 2 s interval.
    if (enabled) Timer1_->start();
    else Timer1_->stop();
}

void FraUSB::setActualizarListaVisible(bool visible) { lblActualizarLista_->setVisible(visible); }

void FraUSB::showFrame() {
    // With no login panel set, the frame keeps its current geometry, which is initially the one
    // set in the constructor.
    if (panelDeLogin_) setGeometry(panelDeLogin_->geometry());
    // The window keeps the frame in front of the login panel when a login attempt ends.
    show();
}

}  // namespace vx::gui
