// as_unprivileged BINARY ARGV0 [ARG...]
//
// Runs BINARY with the argument vector that follows as a user who is not
// root: run by root, it takes a user and group id that no account has,
// and no supplementary groups; run by a user, it stays that user, who is
// one already. BINARY is opened before, so that the user need not reach
// it through the folders above it, which may be root's own; the working
// folder need only let the user in. It dies with its parent still, which
// a change of user would otherwise undo.
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The first id from 60000 on that names neither a user nor a group.
uid_t unused_id()
{
    uid_t id = 60000;
    while (getpwuid(id) != nullptr || getgrgid(static_cast<gid_t>(id)) != nullptr)
        ++id;
    return id;
}

bool drop_root()
{
    if (geteuid() != 0)
        return true;
    const uid_t id = unused_id();
    return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(id)) == 0 && setuid(id) == 0 &&
        geteuid() != 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 127;
    const pid_t parent = getppid();
    const int binary = open(argv[1], O_PATH | O_CLOEXEC);
    if (binary == -1 || !drop_root() || prctl(PR_SET_PDEATHSIG, SIGKILL) == -1 ||
        getppid() != parent)
        return 126;
    fexecve(binary, argv + 2, environ);
    return 127;
}
