#pragma once
#include <QString>

#include "profile/AutentificarView.h"

namespace vx {

// The ordered acceptance test of the four editable fields. On the first failure it
// shows one message, moves the focus to the failing box and returns false.
bool CamposOK(IAutentificarView& view);

// The accept button is enabled exactly when none of the four trimmed texts is empty.
bool AceptarHabilitado(const QString& nombre, const QString& apellidos, const QString& correo,
                       const QString& contrasena);

}  // namespace vx
