#include "gui/FraUSB.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <functional>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>

namespace vx {
namespace {

// Twips of the original layout at 15 per pixel.
constexpr int px(int twips) { return twips / 15; }

constexpr int kAncho = px(6585);  // the login panel's size
constexpr int kAlto = px(5055);
constexpr int kAltoDeBoton = px(580);
constexpr int kAltoDelSubrayado = px(60);
constexpr int kArribaDeOpciones = px(1620);
constexpr int kPasoDeOpciones = px(360);
constexpr int kAltoDeOpcion = px(375);
constexpr int kArribaDeBotones = kAlto - kAltoDeBoton - 12;

const QColor kCaraEnReposo(242, 242, 242);
const QColor kVerdeAceptar(108, 171, 22);
const QColor kRojoCancelar(200, 50, 0);

}  // namespace

// A flat picture button: face, caption and a thin underline shown while the pointer
// is over it. A click on any of the three is the button's click.
class BotonPlanoUSB : public QWidget {
public:
    BotonPlanoUSB(QWidget* parent, const QString& nombre, const QString& nombreDelTexto, const QString& texto,
                  const QColor& acento)
        : QWidget(parent), texto_(new QLabel(texto, this)), subrayado_(new QWidget(this)), acento_(acento) {
        setObjectName(QStringLiteral("pic") + nombre);
        texto_->setObjectName(nombreDelTexto);
        subrayado_->setObjectName(QStringLiteral("picInferior") + nombre);
        setAttribute(Qt::WA_StyledBackground);
        subrayado_->setAttribute(Qt::WA_StyledBackground);
        texto_->setAttribute(Qt::WA_TransparentForMouseEvents);
        subrayado_->setAttribute(Qt::WA_TransparentForMouseEvents);
        texto_->setAlignment(Qt::AlignCenter);
        setCursor(Qt::PointingHandCursor);
        reposo();
    }

    void reposo() {
        subrayado_->hide();
        pinta(kCaraEnReposo, Qt::black);
    }
    bool resaltado() const { return !subrayado_->isHidden(); }
    QString texto() const { return texto_->text(); }

    std::function<void()> onClick;

protected:
    void enterEvent(QEnterEvent* event) override {
        if (!resaltado()) {
            pinta(Qt::white, acento_);
            subrayado_->setStyleSheet(QStringLiteral("background-color: %1;").arg(acento_.name()));
            subrayado_->show();
        }
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        reposo();
        QWidget::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) onClick();
        QWidget::mouseReleaseEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        texto_->setGeometry(0, 0, width(), height() - kAltoDelSubrayado);
        subrayado_->setGeometry(0, height() - kAltoDelSubrayado, width(), kAltoDelSubrayado);
        QWidget::resizeEvent(event);
    }

private:
    void pinta(const QColor& cara, const QColor& texto) {
        setStyleSheet(QStringLiteral("#%1 { background-color: %2; }").arg(objectName(), cara.name()));
        texto_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(texto.name()));
    }

    QLabel* texto_;
    QWidget* subrayado_;
    QColor acento_;
};

