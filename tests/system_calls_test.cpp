// What the program asks of the system, seen with strace: when it writes
// the prompt, which files it opens, and how many writes a run makes.
// Counts, not timings.
#include <gtest/gtest.h>

#include <algorithm>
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

    const std::string traced = trace();
    const std::vector<std::string> calls = calls_starting(traced, "");
    const auto first_write = std::find_if(calls.begin(), calls.end(),
        [](const std::string &call) { return call.rfind("write(1,", 0) == 0; });
    ASSERT_NE(first_write, calls.end()) << traced;
    EXPECT_EQ(calls_starting(traced, "write(1,").size(), 1U) << traced;
    EXPECT_TRUE(std::any_of(calls.begin(), first_write,
        [](const std::string &call) { return call.rfind("read(0,", 0) == 0; }))
        << "no read of standard input before the first write:\n"
        << traced;
    EXPECT_EQ(outcome.err, test.err);
    EXPECT_EQ(outcome.status, test.status);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Seekable, ::testing::ValuesIn(seekable_inputs), ParamName());

// The board file is opened once, and only once the command line is known
// to be good: a refused command line opens neither of its arguments (one
// of them could be a FIFO, whose open waits for a writer).
struct CommandLine {
    const char *name;
    bool accepted;
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
};

const CommandLine command_lines[] = {
    {"file", true, {"first.txt"}},
    {"echo_and_file", true, {"-e", "first.txt"}},
    {"two_files", false, {"first.txt", "second.txt"}},
    {"echo_and_two_files", false, {"-e", "first.txt", "second.txt"}},
    {"echo_after_file", false, {"first.txt", "-e"}},
    {"capital_echo", false, {"-E", "first.txt"}},
    {"double_dash_before_file", false, {"--", "first.txt"}},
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

    const std::string traced = trace();
    const std::vector<std::string> calls = calls_starting(traced, "");
    for (const std::string &arg : test.args) {
        const bool board_file = test.accepted && &arg == &test.args.back();
        std::size_t naming = 0;
        for (const std::string &call : calls) {
            if (call.find("\"" + arg + "\"") != std::string::npos)
                ++naming;
        }
        EXPECT_EQ(naming, board_file ? 1U : 0U) << arg << " in\n" << traced;
    }
    EXPECT_EQ(outcome.status, test.accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Opens, ::testing::ValuesIn(command_lines), ParamName());

// How many writes a run of commands unknown commands makes, from a
// transcript of transcript bytes.
using WriteCount = std::size_t (*)(std::size_t commands, std::size_t transcript);

struct Writing {
    const char *name;
    Source source;
    Echo echo;
    std::vector<std::string> stdbuf; // stdbuf's options, if any
    bool to_terminal; // standard output a terminal, not a file
    std::size_t commands;
    WriteCount writes;
};

// Commands enough for three blocks and a little of output.
const std::size_t many = 3 * block / (unknown("x") + prompt).size() + 1;

const Writing writings[] = {
    // From a regular file output leaves in whole blocks, echoed lines
    // included.
    {"file_echo_off", Source::file, Echo::off, {}, false, many,
        [](std::size_t, std::size_t transcript) { return (transcript + block - 1) / block; }},
    {"file_echo_on", Source::file, Echo::on, {}, false, many,
        [](std::size_t, std::size_t transcript) { return (transcript + block - 1) / block; }},
    // From a pipe every prompt is a write of its own, carrying what came
    // before it.
    {"pipe_echo_off", Source::pipe, Echo::off, {}, false, 300,
        [](std::size_t commands, std::size_t) { return commands + 1; }},
    {"pipe_echo_on", Source::pipe, Echo::on, {}, false, 300,
        [](std::size_t commands, std::size_t) { return commands + 1; }},
    // On a terminal stdio writes a line at a time: a write per message
    // line, carrying the prompt before it, and the last prompt at the end.
    {"terminal_output", Source::file, Echo::off, {}, true, 100,
        [](std::size_t commands, std::size_t) { return commands + 1; }},
    // A buffering that a user set stands: a line at a time, a write per
    // printf, or blocks of the size given.
    {"line_buffered_by_stdbuf", Source::file, Echo::off, {"-oL"}, false, 300,
        [](std::size_t commands, std::size_t) { return commands + 1; }},
    {"unbuffered_by_stdbuf", Source::file, Echo::off, {"-o0"}, false, 300,
        [](std::size_t commands, std::size_t) { return 2 * commands + 1; }},
    {"sized_by_stdbuf", Source::file, Echo::off, {"-o1000"}, false, 300,
        [](std::size_t, std::size_t transcript) { return (transcript + 999) / 1000; }},
};

class Writes : public Traced, public ::testing::WithParamInterface<Writing> {};

TEST_P(Writes, AsMadeForWhereTheyGo)
{
    const Writing &test = GetParam();
    const std::string echoed = test.echo == Echo::on ? "x\n" : "";
    std::string transcript = prompt;
    for (std::size_t line = 0; line < test.commands; ++line) {
        transcript += echoed;
        transcript += unknown("x");
        transcript += prompt;
    }
    const TracedOutput out = traced_output(test.to_terminal);
    const Streams streams{open_source(test.source, lines("x", test.commands)), out.fd, false};
    const Command program = test.stdbuf.empty()
        ? sudoku(args_with(test.echo))
        : under_stdbuf(test.stdbuf, sudoku(args_with(test.echo)));

    const Outcome outcome = run_traced(tracing("write", {out.path}), program, streams);

    if (!test.to_terminal) {
        ASSERT_EQ(dir.read("output"), transcript);
    }
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(calls_in(trace()), test.writes(test.commands, transcript.size())) << trace();
}

INSTANTIATE_TEST_SUITE_P(Cases, Writes, ::testing::ValuesIn(writings), ParamName());

// When the session ends before its input does, what it did not read of a
// regular file is left for whoever reads standard input next: the file's
// offset is set back to just after the last line read, whatever stdio's
// buffer took.
TEST_F(StreamTest, UnreadInputIsLeftForTheNextReader)
{
    const std::string rest = lines("left for the next reader", 2 * block / 25);
    const int in = input_file("x\nq\n" + rest);

    const Outcome outcome = run_with(sudoku(board_only), {in, output_file(), false}, dir.path());

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(read_to_end(in), rest);
}

} // namespace
} // namespace sudoku_test
