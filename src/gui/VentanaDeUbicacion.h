#pragma once
// The look the two database-location windows share: borderless and white, the size
// of the login panel, centred on their owner and moved 800 twips down once shown; a
// heading, a location box and two flat buttons ("Cancelar" left, the action right).
#include <QDialog>

#include "startup/SeleccionDeRuta.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace vx::gui {

class FlatButton;

class VentanaDeUbicacion : public QDialog, public IVentanaDeUbicacion {
    Q_OBJECT
public:
    QString textoUbicacion() const override;
    void setTextoUbicacion(const QString& texto) override;
    void cierraVentana() override;

    QLineEdit* cajaDeUbicacion() const { return caja_; }

protected:
    VentanaDeUbicacion(QWidget* owner, const QString& nombreCaja, int anchoCajaTw, const QString& accion,
                       const QString& nombreAccion);

    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

    virtual void alPrimerTick() {}

    QLabel* Label2_ = nullptr;
    QLineEdit* caja_ = nullptr;
    FlatButton* picCancelar_ = nullptr;
    FlatButton* picAccion_ = nullptr;
    QTimer* tmrInicio_ = nullptr;
};

}  // namespace vx::gui
