// bench/plain.c is what the benchmark measures the program against, so it
// must do the program's work: on a session of every kind of command, with
// echo on and off, and on a refused start, it writes what the program
// writes and ends as the program ends.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

struct PlainRun : Case {
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    std::string input;
};

// Commands of every kind: print, a placement and an erasure, long and
// short, an unknown command, an empty line, a long line, a NUL, a carriage
// return, and a quit with input after it.
const std::string every_kind = "p\na 1 2 3\ne 1 2\na\ne\n" + unknown_command + "\n\n" +
    std::string(12, 'z') + "\n" + std::string("x\0y\n", 4) + "p\r\nq 1 2\nx\n";

const PlainRun runs[] = {
    {{"commands"}, board_only, every_kind},
    {{"commands_echoed"}, args_with(Echo::on), every_kind},
    {{"last_line_without_newline_echoed"}, args_with(Echo::on), "p\nxy"},
    {{"empty_input"}, board_only, ""},
    {{"no_arguments"}, {}, "q\n"},
    {{"echo_after_file"}, {"board.txt", "-e"}, "q\n"},
    {{"missing_board_file"}, {"missing.txt"}, "q\n"},
};

class PlainC : public BoardFolder,
               public ::testing::WithParamInterface<std::tuple<PlainRun, Named<Input>>> {};

// The premise: plain C is a program of its own, not the program by
// another name, and it is what the comparison runs: its run is traced, and
// the trace shows plain C started.
TEST_P(PlainC, WritesWhatTheProgramWrites)
{
    const auto &[test, in] = GetParam();
    // Compared as a whole, not shown: a binary on each side.
    ASSERT_FALSE(read_file(PLAIN_C) == read_file(program_path())) << PLAIN_C << " is the program";
    Command plain{PLAIN_C, {program_name}};
    plain.argv.insert(plain.argv.end(), test.args.begin(), test.args.end());
    const std::string trace = dir.path() + "/trace";

    const Outcome program = run(sudoku(test.args), test.input, in.value, dir.path());
    const Outcome plain_c = run(under_strace({"-o", trace, "-xx", "-e", "trace=execve"}, plain),
        test.input, in.value, dir.path());

    ASSERT_EQ(
        calls_starting(read_file(trace), "execve(\"" + in_strace_hex(PLAIN_C) + "\"").size(), 1U)
        << "plain C did not run:\n"
        << excerpt(read_file(trace));
    ASSERT_NE(program.out, "") << "the program wrote nothing to compare with";
    EXPECT_PRED_FORMAT2(same_bytes, plain_c.out, program.out);
    EXPECT_EQ(plain_c.err, program.err);
    EXPECT_EQ(plain_c.ending, program.ending);
}

INSTANTIATE_TEST_SUITE_P(Runs, PlainC,
    ::testing::Combine(::testing::ValuesIn(runs), ::testing::ValuesIn(file_or_pipe)), CaseName());

} // namespace
} // namespace sudoku_test
