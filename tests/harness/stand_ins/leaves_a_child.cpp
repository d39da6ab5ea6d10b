// leaves_a_child FILE [waits]
//
// Stands in for a program that leaves something running: it starts a child
// that never ends, writes the child's process id to FILE, and exits, or
// with "waits", waits for ever.
#include <cstring>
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
    while (argc > 2 && std::strcmp(argv[2], "waits") == 0)
        pause();
    return 0;
}
