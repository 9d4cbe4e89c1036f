#pragma once
// The frame "UNIDADES DISPONIBLES" of the login window: the removable drives, the
// import and cancel buttons and "Cerrar". FrmLogIn embeds it in the place of the
// login panel; the logic is SincronizacionUSB.
#include <QFrame>
#include <QList>

#include "maintenance/SincronizacionUSB.h"
#include "maintenance/UsbView.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class QScrollArea;
class QTimer;

namespace vx {

class BotonPlanoUSB;

class FraUSB : public QFrame, public IUsbView {
    Q_OBJECT
public:
    explicit FraUSB(QWidget* parent = nullptr);
    ~FraUSB() override;

    SincronizacionUSB& logica() { return logica_; }

    // IUsbView
    void setTitulo2(const QString& caption) override;
    void setDrives(const QStringList& captions) override;
    void checkDrive(int index) override;
    void setTimer1Enabled(bool enabled) override;
    void setActualizarListaVisible(bool visible) override;
    void showFrame() override;

    // For the window and its tests.
    QList<QRadioButton*> opciones() const { return OptUSB_; }
    QTimer* timer1() const { return Timer1_; }
    void botonesEnReposo();

signals:
    // "Cerrar": the window closes as its own "Cerrar" does (lblCancelar_Click).
    void cerrarPulsado();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    SincronizacionUSB logica_;
    QLabel* LblTitulo2_;
    QLabel* lblInstrucciones_;
    QScrollArea* listaUSB_;
    QWidget* contenedorUSB_;
    QButtonGroup* grupoUSB_;
    QList<QRadioButton*> OptUSB_;
    QLabel* lblActualizarLista_;
    BotonPlanoUSB* picCopiar_;
    BotonPlanoUSB* picCancelarSincronizacion_;
    BotonPlanoUSB* picCerrar_;
    QTimer* Timer1_;
};

}  // namespace vx
