// The command loop linked with a puzzle module that reports its calls and
// answers with chosen statuses: start-up order, the fields passed on, and the
// message for every status code, none of which the real puzzle module shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

// A call that the probe reports, and the status message that the command
// loop writes after it, by its code, or 0 for none.
struct Call {
    const char *reported;
    int message;
};

const Call print_call{"[print_puzzle: board file closed]", 0};

struct LoopCase : Case {
    std::string input;
    std::vector<Call> calls; // after start-up, each followed by a prompt
};

const LoopCase loop_cases[] = {
    {{"start_up_only"}, "", {}},
    {{"print"}, "p\n", {print_call}},
    {{"fields_at_even_positions"}, "a 1 2 3\ne 4 5\n",
        {{"[add_digit 1 2 3]", 3}, {"[erase_digit 4 5]", 5}}},
    {{"separators_unchecked"}, "a,7?8x0\n", {{"[add_digit 7 8 0]", 0}}},
    {{"fields_of_a_long_line"}, "e 1 0 3 4 5 6\na 1 2 34\n",
        {{"[erase_digit 1 0]", 0}, {"[add_digit 1 2 3]", 3}}},
    {{"fields_are_unchecked"}, "a 9 x \xff\n", {{"[add_digit 9 72 -49]", 0}}},
    {{"zeroed_buffer_before_first_line"}, "a\n", {{"[add_digit -48 -48 -48]", 0}}},
    {{"terminator_ends_a_short_line"}, "a 1 2 3\na \n",
        {{"[add_digit 1 2 3]", 3}, {"[add_digit -48 2 3]", 3}}},
    {{"short_line_keeps_earlier_fields"}, "a 1 2 3\ne\na\n",
        {{"[add_digit 1 2 3]", 3}, {"[erase_digit 1 2]", 2}, {"[add_digit 1 2 3]", 3}}},
    {{"every_status"}, "a 0 0 1\na 0 0 2\na 0 0 3\ne 0 4\ne 0 5\n",
        {{"[add_digit 0 0 1]", 1}, {"[add_digit 0 0 2]", 2}, {"[add_digit 0 0 3]", 3},
            {"[erase_digit 0 4]", 4}, {"[erase_digit 0 5]", 5}}},
    {{"other_statuses_silent"}, "a 0 0 0\na 0 0 6\na 0 0 /\ne 0 9\ne 0 \xff\n",
        {{"[add_digit 0 0 0]", 0}, {"[add_digit 0 0 6]", 0}, {"[add_digit 0 0 -1]", 0},
            {"[erase_digit 0 9]", 0}, {"[erase_digit 0 -49]", 0}}},
    {{"quit_calls_nothing"}, "q\np\n", {}},
};

// What the probe writes for calls, after start-up.
std::string probe_output_for(const std::vector<Call> &calls)
{
    std::string text = "[init_puzzle]\n[configure: board file open: " + board +
        "]\n[print_puzzle: board file closed]\n" + prompt();
    for (const Call &call : calls) {
        text += std::string(call.reported) + "\n";
        if (call.message != 0)
            text += status_messages().at(static_cast<std::size_t>(call.message - 1)) + "\n";
        text += prompt();
    }
    return text;
}

class CommandLoop : public BoardFolder, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(CommandLoop, CallsThePuzzleModuleAndReportsItsStatus)
{
    const Command probe{SUDOKU_PROBE, {"./sudoku", "board.txt"}};
    const Outcome outcome = run(probe, GetParam().input, Input::pipe, dir.path());

    EXPECT_EQ(outcome.out, probe_output_for(GetParam().calls));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLoop, ::testing::ValuesIn(loop_cases), CaseName());

} // namespace
} // namespace sudoku_test
