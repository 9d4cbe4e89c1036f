#pragma once
// What the logic asks of the login window (FrmLogIn). The form implements it; tests
// use a fake. Logic that runs without a window (tools, tests) finds none installed.
#include <QString>

namespace vx {

class ILoginView {
public:
    virtual ~ILoginView() = default;

    // Fields of the login panel.
    virtual QString idText() const = 0;              // txtID
    virtual QString userText() const = 0;            // TxtUser
    virtual QString passText() const = 0;            // TxtPass
    virtual void setIdText(const QString& text) = 0;
    virtual void setUserText(const QString& text) = 0;
    virtual void setPassText(const QString& text) = 0;
    virtual void clearUserAndPassForTeacher() = 0;   // emptied, black text
    virtual void setFieldsLocked(bool locked) = 0;   // txtID, TxtUser, TxtPass
    virtual int recordarIdValue() const = 0;         // chkRecordarID: 0 / 1
    virtual void setRecordarIdValue(int value) = 0;
    virtual int recordarUsuarioValue() const = 0;    // chkRecordarUsuarioyContrasena: 0 / 1
    virtual void setRecordarUsuarioValue(int value) = 0;
    virtual void setRecordarUsuarioVisible(bool visible) = 0;
    virtual bool recordarUsuarioVisible() const = 0;
    virtual void setIdFieldsVisible(bool visible) = 0;  // LblID, txtID, chkRecordarID
    virtual QString idiomaText() const = 0;          // cmbIdioma
    enum class Field { Id, User, Pass };
    virtual void focusField(Field field) = 0;

    // Panels and displays.
    virtual void setLoginPanelVisible(bool visible) = 0;  // picdeslizante
    virtual void MuestraIniciandoSesion() = 0;
    virtual void setAnimationEnabled(bool enabled) = 0;   // tmrAnimacion
    virtual void setIniciandoVisible(bool visible) = 0;   // lblIniciando
    virtual void setLogoTop(int twips) = 0;
    virtual void setEntrarVisible(bool visible) = 0;      // "Entrar" and its frame
    virtual void setEntrarEnabled(bool enabled) = 0;
    // picRepararBase in place of the login panel, with "Entrar", LblUser, LblPass,
    // TxtUser and TxtPass hidden; it stays in front when the login panel is shown again.
    virtual void showRepairPanel() = 0;
    virtual void setStatusText(const QString& text) = 0;  // BarraDeEstado
    virtual void refresh() = 0;

    // Progress.
    virtual void setProgressVisible(bool visible) = 0;    // the bar "Progreso"
    virtual void setProgress(int percent) = 0;            // BarraProgreso on "Progreso"
    virtual void clearDivision() = 0;                     // picDivision
    virtual void setDivisionProgress(int percent) = 0;    // BarraProgreso on picDivision

    // One-shot timers of the window.
    virtual void enableTimer2() = 0;  // opens the database-folder dialog
    virtual void enableTmr1() = 0;    // enables "Entrar" again 500 ms later

    // Start-up. Views without the start-up timers (fakes of the login flow) ignore these.
    virtual void enableTmrInicio() {}  // leaves the splash 2 s later
    virtual void enableTimer3() {}     // focus and the damaged-database panel
    virtual bool idFieldsVisible() const { return false; }
    virtual bool loginPanelVisible() const { return false; }
    // The repair panel as the start-up shows it (title in the cancel colour, buttons at rest).
    virtual void showRepairPanelOnStart() {}
};

ILoginView* loginView();
void setLoginView(ILoginView* view);

}  // namespace vx
