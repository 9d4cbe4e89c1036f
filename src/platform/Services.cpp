/*
 * Builds the Linux implementations of each facility and holds one process-wide Services, created
 * on the first call to services(). resetServices overwrites that set with fresh defaults, dropping
 * any fakes a test installed. It also empties dialogs, which linuxServices never fills.
 */
#include "platform/Services.h"

#include "platform/Clock.h"
#include "platform/Drives.h"
#include "platform/Identity.h"
#include "platform/Network.h"
#include "platform/SecretStore.h"
#include "platform/Shell.h"

namespace vx {
namespace {
Services linuxServices() {
    Services s;
    s.clock = std::make_shared<LinuxClock>();
    s.identity = std::make_shared<LinuxIdentity>();
    s.network = std::make_shared<LinuxNetwork>();
    s.shell = std::make_shared<LinuxShell>();
    s.drives = std::make_shared<LinuxDrives>();
    s.secrets = std::make_shared<KeyringSecretStore>();
    return s;
}
}  // namespace

Services& services() {
    static Services s = linuxServices();
    return s;
}

void resetServices() { services() = linuxServices(); }

}  // namespace vx
