// Runs the program it is given (its argument vector, argv[0] the path to
// run) so that the program dies with the strace that traces it. Killed,
// strace merely detaches from its tracee, which would run on without it.
#include <csignal>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Once the tracer has gone, the kernel has detached its tracee.
bool traced()
{
    std::ifstream status("/proc/self/status");
    std::string field;
    long tracer = 0;
    while (status >> field) {
        if (field == "TracerPid:" && status >> tracer)
            return tracer != 0;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 127;
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) == -1 || !traced())
        return 126;
    execv(argv[1], argv + 1);
    return 127;
}
