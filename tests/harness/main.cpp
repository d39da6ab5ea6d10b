// The test executables' main: the test process is made ready, then
// GoogleTest runs the tests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "descriptors.hpp"

namespace {

// - Writing to a program that has already quit must report EPIPE to the
//   test, not end it.
// - A standard stream that the test process was started without is held by
//   /dev/null: a descriptor opened later would take its number and pass for
//   that stream, in a child or in GoogleTest's own death tests.
// - Descriptors that the test process inherited open across exec (from a
//   shell, say) must not reach the programs it starts, which get only what
//   the harness gives them.
void prepare_test_process()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) == -1 && open("/dev/null", O_RDWR) != stream)
            std::abort();
    }
    for (const int fd : sudoku_test::descriptors_of(getpid())) {
        if (fd > STDERR_FILENO)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    prepare_test_process();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
