// An empty argument vector cannot be made through exec on Linux, which puts
// an empty program name in its place, so parse_args is called directly, in
// a child that GoogleTest forks and watches: a death test, named so that
// GoogleTest runs it before the threads other tests may start.
#include <gtest/gtest.h>

#include <unistd.h>

#include "arguments.hpp"
#include "program.hpp"

namespace sudoku_test {
namespace {

TEST(ParseArgsDeathTest, EmptyArgumentVectorNamesTheProgramSudoku)
{
    // The child's standard output joins its standard error, which is what
    // GoogleTest matches.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            char *no_arguments[] = {nullptr};
            parse_args(0, no_arguments);
        },
        ::testing::ExitedWithCode(1), ::testing::Eq(usage("sudoku")));
}

} // namespace
} // namespace sudoku_test
