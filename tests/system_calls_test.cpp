// What the program asks of the system, seen with strace: when it writes
// the prompt, which files it opens, how much each read asks for, and how
// many writes a run makes. Counts, not timings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

// Input that can seek never keeps the program waiting, whether or not it
// is a regular file, so the prompt is not flushed before the first read:
// a directory fails that read, and the prompt leaves with the read message
// in one write; /dev/null ends at once; /dev/zero is one endless line,
// whose echo to /dev/full is lost at its first write.
struct SeekableInput : Case {
    Input in;
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    Output out;
    bool loss_reported; // on standard error
    int status;
};

const SeekableInput seekable_inputs[] = {
    {{"directory"}, Input::directory, board_only, Output::file, false, 1},
    {{"null_device"}, Input::null_device, board_only, Output::file, false, 0},
    {{"zero_device_echoed"}, Input::zero_device, args_with(Echo::on), Output::full_device, true, 1},
};

class Seekable : public Traced, public ::testing::WithParamInterface<SeekableInput> {};

TEST_P(Seekable, InputIsReadBeforeThePromptIsWritten)
{
    const SeekableInput &test = GetParam();
    const Streams streams{open_input(test.in, ""), open_output(test.out)};

    const Outcome outcome = run_traced(tracing("read,write", {}), sudoku(test.args), streams);

    const std::string traced = trace();
    const std::vector<std::string> calls = calls_starting(traced, "");
    const auto first_write = std::find_if(calls.begin(), calls.end(),
        [](const std::string &call) { return call.rfind("write(1,", 0) == 0; });
    ASSERT_NE(first_write, calls.end()) << excerpt(traced);
    EXPECT_EQ(calls_starting(traced, "write(1,").size(), 1U) << excerpt(traced);
    EXPECT_TRUE(std::any_of(calls.begin(), first_write,
        [](const std::string &call) { return call.rfind("read(0,", 0) == 0; }))
        << "no read of standard input before the first write:\n"
        << excerpt(traced);
    EXPECT_EQ(outcome.err, test.loss_reported ? cannot_write_output() : "");
    EXPECT_EQ(outcome.ending, exited(test.status));
}

INSTANTIATE_TEST_SUITE_P(Inputs, Seekable, ::testing::ValuesIn(seekable_inputs), CaseName());

// The board file is opened once, and only once the command line is known
// to be good: a refused command line opens neither of its arguments (one
// of them could be a FIFO, whose open waits for a writer).
struct CommandLine : Case {
    bool accepted;
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
};

const CommandLine command_lines[] = {
    {{"file"}, true, {"first.txt"}},
    {{"echo_and_file"}, true, {"-e", "first.txt"}},
    {{"two_files"}, false, {"first.txt", "second.txt"}},
    {{"echo_and_two_files"}, false, {"-e", "first.txt", "second.txt"}},
    {{"echo_after_file"}, false, {"first.txt", "-e"}},
    {{"capital_echo"}, false, {"-E", "first.txt"}},
    {{"double_dash_before_file"}, false, {"--", "first.txt"}},
};

class Opens : public Traced, public ::testing::WithParamInterface<CommandLine> {};

