#include "platform/Services.h"

namespace vx {

Services& services() {
    static Services s;
    return s;
}

void resetServices() { services() = Services{}; }

}  // namespace vx
