// An empty argument vector cannot be made through exec on Linux, which puts
// an empty program name in its place, so parse_args is called directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "arguments.hpp"

namespace {

TEST(ParseArgs, EmptyArgumentVectorNamesTheProgramSudoku)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        dup2(ends[1], STDOUT_FILENO);
        char *no_arguments[] = {nullptr};
        parse_args(0, no_arguments);
        _exit(99); // parse_args must not return
    }
    close(ends[1]);
    std::string out;
    char chunk[256];
    ssize_t got = 0;
    while ((got = read(ends[0], chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(got));
    close(ends[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    EXPECT_EQ(out,
        "Usage: sudoku [-e] file\n"
        "\t[-e] Echo input if specified\n"
        "\tfile The file with the initial board\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
