/*
 * Lets tests run code as the nobody account. As root, it forks, moves the child to the given
 * supplementary groups and to that account's group and user, and returns the child's exit code.
 * Otherwise the body runs in this process, but only when no extra groups are asked for.
 */
#include "Unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vxtest {

uid_t unprivilegedUid() {
    const passwd* pw = ::getpwnam("nobody");
    // The fixed id is a fallback for when the account lookup finds no entry.
    return pw ? pw->pw_uid : 65534;
}

gid_t unprivilegedGid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

int runUnprivileged(const std::function<int()>& body, const std::vector<gid_t>& extraGroups) {
    if (::geteuid() != 0) return extraGroups.empty() ? body() : -1;
    const uid_t uid = unprivilegedUid();
    const gid_t gid = unprivilegedGid();
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The groups are set first, then the gid, then the uid, because after the uid is dropped
        // the child can no longer change its groups.
        if (::setgroups(extraGroups.size(), extraGroups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    // Exit code 255 marks a failed drop, so a body that returns 255 is also reported as -1.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

}  // namespace vxtest
