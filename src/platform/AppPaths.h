#pragma once
// Where the program, the machine's state and the user's state live. Built and run from its
// own folder, all three are that folder. Installed, the program folder is read-only: a
// layout file beside the programs (written by the package) names the machine's state
// folder, and each user's state goes to the user's own data folder.
#include <QString>

namespace vx {

// The layout file beside the programs; "equipo=" names the machine's state folder.
inline constexpr const char* kLayoutFile = "carpetas.ini";

// Folder of the running executable, without a trailing separator: the programs and what
// ships with them. Tests and the demo point it elsewhere with setApplicationFolder or VX_APP_DIR.
QString applicationFolder();
void setApplicationFolder(const QString& folder);

// Per-machine state: the settings file, "Base de datos" (station database, error log) and a
// platform database kept on this PC. The folder the layout file names (relative to the program
// folder), else the program folder itself.
QString machineDataFolder();
QString machineDataFolderOf(const QString& programFolder);

// Per-user state: "Recursos", the working folders, the folder-security marker. With a layout
// file, "veltrano" in the user's data folder (XDG_DATA_HOME), created for its owner only;
// else the program folder.
QString userDataFolder();

}  // namespace vx
