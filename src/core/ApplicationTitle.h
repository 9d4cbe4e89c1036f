#pragma once
#include <QString>

namespace vx {

// The title the launcher shows and logs as its own: the application name when the
// program set one, else "ORVXLogIn".
QString applicationTitle();

}  // namespace vx
