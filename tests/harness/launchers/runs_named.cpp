// runs_named BINARY ARGV0 [ARG...]
//
// Runs BINARY with the argument vector that follows, argv[0] included, for
// a tool such as stdbuf that runs a program by its path alone. It
// allocates nothing, so that a program run with allocations made to fail
// gets here all the same.
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 127;
    execv(argv[1], argv + 2);
    return 127;
}
