// What the program asks of the system, seen with strace: when it writes
// the prompt, which files it opens, and how many writes a run makes.
// Counts, not timings.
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
// is a regular file, so the prompt is not flushed before the first read:
// a directory fails that read, and the prompt leaves with the read message
// in one write; /dev/null ends at once; /dev/zero is one endless line,
// whose echo to /dev/full is lost at its first write.
struct SeekableInput {
    const char *name;
    Source source;
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    Sink sink;
    std::string err;
    int status;
};

const SeekableInput seekable_inputs[] = {
    {"directory", Source::directory, board_only, Sink::file, "", 1},
    {"null_device", Source::null_device, board_only, Sink::file, "", 0},
    {"zero_device_echoed", Source::zero_device, args_with(Echo::on), Sink::full_device,
        cannot_write_output, 1},
};

class Seekable : public Traced, public ::testing::WithParamInterface<SeekableInput> {};

TEST_P(Seekable, InputIsReadBeforeThePromptIsWritten)
{
    const SeekableInput &test = GetParam();
    const Streams streams{open_source(test.source, ""), open_sink(test.sink), false};

    const Outcome outcome = run_traced(tracing("read,write", {}), sudoku(test.args), streams);

    const std::vector<std::string> reads = calls_starting(trace(), "read(0,");
    const std::vector<std::string> writes = calls_starting(trace(), "write(1,");
    ASSERT_FALSE(reads.empty()) << trace();
    ASSERT_EQ(writes.size(), 1U) << trace();
    EXPECT_LT(trace().find(reads.front()), trace().find(writes.front())) << trace();
    EXPECT_EQ(outcome.err, test.err);
    EXPECT_EQ(outcome.status, test.status);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Seekable, ::testing::ValuesIn(seekable_inputs), ParamName());

// The board file is opened once, and only once the command line is known
// to be good: a refused command line opens neither of its arguments (one
// of them could be a FIFO, whose open waits for a writer).
struct CommandLine {
    const char *name;
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    bool accepted;
};

const CommandLine command_lines[] = {
    {"file", {"first.txt"}, true},
    {"echo_and_file", {"-e", "first.txt"}, true},
    {"two_files", {"first.txt", "second.txt"}, false},
    {"echo_and_two_files", {"-e", "first.txt", "second.txt"}, false},
    {"echo_after_file", {"first.txt", "-e"}, false},
    {"capital_echo", {"-E", "first.txt"}, false},
    {"double_dash_before_file", {"--", "first.txt"}, false},
};

class Opens : public Traced, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(Opens, TheBoardFileOnceOrNothing)
{
    const CommandLine &test = GetParam();
    dir.write("first.txt", board);
    dir.write("second.txt", board);
    const Streams streams{input_file(""), output_file(), false};

    const Outcome outcome =
        run_traced(tracing("open,openat,openat2,creat", {}), sudoku(test.args), streams);

    for (const std::string &arg : test.args) {
        const bool board_file = test.accepted && &arg == &test.args.back();
        std::size_t naming = 0;
        for (const std::string &call : calls_starting(trace(), ""))
            naming += call.find("\"" + arg + "\"") != std::string::npos ? 1 : 0;
        EXPECT_EQ(naming, board_file ? 1U : 0U) << arg << " in\n" << trace();
    }
    EXPECT_EQ(outcome.status, test.accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Opens, ::testing::ValuesIn(command_lines), ParamName());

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
