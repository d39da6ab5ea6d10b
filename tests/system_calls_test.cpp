// What the program asks of the system, counted with strace: how many
// writes a run makes, and when it writes the prompt. Counts, not timings.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "streams.hpp"

namespace sudoku_test {
namespace {

// GoogleTest prints each case, and names its test, by the case's name,
// from inside its templates, where clang-tidy does not see the use.
using sudoku_test::operator<<; // NOLINT(misc-unused-using-decls)

// Input that can seek never keeps the program waiting, whether or not it
// is a regular file: from a directory (which fails the first read) the
// prompt is not flushed, and leaves with the read message in one write.
TEST_F(Traced, SeekableInputThatIsNoFileGetsNoFlushedPrompt)
{
    const Streams streams{open_source(Source::directory, ""), output_file(), false};

    const Outcome outcome =
        run_traced(tracing("write", {canonical("output")}), sudoku(board_only), streams);

    EXPECT_EQ(dir.read("output"), prompt + cannot_read_input);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(calls_in(trace()), 1U) << trace();
}

class Writes : public Traced, public ::testing::WithParamInterface<std::tuple<Source, Echo>> {};

// From a regular file output leaves in whole blocks, echoed lines included;
// from a pipe every prompt is a write of its own, carrying what came before
// it.
TEST_P(Writes, OnePerPromptOnlyWhenInputCanWait)
{
    const auto [source, echo] = GetParam();
    const std::size_t commands = 300;
    const std::string echoed = echo == Echo::on ? "x\n" : "";
    std::string input;
    std::string transcript = prompt;
    for (std::size_t line = 0; line < commands; ++line) {
        input += "x\n";
        transcript += echoed;
        transcript += unknown("x");
        transcript += prompt;
    }
    const Streams streams{open_source(source, input), output_file(), false};

    const Outcome outcome =
        run_traced(tracing("write", {canonical("output")}), sudoku(args_with(echo)), streams);

    ASSERT_EQ(dir.read("output"), transcript);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    const std::size_t blocks = (transcript.size() + block_size() - 1) / block_size();
    EXPECT_EQ(calls_in(trace()), source == Source::file ? blocks : commands + 1) << trace();
}

INSTANTIATE_TEST_SUITE_P(Inputs, Writes,
    ::testing::Combine(
        ::testing::Values(Source::file, Source::pipe), ::testing::Values(Echo::off, Echo::on)),
    ParamName());

// On a terminal stdio writes a line at a time: one write per message line,
// carrying the prompt before it, and the last prompt at the end.
TEST_F(Traced, ToATerminalOneWritePerLineFromAFile)
{
    const std::size_t commands = 100;
    const std::string input = lines("x", commands);
    const HeldTerminal at = terminal();
    const Streams streams{input_file(input), at.device, false};

    const Outcome outcome = run_traced(tracing("write", {at.path}), sudoku(board_only), streams);

    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(calls_in(trace()), commands + 1) << trace();
}

} // namespace
} // namespace sudoku_test
