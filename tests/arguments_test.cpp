// parse_args with an empty argument vector, which exec cannot give a
// program on Linux: it names the program sudoku in the usage text. A
// program of the tests' own makes the call.
#include <gtest/gtest.h>

#include "program.hpp"
#include "scratch.hpp"

namespace sudoku_test {
namespace {

TEST(ParseArgs, EmptyArgumentVectorNamesTheProgramSudoku)
{
    const ScratchDir dir;
    const Outcome outcome =
        run({NO_ARGUMENT_VECTOR, {"no_argument_vector"}}, "", Input::file, dir.path());

    EXPECT_EQ(outcome.out, usage("sudoku"));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(1));
}

} // namespace
} // namespace sudoku_test
