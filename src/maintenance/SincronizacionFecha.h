#pragma once

namespace vx {

// The overdue rule of the parameter update, applied by the login before it lets a
// user in. True when the login may go on; otherwise the user has been told why
// (except when the institution has no row, which returns false silently).
bool ValidaFechaDeUltimaSincronizacion();

}  // namespace vx
