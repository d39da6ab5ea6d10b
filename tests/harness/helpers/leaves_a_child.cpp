// Stands in for a program that leaves something running: it starts a child
// that never ends, writes the child's process id to standard output, and
// exits.
#include <cstdio>
#include <unistd.h>

int main()
{
    const pid_t child = fork();
    if (child == -1)
        return 1;
    if (child == 0) {
        for (;;)
            pause();
    }
    std::printf("%d\n", static_cast<int>(child));
    return 0;
}
