#pragma once
#include <QString>

namespace vx {

// The folder "Publicidad" beside the platform database: rutaBD with its file name
// "VXDBMSLocal.vxx" replaced (exact letter case).
QString CarpetaDePublicidad(const QString& rutaBD);

// Copies every file of the device's advertising folder into the folder "Publicidad"
// beside the database rutaBD, then removes the device's folder. A failed copy is
// logged and leaves the device's folder in place; a failed removal is ignored.
void CopiaArchivosDePublicidad(const QString& rutaBD);

}  // namespace vx
