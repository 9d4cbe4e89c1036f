#pragma once
// The USB panel of the login window: listing the removable drives, importing the
// platform database prepared on one of them, and cancelling the pending update.
// One instance per login window; it drives the frame through IUsbView and the rest of
// the window through loginView().
#include <QString>

#include "maintenance/UsbView.h"

namespace vx {

class SincronizacionUSB {
public:
    explicit SincronizacionUSB(IUsbView& view) : view_(view) {}

    // Shows the panel; true when at least one removable drive was listed.
    bool SincronizarDesdeUSB();
    void Timer1_Timer();
    void lblActualizarLista_Click();
    void OptUSB_Click(int index);
    // Imports the database of the chosen drive; ends the program after an import.
    void cmdCopiar_Click();
    // Clears the pending update after the user confirms; ends the program.
    void cmdCancelarSincronizacion_Click();

    bool avisoSinUSBMostrado() const { return bAvisoSinUSBMostrado_; }

private:
    IUsbView& view_;
    bool bAvisoSinUSBMostrado_ = false;
};

// Folders on the device, for the institution of the context (ID and its ending).
QString CarpetaDeActualizacionUSB(const QString& unidad);
QString CarpetaDePublicidadUSB(const QString& unidad);

// A file name of a portable update database: "BDVX" + a date of 10 characters +
// ".VXX", in any letter case ("BDVX2024-03-15.VXX").
bool EsNombreDeBaseUSB(const QString& nombre);

}  // namespace vx
