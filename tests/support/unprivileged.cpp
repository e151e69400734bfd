/*
 * Drops root by forking a child that switches to nobody and runs body there, then returns the
 * child's exit status.
 */
#include "support/unprivileged.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int asUnprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    const pid_t pid = ::fork();
    if (pid < 0) return 101;
    if (pid == 0) {
        // Supplementary groups and the group are changed before the user, since after setuid the
        // child can no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 101;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace testsupport
