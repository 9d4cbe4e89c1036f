#pragma once
// Permission checks mean nothing to root, so the tests run such cases in a child
// process that has dropped to the "nobody" account.
#include <sys/types.h>

#include <functional>
#include <vector>

namespace vxtest {

// Runs body as an unprivileged account and returns its result (0..200). When the
// tests already run unprivileged, body runs in this process. extraGroups become the
// child's supplementary groups. Returns -1 when the switch itself failed.
int runUnprivileged(const std::function<int()>& body, const std::vector<gid_t>& extraGroups = {});

// The account runUnprivileged uses (for chown of fixtures).
uid_t unprivilegedUid();
gid_t unprivilegedGid();

}  // namespace vxtest
