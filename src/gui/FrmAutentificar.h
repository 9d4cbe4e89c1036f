#pragma once
// The profile confirmation form, shown modally over the login window when an account
// is not confirmed yet. Its logic lives in src/profile; the form only shows it.
#include <QDialog>
#include <QPointer>

#include "profile/AutentificarView.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vx {

class MarcaDeCierre;
namespace gui {
class FlatButton;
}

class FrmAutentificar : public QDialog, public IAutentificarView {
    Q_OBJECT
public:
    // frmQueLlama: the calling window; the form covers it (its size less 30 twips).
    explicit FrmAutentificar(QWidget* frmQueLlama = nullptr);
    ~FrmAutentificar() override;

    // IAutentificarView
    QString texto(Campo campo) const override;
    void enfoca(Campo campo) override;
    void restauraAceptar() override;
    void muestraBienvenida(const QString& nombre) override;
    void cierra() override;

    // The accept button as a user sees it (enabled by the four-field rule).
    bool aceptarHabilitado() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void ConfigurarFormulario();
    void CargaFormulario();
    void colocaControles();
    void aplicaEsquema(bool oscuro);
    void reevaluaAceptar();
    void ChkVerPassword_Click();
    void cmdCancelarNegro_Click();
    void aceptar();
    QLineEdit* caja(Campo campo) const;
    bool teclaEnter(QObject* watched);

    QPointer<QWidget> frmQueLlama_;
    qint16 nivelDeFuente_ = 1;
    QWidget* picdeslizante_ = nullptr;
    QWidget* Picture3_ = nullptr;
    QLabel* LblNombre_ = nullptr;
    QLabel* LblCorreo_ = nullptr;
    QWidget* PicDatos_ = nullptr;
    QWidget* picInst_ = nullptr;
    QLabel* LblInst_ = nullptr;
    QLabel* LblNombres_ = nullptr;
    QLineEdit* TxtNombre_ = nullptr;
    QLabel* LblApellidos_ = nullptr;
    QLineEdit* TxtApellidos_ = nullptr;
    QLabel* LblUsuario_ = nullptr;
    QLineEdit* TxtUsuario_ = nullptr;
    QLabel* Label4_ = nullptr;
    QLabel* LblContrasena_ = nullptr;
    QLineEdit* TxtContrasena_ = nullptr;
    QLabel* Label3_ = nullptr;
    QCheckBox* ChkVerPassword_ = nullptr;
    QLabel* LblEmail_ = nullptr;
    QLineEdit* TxtCorreo_ = nullptr;
    QLineEdit* txtMailAnterior_ = nullptr;
    QWidget* Picture2_ = nullptr;
    QLabel* Label1_ = nullptr;
    QLabel* Label2_ = nullptr;
    gui::FlatButton* picAceptar_ = nullptr;
    MarcaDeCierre* cmdCancelarNegro_ = nullptr;
    MarcaDeCierre* cmdCancelarBlanco_ = nullptr;
};

}  // namespace vx
