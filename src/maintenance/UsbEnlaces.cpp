/*
 * Connects the login's hooks to the USB panel, captured by reference so it must outlive the hooks,
 * and to the overdue-date check.
 */
#include "maintenance/UsbEnlaces.h"

#include "login/Enlaces.h"
#include "maintenance/SincronizacionFecha.h"
#include "maintenance/SincronizacionUSB.h"

namespace vx {

void InstalaEnlacesDeSincronizacion(SincronizacionUSB& usb) {
    EnlacesDelLogin& e = enlacesDelLogin();
    e.sincronizarDesdeUSB = [&usb] { return usb.SincronizarDesdeUSB(); };
    e.validaFechaDeUltimaSincronizacion = [] { return ValidaFechaDeUltimaSincronizacion(); };
}

}  // namespace vx