TEST_P(Opens, TheBoardFileOnceOrNothing)
{
    const CommandLine &test = GetParam();
    dir.write("first.txt", board);
    dir.write("second.txt", board);
    const Streams streams{input_file(""), output_file()};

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
        EXPECT_EQ(naming, board_file ? 1U : 0U) << arg << " in\n" << excerpt(traced);
    }
    EXPECT_EQ(outcome.ending, exited(test.accepted ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Opens, ::testing::ValuesIn(command_lines), CaseName());

// Every read of standard input asks for a block, from a file and through a
// pipe alike, whatever stdbuf -i asks for: standard input's buffer is the
// program's own. Through a pipe a read takes what the pipe holds, up to
// that.
struct Reading : Case {
    Input in;
    std::vector<std::string> stdbuf; // stdbuf's options, if any
};

const Reading readings[] = {
    {{"file"}, Input::file, {}},
    {{"pipe"}, Input::pipe, {}},
    {{"file_unbuffered_by_stdbuf"}, Input::file, {"-i0"}},
    {{"pipe_sized_by_stdbuf"}, Input::pipe, {"-i1000"}},
};

class Reads : public Traced, public ::testing::WithParamInterface<Reading> {};

TEST_P(Reads, AskForABlock)
{
    const Reading &test = GetParam();
    // Lines long enough that three blocks of them make few commands.
    const std::string input = repeated_lines(std::string(999, 'z'), 3 * buffer_size / 1000 + 1);
    const Streams streams{open_input(test.in, input), output_file()};
    const Command program = under_stdbuf(test.stdbuf, sudoku(board_only));

    const Outcome outcome = run_traced(tracing("read", {}), program, streams);

    const std::vector<std::string> reads = calls_starting(trace(), "read(0,");
    ASSERT_GE(reads.size(), 4U) << "too few reads to judge: the input is three blocks long\n"
                                << excerpt(trace());
    for (const std::string &read : reads)
        ASSERT_EQ(size_asked(read), buffer_size) << read;
    EXPECT_EQ(outcome.ending, exited(0));
}

INSTANTIATE_TEST_SUITE_P(Inputs, Reads, ::testing::ValuesIn(readings), CaseName());

// A session's lines, with commands of each kind, and what it writes.
struct Transcript {
    std::string input;
    std::string text;
    std::size_t lines;
    std::size_t messages; // lines of messages, one for each unknown command
};

// Lines cycling through an unknown command and p, a and e, which write
// nothing, as many as write at least size bytes.
Transcript cycle_of_commands(std::size_t size, Echo echo)
{
    const std::array<std::string, 4> cycle = {"x", "p", "a 1 2 3", "e 1 2"};
    Transcript made{"", prompt(), 0, 0};
    for (; made.text.size() < size; ++made.lines) {
        const std::string &command = cycle[made.lines % cycle.size()];
        made.input += command + "\n";
        if (echo == Echo::on)
            made.text += command + "\n";
        if (command == "x") {
            made.text += unknown(command);
            ++made.messages;
        }
        made.text += prompt();
    }
    return made;
}

// How many writes a session makes that writes transcript.
using WriteCount = std::size_t (*)(const Transcript &transcript);

std::size_t in_blocks(const Transcript &transcript)
{
    return (transcript.text.size() + buffer_size - 1) / buffer_size;
}

std::size_t one_per_prompt(const Transcript &transcript)
{
    return transcript.lines + 1;
}

// A line at a time, and the last prompt at the end.
std::size_t one_per_line(const Transcript &transcript)
{
    return static_cast<std::size_t>(
               std::count(transcript.text.begin(), transcript.text.end(), '\n')) +
        1;
}

struct Writing : Case {
    Input in;
    Output out;
    Echo echo;
    std::vector<std::string> stdbuf; // stdbuf's options, if any
    std::size_t output; // bytes that the commands write at least
    WriteCount writes;
};

// Output for three blocks and a little, and for a few hundred commands.
const std::size_t many = 3 * buffer_size + 1;
const std::size_t few = 4096;

const Writing writings[] = {
    // From a regular file output leaves in whole blocks, echoed lines
    // included, wherever it goes but to a terminal.
    {{"file_echo_off"}, Input::file, Output::file, Echo::off, {}, many, in_blocks},
    {{"file_echo_on"}, Input::file, Output::file, Echo::on, {}, many, in_blocks},
    {{"file_to_pipe"}, Input::file, Output::pipe, Echo::off, {}, many, in_blocks},
    {{"file_to_null_device"}, Input::file, Output::null_device, Echo::on, {}, many, in_blocks},
    // From a pipe every prompt is a write of its own, carrying what came
    // before it.
    {{"pipe_echo_off"}, Input::pipe, Output::file, Echo::off, {}, few, one_per_prompt},
    {{"pipe_echo_on"}, Input::pipe, Output::file, Echo::on, {}, few, one_per_prompt},
    // On a terminal stdio writes a line at a time: a write per message
    // line, carrying the prompts before it.
    {{"terminal_output"}, Input::file, Output::terminal, Echo::off, {}, few / 4, one_per_line},
    // A buffering that a user set stands: a line at a time, a write per
    // printf, or blocks of the size given.
    {{"line_buffered_by_stdbuf"}, Input::file, Output::file, Echo::off, {"-oL"}, few, one_per_line},
    {{"unbuffered_by_stdbuf"}, Input::file, Output::file, Echo::off, {"-o0"}, few,
        [](const Transcript &transcript) { return transcript.lines + 1 + transcript.messages; }},
    {{"sized_by_stdbuf"}, Input::file, Output::file, Echo::off, {"-o1000"}, few,
        [](const Transcript &transcript) { return (transcript.text.size() + 999) / 1000; }},
};

class WriteCalls : public Traced, public ::testing::WithParamInterface<Writing> {};

TEST_P(WriteCalls, AsMadeForWhereTheyGo)
{
    const Writing &test = GetParam();
    const Transcript transcript = cycle_of_commands(test.output, test.echo);
    const Streams streams{open_input(test.in, transcript.input), open_output(test.out)};
    const Command program = under_stdbuf(test.stdbuf, sudoku(args_with(test.echo)));

    const Outcome outcome = run_traced(tracing("write", {}), program, streams);

    if (test.out == Output::file || test.out == Output::pipe) {
        ASSERT_PRED_FORMAT2(same_bytes, written_to(test.out), transcript.text);
    }
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
    const std::string traced = trace();
    ASSERT_GE(test.writes(transcript), 3U)
        << "too few writes expected to tell a count from another";
    EXPECT_EQ(calls_starting(traced, "write(1,").size(), test.writes(transcript))
        << excerpt(traced);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteCalls, ::testing::ValuesIn(writings), CaseName());

// At a terminal standard output is line buffered in the program's own
// buffer, not in one of the terminal's block size: a line of up to a block,
// its newline included, leaves in one write, a longer one as the block
// fills. The line is piped in, as by printf ... | sudoku -e board.txt at a
// console, and the terminal is read as the program writes, for it holds
// far less than a block.
struct EchoedLine : Case {
    std::size_t length; // without its newline
    bool newline_apart; // in a write of its own, after the block
};

const EchoedLine echoed_lines[] = {
    {{"a_block_with_its_newline"}, buffer_size - 1, false},
    {{"a_block_and_its_newline"}, buffer_size, true},
};

class EchoAtATerminal : public Traced, public ::testing::WithParamInterface<EchoedLine> {};

TEST_P(EchoAtATerminal, LeavesALineOfUpToABlockInOneWrite)
{
    const EchoedLine &test = GetParam();
    const std::string line(test.length, 'z');
    const std::string input = line + "\n";
    Session session(under_strace(tracing("write", {}), sudoku(args_with(Echo::on))), Input::pipe,
        Output::terminal, dir.path());
    // Sent in pieces, with what came of each read in between, so that a
    // program that writes as it reads cannot fill the terminal and stop.
    const std::size_t piece = 4096;
    std::string out;
    for (std::size_t sent = 0; sent < input.size(); sent += piece) {
        session.send(input.substr(sent, piece));
        out += session.read_ready();
    }
    session.close_input();
    out += session.read_rest();

    EXPECT_PRED_FORMAT2(same_bytes, out, prompt() + input + unknown(line) + prompt());
    EXPECT_EQ(session.wait(), exited(0));
    const long prompt_size = static_cast<long>(prompt().size());
    std::vector<long> expected{prompt_size, static_cast<long>(buffer_size)};
    if (test.newline_apart)
        expected.push_back(1);
    expected.insert(expected.end(), {static_cast<long>(unknown(line).size()), prompt_size});
    std::vector<long> writes;
    for (const std::string &call : calls_starting(trace(), "write(1,"))
        writes.push_back(result_of(call));
    EXPECT_EQ(writes, expected) << excerpt(trace());
}

INSTANTIATE_TEST_SUITE_P(Lines, EchoAtATerminal, ::testing::ValuesIn(echoed_lines), CaseName());

// The messages of the command line leave a terminal a line at a write,
// however long the line, as other output does: a cannot-read message for
// a name of 3,000 bytes in one write, and a usage text for a program name
// as long in one write a line.
struct CommandLineMessage : Case {
    std::vector<std::string> args; // after argv[0]
    std::string argv0;
    std::string (*text)();
};

const std::string long_name(3000, 'n');
const CommandLineMessage command_line_messages[] = {
    {{"cannot_read_file"}, {long_name}, program_name, [] { return cannot_read(long_name); }},
    {{"usage"}, {}, long_name, [] { return usage(long_name); }},
};

class CommandLineMessageAtATerminal : public Traced,
                                      public ::testing::WithParamInterface<CommandLineMessage> {};

TEST_P(CommandLineMessageAtATerminal, LeavesALineInOneWrite)
{
    const CommandLineMessage &test = GetParam();
    const TracedOutput out = traced_output(Output::terminal);

    const Outcome outcome = run_traced(
        tracing("write", {out.path}), sudoku(test.args, test.argv0), {input_file(""), out.fd});

    EXPECT_EQ(outcome.ending, exited(1));
    const std::string text = test.text();
    std::vector<long> line_sizes;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start) + 1;
        line_sizes.push_back(static_cast<long>(end - start));
        start = end;
    }
    std::vector<long> writes;
    for (const std::string &call : calls_starting(trace(), "write(1,"))
        writes.push_back(result_of(call));
    EXPECT_EQ(writes, line_sizes) << excerpt(trace());
}

INSTANTIATE_TEST_SUITE_P(Messages, CommandLineMessageAtATerminal,
    ::testing::ValuesIn(command_line_messages), CaseName());

} // namespace
} // namespace sudoku_test
