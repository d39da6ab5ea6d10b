// never_ends [FILE]
//
// A program that hangs: it never reads its input and never
// ends. Given a file name, it first writes its process id there, so that a
// test can look for it.
#include <unistd.h>

#include "pid_file.hpp"

int main(int argc, char *argv[])
{
    if (argc > 1 && !write_pid(argv[1], getpid()))
        return 1;
    for (;;)
        pause();
}
