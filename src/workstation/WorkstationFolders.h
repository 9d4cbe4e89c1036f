#pragma once
// Where the workstation keeps the shared components and fonts of the platform: the
// installation's settings, else the user's own library and font folders.
#include <QString>

namespace vx {

// workstation/component_folder, else ~/.local/lib/veltrano.
QString componentFolder();
// workstation/font_folder, else the user font folder (~/.local/share/fonts).
QString fontFolder();

}  // namespace vx
