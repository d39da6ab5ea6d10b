// parse_args called with no argument vector at all, as a program may be
// started by a caller of execve(2) on a system that allows it: Linux puts
// an empty program name in its place, so no program started there gets
// one.
#include "arguments.hpp"

int main()
{
    char *no_arguments[] = {nullptr};
    parse_args(0, no_arguments);
    return 0;
}
