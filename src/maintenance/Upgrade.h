#pragma once
// The upgrade of an old Local platform database to the version this launcher
// carries as its template.
#include "maintenance/DataCopy.h"

namespace vx {

struct UpgradeOptions {
    int markerWaitSeconds = 15;  // how long the folder-security utility is waited for
    CopyHooks copyHooks;
};

// The whole upgrade (module "GenCode"). Ends the program after a successful upgrade
// (restarting the launcher) and after the refusals (database on a network drive, user
// without administrator rights, the utility not answering and the user giving up).
// Returns to the caller after a failure; the old database is then still in place,
// with its copy "VXDBMSLocalBKP.vxx" beside it, and the upgrade is offered again at
// the next staff login. cnVXDataBase and cnLocalBD may be closed on return.
void ProcesoDeActualizacionDeBaseDeDatos(const UpgradeOptions& options = {});

}  // namespace vx
