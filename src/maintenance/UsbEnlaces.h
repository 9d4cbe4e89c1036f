#pragma once
namespace vx {

class SincronizacionUSB;

// Installs the USB panel of the login window and the overdue rule in the login's
// hooks (enlacesDelLogin()); usb must live as long as the window.
void InstalaEnlacesDeSincronizacion(SincronizacionUSB& usb);

}  // namespace vx
