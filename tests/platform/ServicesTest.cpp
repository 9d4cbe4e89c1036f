/*
 * Checks that the global service set starts with the Linux implementation of each service and no
 * dialogs, that resetServices rebuilds members that were cleared, and that End leaves by throwing
 * ProgramEnd with the exit code.
 */
#include <gtest/gtest.h>

#include "core/Dialogs.h"
#include "platform/Clock.h"
#include "platform/Drives.h"
#include "platform/Identity.h"
#include "platform/Network.h"
#include "platform/ProgramEnd.h"
#include "platform/SecretStore.h"
#include "platform/Shell.h"

namespace {

void expectLinuxSet() {
    const vx::Services& s = vx::services();
    EXPECT_NE(dynamic_cast<vx::LinuxClock*>(s.clock.get()), nullptr);
    EXPECT_NE(dynamic_cast<vx::LinuxIdentity*>(s.identity.get()), nullptr);
    EXPECT_NE(dynamic_cast<vx::LinuxNetwork*>(s.network.get()), nullptr);
    EXPECT_NE(dynamic_cast<vx::LinuxShell*>(s.shell.get()), nullptr);
    EXPECT_NE(dynamic_cast<vx::LinuxDrives*>(s.drives.get()), nullptr);
    EXPECT_NE(dynamic_cast<vx::KeyringSecretStore*>(s.secrets.get()), nullptr);
    EXPECT_EQ(s.dialogs, nullptr);
}

TEST(Services, StartAsTheLinuxSetAndResetRestoresIt) {
    expectLinuxSet();
    // Two members are cleared first, so passing the second check shows that resetServices
    // recreates them.
    vx::services().clock.reset();
    vx::services().shell.reset();
    vx::resetServices();
    expectLinuxSet();
}

TEST(ProgramEnd, EndThrowsWithTheExitCode) {
    // Code 0 is in the list as well, so End must throw even for a zero exit code; a return from
    // End fails the test.
    for (int code : {0, 1, 3}) {
        try {
            vx::End(code);
            FAIL() << "End returned";
        } catch (const vx::ProgramEnd& e) {
            EXPECT_EQ(e.exitCode, code);
        }
    }
    EXPECT_THROW(vx::End(), vx::ProgramEnd);
}

}  // namespace
