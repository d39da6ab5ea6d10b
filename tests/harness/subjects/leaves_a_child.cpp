// leaves_a_child FILE
//
// A program that leaves something running: it starts a child
// that never ends, writes the child's process id to FILE, and exits once
// its standard input ends, or never, if it does not.
#include <unistd.h>

#include "pid_file.hpp"

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 1;
    const pid_t child = fork();
    if (child == -1)
        return 1;
    if (child == 0) {
        for (;;)
            pause();
    }
    if (!write_pid(argv[1], child))
        return 1;
    char ignored[256];
    while (read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    return 0;
}
