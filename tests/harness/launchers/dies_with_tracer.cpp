// dies_with_tracer BINARY ARGV0 [ARG...]
//
// Runs BINARY with the argument vector that follows, so that it dies with
// the strace that traces it. Killed, strace merely detaches from its
// tracee, which would run on without it. It allocates nothing, so that a
// program run with allocations made to fail gets here all the same.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Once the tracer has gone, the kernel has detached its tracee.
bool traced()
{
    const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    char text[4096] = {};
    const ssize_t got = status == -1 ? -1 : read(status, text, sizeof text - 1);
    if (status != -1)
        close(status);
    const char *field = got > 0 ? std::strstr(text, "TracerPid:") : nullptr;
    return field != nullptr && std::strtol(field + std::strlen("TracerPid:"), nullptr, 10) != 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 127;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) == -1 || !traced())
        return 126;
    execv(argv[1], argv + 2);
    return 127;
}
