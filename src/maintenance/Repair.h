#pragma once
// The repair of a damaged Local platform database, run from the repair panel of the
// login window (picRepararBase). The panel's widgets belong to FrmLogIn, which
// installs itself as the repair view (setRepairView) and forwards its clicks here.
#include <functional>

namespace vx {

struct RepairOptions {
    int markerWaitSeconds = 15;          // how long the folder-security utility is waited for
    std::function<bool()> engineReady;   // the rebuild engine can start; empty: bTieneAccessInstalado
};

// "Intentar reparar" (also its frame and underline). Rebuilds the database into a new
// file with the first Jet password, keeps the damaged file as "VXDBMSLOCALDAÑADA.VXX",
// and restarts the launcher. Returns with the panel's buttons enabled again when the
// database file is missing or the folder was not shared again in time; ends the
// program otherwise (success, the user stops waiting, or a failure after its message).
void mnuReparar_Click(const RepairOptions& options = {});

// "Cancelar" (also its frame and underline): ends the program at once.
[[noreturn]] void Command2_Click();

}  // namespace vx
