#pragma once
#include <QString>

namespace vx {

// Folder of the running executable, without a trailing separator. Tests and the
// demo point it elsewhere with setApplicationFolder or VX_APP_DIR.
QString applicationFolder();
void setApplicationFolder(const QString& folder);

}  // namespace vx
