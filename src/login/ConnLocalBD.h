#pragma once
#include "database/BaseDeLaPlataforma.h"

namespace vx {

// Makes sure cnLocalBD is open; may ask, may end the program.
bool ConnLocalBD();
// After the login's statements: true when one of them found the platform database damaged
// or in use by another workstation beyond the time-out. The connection is then closed and
// the failure answered as the open's would be (the repair is offered, or the program ends
// after its message), as ConnLocalBD returning False.
bool FallaDelArchivoAlLeer();
// Start-up, Local mode: is the platform database location known and reachable?
bool HayConexion();

}  // namespace vx
