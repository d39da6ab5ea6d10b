// The command loop linked with a puzzle module that reports its calls and
// answers with chosen statuses: start-up order, the fields passed on, and the
// message for every status code, none of which the real puzzle module shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

const std::string start = "[init_puzzle]\n[configure: board file open: " + board +
    "]\n[print_puzzle: board file closed]\n" + prompt;

// The line written for a status code from 1 to 5.
std::string status_line(int code)
{
    return status_messages.at(static_cast<std::size_t>(code - 1)) + "\n";
}

struct LoopCase : Case {
    std::string input;
    std::string expected; // after start-up
};

const LoopCase cases[] = {
    {{"start_up_only"}, "", ""},
    {{"print"}, "p\n", "[print_puzzle: board file closed]\n" + prompt},
    {{"fields_at_even_positions"}, "a 1 2 3\ne 4 5\n",
        "[add_digit 1 2 3]\n" + status_line(3) + prompt + "[erase_digit 4 5]\n" + status_line(5) +
            prompt},
    {{"separators_unchecked"}, "a,7?8x0\n", "[add_digit 7 8 0]\n" + prompt},
    {{"fields_past_eight_dropped"}, "e 1 0 3 4 5 6\na 1 2 34\n",
        "[erase_digit 1 0]\n" + prompt + "[add_digit 1 2 3]\n" + status_line(3) + prompt},
    {{"fields_are_unchecked"}, "a 9 x \xff\n", "[add_digit 9 72 -49]\n" + prompt},
    {{"zeroed_buffer_before_first_line"}, "a\n", "[add_digit -48 -48 -48]\n" + prompt},
    {{"terminator_ends_a_short_line"}, "a 1 2 3\na \n",
        "[add_digit 1 2 3]\n" + status_line(3) + prompt + "[add_digit -48 2 3]\n" + status_line(3) +
            prompt},
    {{"short_line_keeps_earlier_fields"}, "a 1 2 3\ne\na\n",
        "[add_digit 1 2 3]\n" + status_line(3) + prompt + "[erase_digit 1 2]\n" + status_line(2) +
            prompt + "[add_digit 1 2 3]\n" + status_line(3) + prompt},
    {{"every_status"}, "a 0 0 1\na 0 0 2\na 0 0 3\ne 0 4\ne 0 5\n",
        "[add_digit 0 0 1]\n" + status_line(1) + prompt + "[add_digit 0 0 2]\n" + status_line(2) +
            prompt + "[add_digit 0 0 3]\n" + status_line(3) + prompt + "[erase_digit 0 4]\n" +
            status_line(4) + prompt + "[erase_digit 0 5]\n" + status_line(5) + prompt},
    {{"other_statuses_silent"}, "a 0 0 0\na 0 0 6\na 0 0 /\ne 0 9\ne 0 \xff\n",
        "[add_digit 0 0 0]\n" + prompt + "[add_digit 0 0 6]\n" + prompt + "[add_digit 0 0 -1]\n" +
            prompt + "[erase_digit 0 9]\n" + prompt + "[erase_digit 0 -49]\n" + prompt},
    {{"quit_calls_nothing"}, "q\np\n", ""},
};

class CommandLoop : public BoardFolder, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(CommandLoop, CallsThePuzzleModuleAndReportsItsStatus)
{
    const Command probe{SUDOKU_PROBE, {"./sudoku", "board.txt"}};
    const Outcome outcome = run(probe, GetParam().input, Input::pipe, dir.path());

    EXPECT_EQ(outcome.out, start + GetParam().expected);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLoop, ::testing::ValuesIn(cases), CaseName());

} // namespace
} // namespace sudoku_test