FraUSB::FraUSB(QWidget* parent)
    : QFrame(parent),
      logica_(*this),
      LblTitulo2_(new QLabel(this)),
      lblInstrucciones_(new QLabel(this)),
      listaUSB_(new QScrollArea(this)),
      contenedorUSB_(new QWidget),
      grupoUSB_(new QButtonGroup(this)),
      lblActualizarLista_(new QLabel(this)),
      picCopiar_(new BotonPlanoUSB(this, QStringLiteral("Copiar"), QStringLiteral("cmdCopiar"),
                                   QStringLiteral("Actualizar desde USB"), kVerdeAceptar)),
      picCancelarSincronizacion_(new BotonPlanoUSB(this, QStringLiteral("CancelarSincronizacion"),
                                                   QStringLiteral("cmdCancelarSincronizacion"),
                                                   QStringLiteral("Cancelar proceso portable"), kRojoCancelar)),
      picCerrar_(new BotonPlanoUSB(this, QStringLiteral("Cerrar"), QStringLiteral("lblCerrar"),
                                   QStringLiteral("Cerrar"), kRojoCancelar)),
      Timer1_(new QTimer(this)) {
    setObjectName(QStringLiteral("FraUSB"));
    setFixedSize(kAncho, kAlto);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#FraUSB { background-color: white; }"));
    setMouseTracking(true);

    auto* encabezado = new QLabel(QStringLiteral("UNIDADES DISPONIBLES"), this);
    encabezado->setObjectName(QStringLiteral("lblUnidadesDisponibles"));
    QFont negrita = encabezado->font();
    negrita.setBold(true);
    encabezado->setFont(negrita);
    encabezado->setGeometry(px(300), px(120), kAncho - px(600), px(300));

    LblTitulo2_->setObjectName(QStringLiteral("LblTitulo2"));
    LblTitulo2_->setWordWrap(false);
    LblTitulo2_->move(px(300), px(480));
    LblTitulo2_->hide();

    lblInstrucciones_->setText(
        QStringLiteral("Selecciona el dispositivo en el cual se encuentra el sistema actualizado portablemente."));
    lblInstrucciones_->setWordWrap(true);
    lblInstrucciones_->setGeometry(px(300), px(840), kAncho - px(600), px(660));

    // The options keep their places (one every 360 twips from 1620); more drives than
    // the frame shows scroll instead of covering the buttons.
    listaUSB_->setObjectName(QStringLiteral("listaUSB"));
    listaUSB_->setFrameShape(QFrame::NoFrame);
    listaUSB_->setStyleSheet(QStringLiteral("background: transparent;"));
    listaUSB_->setGeometry(px(300), kArribaDeOpciones, kAncho - px(600), kArribaDeBotones - px(420) - kArribaDeOpciones);
    listaUSB_->setWidget(contenedorUSB_);
    listaUSB_->setWidgetResizable(false);
    connect(grupoUSB_, &QButtonGroup::idClicked, this, [this](int index) { logica_.OptUSB_Click(index); });

    lblActualizarLista_->setObjectName(QStringLiteral("lblActualizarLista"));
    lblActualizarLista_->setText(QStringLiteral("<a href=\"#\">Actualizar lista</a>"));
    lblActualizarLista_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblActualizarLista_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblActualizarLista_->setGeometry(kAncho - px(2700), kArribaDeBotones - px(390), px(2400), px(300));
    lblActualizarLista_->hide();
    connect(lblActualizarLista_, &QLabel::linkActivated, this, [this] { logica_.lblActualizarLista_Click(); });

    const int ancho = (kAncho - px(300) * 2 - px(150) * 2) / 3;
    int x = px(300);
    for (BotonPlanoUSB* b : {picCopiar_, picCancelarSincronizacion_, picCerrar_}) {
        b->setGeometry(x, kArribaDeBotones, ancho, kAltoDeBoton);
        x += ancho + px(150);
    }
    picCopiar_->onClick = [this] { logica_.cmdCopiar_Click(); };
    picCancelarSincronizacion_->onClick = [this] { logica_.cmdCancelarSincronizacion_Click(); };
    picCerrar_->onClick = [this] { emit cerrarPulsado(); };

    Timer1_->setObjectName(QStringLiteral("Timer1"));
    Timer1_->setInterval(2000);
    connect(Timer1_, &QTimer::timeout, this, [this] { logica_.Timer1_Timer(); });

    hide();
}

FraUSB::~FraUSB() = default;

void FraUSB::setTitulo2(const QString& caption) {
    LblTitulo2_->setText(caption);
    LblTitulo2_->adjustSize();
    LblTitulo2_->show();
    LblTitulo2_->raise();
}

void FraUSB::setDrives(const QStringList& captions) {
    for (QRadioButton* o : OptUSB_) {
        grupoUSB_->removeButton(o);
        delete o;
    }
    OptUSB_.clear();
    for (int j = 0; j < captions.size(); ++j) {
        auto* o = new QRadioButton(captions.at(j), contenedorUSB_);
        o->setObjectName(QStringLiteral("OptUSB_%1").arg(j));
        o->setGeometry(0, j * kPasoDeOpciones, listaUSB_->width() - 20, kAltoDeOpcion);
        o->show();
        grupoUSB_->addButton(o, j);
        OptUSB_ << o;
    }
    contenedorUSB_->resize(listaUSB_->width() - 20,
                           captions.isEmpty() ? 0 : (int(captions.size()) - 1) * kPasoDeOpciones + kAltoDeOpcion);
}

void FraUSB::checkDrive(int index) {
    if (index >= 0 && index < OptUSB_.size()) {
        const QSignalBlocker block(grupoUSB_);
        OptUSB_.at(index)->setChecked(true);
    }
}

void FraUSB::setTimer1Enabled(bool enabled) {
    if (enabled) Timer1_->start();
    else Timer1_->stop();
}

void FraUSB::setActualizarListaVisible(bool visible) { lblActualizarLista_->setVisible(visible); }

void FraUSB::showFrame() {
    show();
    raise();
}

void FraUSB::botonesEnReposo() {
    for (BotonPlanoUSB* b : {picCopiar_, picCancelarSincronizacion_, picCerrar_})
        if (b->resaltado()) b->reposo();
}

void FraUSB::mouseMoveEvent(QMouseEvent* event) {
    botonesEnReposo();
    QFrame::mouseMoveEvent(event);
}

}  // namespace vx
