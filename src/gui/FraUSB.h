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

namespace vx::gui {

class FlatButton;

class FraUSB : public QFrame, public IUsbView {
    Q_OBJECT
public:
    explicit FraUSB(QWidget* parent = nullptr);
    ~FraUSB() override;

    SincronizacionUSB& logica() { return logica_; }
    // The login panel whose place the frame takes when it is shown.
    void setPanelDeLogin(QWidget* panel) { panelDeLogin_ = panel; }

    // IUsbView
    void setTitulo2(const QString& caption) override;
    void setDrives(const QStringList& captions) override;
    void checkDrive(int index) override;
    void setTimer1Enabled(bool enabled) override;
    void setActualizarListaVisible(bool visible) override;
    void showFrame() override;

    QList<QRadioButton*> opciones() const { return OptUSB_; }
    QTimer* timer1() const { return Timer1_; }

signals:
    // "Cerrar" of the frame: the window closes as with its own "Cerrar" (lblCancelar_Click).
    void lblCerrar_Click();

private:
    SincronizacionUSB logica_;
    QLabel* LblTitulo2_;
    QScrollArea* listaUSB_;
    QWidget* contenedorUSB_;
    QButtonGroup* grupoUSB_;
    QList<QRadioButton*> OptUSB_;
    QLabel* lblActualizarLista_;
    FlatButton* picCopiar_;
    FlatButton* picCancelarSincronizacion_;
    FlatButton* picCerrar_;
    QTimer* Timer1_;
    QWidget* panelDeLogin_ = nullptr;
};

}  // namespace vx::gui
