#pragma once
// The launcher's one window: parked off-screen while it is prepared, then the splash
// with its "Iniciando" animation, the login panel, and the repair panel when the
// platform database is damaged. Its timers and handlers call the start-up and login
// logic; it implements the view that logic talks to.
#include <QWidget>
#include <functional>

#include "core/LoginView.h"
#include "login/TeclasDelLogin.h"
#include "maintenance/RepairView.h"

namespace vx {
class SincronizacionUSB;
}  // namespace vx

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace vx::gui {

class FlatButton;
class ProgressStrip;
class FraUSB;

class FrmLogIn : public QWidget, public ILoginView, public IRepairView {
    Q_OBJECT
public:
    // Form_Load: builds the controls, scales the fonts, parks the window and starts tmrVisible.
    FrmLogIn();
    ~FrmLogIn() override;

    // The window of the process: created and shown on first use (step 2 of Main),
    // only shown afterwards.
    static FrmLogIn* muestra();
    static FrmLogIn* instance();
    static void descarta();  // deletes the window without closing it (tests, restarts)

    // The USB panel's logic, which the login's USB links call while the window lives.
    SincronizacionUSB& usb();

    // What "Entrar" and "Intentar reparar" run; the program wires them.
    void setOnEntrar(std::function<void()> f) { onEntrar_ = std::move(f); }
    void setOnReparar(std::function<void()> f) { onReparar_ = std::move(f); }

    void cmdAceptar_Click();
    void lblCancelar_Click();  // unloads the window, which ends the program
    void mnuReparar_Click();
    void Command2_Click();     // ends the program at once

    QString statusText() const { return status_; }  // BarraDeEstado
    QString iniciandoText() const;
    qint16 nivelDeFuente() const { return nivelDeFuente_; }

    // ILoginView
    QString idText() const override;
    QString userText() const override;
    QString passText() const override;
    void setIdText(const QString& text) override;
    void setUserText(const QString& text) override;
    void setPassText(const QString& text) override;
    void clearUserAndPassForTeacher() override;
    void setFieldsLocked(bool locked) override;
    int recordarIdValue() const override;
    void setRecordarIdValue(int value) override;
    int recordarUsuarioValue() const override;
    void setRecordarUsuarioValue(int value) override;
    void setRecordarUsuarioVisible(bool visible) override;
    bool recordarUsuarioVisible() const override;
    void setIdFieldsVisible(bool visible) override;
    QString idiomaText() const override;
    void focusField(Field field) override;
    void setLoginPanelVisible(bool visible) override;
    void MuestraIniciandoSesion() override;
    void setAnimationEnabled(bool enabled) override;
    void setIniciandoVisible(bool visible) override;
    void setLogoTop(int twips) override;
    void setEntrarVisible(bool visible) override;
    void setEntrarEnabled(bool enabled) override;
    void showRepairPanel() override;
    void setStatusText(const QString& text) override;
    void refresh() override;
    void setProgressVisible(bool visible) override;
    void setProgress(int percent) override;
    void activaLaVentana();
    // IRepairView
    void setRepairButtonsEnabled(bool enabled) override;
    void setRepairPanelVisible(bool visible) override;
    void clearDivision() override;
    void setDivisionProgress(int percent) override;
    void enableTimer2() override;
    void enableTmr1() override;
    void enableTmrInicio() override;
    void enableTimer3() override;
    bool idFieldsVisible() const override;
    bool loginPanelVisible() const override;
    void showRepairPanelOnStart() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

signals:
    // First thing the destructor does, while the window is still whole: what was
    // linked to it is taken back here.
    void seDescarta();

private:
    void creaControles();
    void creaPanelDeLogin();
    void creaPanelDeReparacion();
    void creaTimers();
    void ConfiguraFormulario();
    void centraEtiquetas();
    void colocaPanelDeReparacion();
    void colocaProgreso();
    // The one order of the panels, and where the progress bar may show: run whenever a
    // panel is shown or hidden.
    void ordenaLosPaneles();
    QWidget* panelAlFrente() const;  // the shown panel on top, or none

    void terminaLaCarga();
    void tmrVisible_Timer();
    void tmrAnimacion_Timer();
    void tmrInicio_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Tmr1_Timer();
    void picLogoSplash_DblClick();

    void teclaEn(CampoDelLogin campo, int keyAscii);

    // Splash.
    QWidget* picSplash_ = nullptr;
    QLabel* picLogoSplash_ = nullptr;
    QLabel* lblIniciando_ = nullptr;
    // Login panel.
    QWidget* picdeslizante_ = nullptr;
    QLabel* LblID_ = nullptr;
    QLineEdit* txtID_ = nullptr;
    QCheckBox* chkRecordarID_ = nullptr;
    QLabel* LblUser_ = nullptr;
    QLineEdit* TxtUser_ = nullptr;
    QLabel* LblPass_ = nullptr;
    QLineEdit* TxtPass_ = nullptr;
    QCheckBox* chkRecordarUsuarioyContrasena_ = nullptr;
    QComboBox* cmbIdioma_ = nullptr;
    FlatButton* picCancelar_ = nullptr;
    FlatButton* picAceptar_ = nullptr;
    QLabel* Label1_ = nullptr;
    ProgressStrip* picDivision_ = nullptr;
    // Repair panel.
    QWidget* picRepararBase_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLabel* Label3_ = nullptr;
    FlatButton* picmnuReparar_ = nullptr;
    FlatButton* picCommand2_ = nullptr;
    ProgressStrip* Progreso_ = nullptr;
    FraUSB* FraUSB_ = nullptr;

    QTimer* tmrVisible_ = nullptr;
    QTimer* tmrAnimacion_ = nullptr;
    QTimer* tmrInicio_ = nullptr;
    QTimer* Timer2_ = nullptr;
    QTimer* Timer3_ = nullptr;
    QTimer* Tmr1_ = nullptr;

    QString sTextoIniciando_;
    int iPuntos_ = 0;
    bool cargaTerminada_ = false;
    QString status_;
    qint16 nivelDeFuente_ = 1;
    std::function<void()> onEntrar_;
    std::function<void()> onReparar_;
};

}  // namespace vx::gui
