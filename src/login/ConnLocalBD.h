#pragma once
#include "database/BaseDeLaPlataforma.h"

namespace vx {

// Makes sure cnLocalBD is open; may ask, may end the program.
bool ConnLocalBD();
// Start-up, Local mode: is the platform database location known and reachable?
bool HayConexion();

}  // namespace vx
