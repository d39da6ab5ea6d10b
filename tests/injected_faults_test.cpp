// Faults that no file or device gives on demand: strace fails chosen reads
// of standard input and writes of standard output. A failure must be
// reported where it can be seen, with status 1, instead of losing the
// transcript, running half a line, or reading on for output that is lost.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <unistd.h>
#include <vector>

#include "streams.hpp"

namespace sudoku_test {
namespace {

// GoogleTest prints each case, and names its test, by the case's name,
// from inside its templates, where clang-tidy does not see the use.
using sudoku_test::operator<<; // NOLINT(misc-unused-using-decls)

const std::string cut_line = "zzzzzzzz"; // what is kept of a line of z
struct ReadFault {
    const char *name;
    const char *error;
    Calls when; // which reads of the input fail
    std::string last_lines; // what the input holds after "xyzw\n"
    std::string after_cut; // what follows "xy", where the failed read cut "xyzw"
    int status;
};

const std::string whole_line = "zw\n" + unknown("xyzw") + prompt;

// EIO loses the rest of the line, which must not run; EINTR loses nothing,
// however often it comes, and the read is tried again.
const ReadFault read_faults[] = {
    {"EIO", "EIO", nth(2), "q\n", cannot_read_input, 1},
    {"EINTR", "EINTR", nth(2), "q\n", whole_line + "q\n", 0},
    {"EINTR_twice_in_a_row", "EINTR", {2, 3}, "q\n", whole_line + "q\n", 0},
    // The end of input after a retried read is still the end.
    {"EINTR_then_end_of_input", "EINTR", nth(2), "", whole_line, 0},
};

class FailedRead : public Traced, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(FailedRead, InTheMiddleOfALine)
{
    const ReadFault &fault = GetParam();
    // The first block ends two characters into "xyzw".
    const std::string filler(block_size() - 3, 'z');
    const Streams streams{input_file(filler + "\nxyzw\n" + fault.last_lines), output_file(), false};

    const Outcome outcome = run_traced(
        tracing("read", {canonical("input")}, {injection("read", fault.error, fault.when)}),
        sudoku({"-e", "board.txt"}), streams);

    EXPECT_EQ(dir.read("output"),
        prompt + filler + "\n" + unknown(cut_line) + prompt + "xy" + fault.after_cut);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, fault.status);
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedRead, ::testing::ValuesIn(read_faults), ParamName());

TEST_F(Traced, ReadFailingForGoodAfterWholeLinesEndsTheSession)
{
    // The first block holds exactly three whole lines.
    const std::string filler(block_size() - 5, 'z');
    const Streams streams{input_file("p\nx\n" + filler + "\ny\nq\n"), output_file(), false};

    const Outcome outcome = run_traced(
        tracing("read", {canonical("input")}, {injection("read", "EIO", nth_and_later(2))}),
        sudoku(board_only), streams);

    EXPECT_EQ(dir.read("output"),
        prompt + prompt + unknown("x") + prompt + unknown(cut_line) + prompt + cannot_read_input);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
}

struct WriteFault {
    const char *name;
    const char *error;
    Calls when;
    Source source;
    std::string (*input)(std::size_t block);
    std::vector<std::string> args;
    std::string out;
};

// Every case fails one write (or all from that one on) and must end with
// the write message on standard error and status 1. stdio drops what a
// failed write held, and the character that made it.
const WriteFault write_faults[] = {
    // From a pipe every prompt is flushed: the second write carries x's
    // message and prompt, and the session ends there.
    {"prompt_flush", "EIO", nth(2), Source::pipe,
        [](std::size_t) -> std::string { return "x\ny\nq\n"; }, board_only, prompt},
    {"interrupted_prompt_flush", "EINTR", nth(2), Source::pipe,
        [](std::size_t) -> std::string { return "x\ny\nq\n"; }, board_only, prompt},
    // The prompt's flush succeeds, but the echo of the long line is lost:
    // the session ends there, and the line does not run. Echoed, a line of
    // a block's length fills the buffer, and its newline makes the write.
    {"echoed_line_from_pipe", "EIO", nth(2), Source::pipe,
        [](std::size_t block) { return std::string(block, 'z') + "\ny\n"; }, {"-e", "board.txt"},
        prompt},
    // From a regular file nothing is flushed early, but a lost echo ends the
    // session all the same: the first prompt takes its place in the first
    // block.
    {"echoed_line_from_file", "EIO", nth(1), Source::file,
        [](std::size_t block) { return std::string(block - prompt.size(), 'z') + "\ny\n"; },
        {"-e", "board.txt"}, ""},
    // Closed input fails the first read after the first prompt; the read
    // message is written before the output is checked.
    {"read_message_after_input_closed", "EIO", nth_and_later(2), Source::closed,
        [](std::size_t) { return std::string(); }, board_only, prompt},
};

class FailedWrite : public Traced, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedWrite, IsReportedOnStandardError)
{
    const WriteFault &fault = GetParam();
    const Streams streams{
        open_source(fault.source, fault.input(block_size())), output_file(), false};

    const Outcome outcome = run_traced(
        tracing("write", {canonical("output")}, {injection("write", fault.error, fault.when)}),
        sudoku(fault.args), streams);

    EXPECT_EQ(dir.read("output"), fault.out);
    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedWrite, ::testing::ValuesIn(write_faults), ParamName());

// One write of the output fails, with standard input a regular file, which
// the program never waits for. Where that write was made shows in which
// step of a command the loss must be seen.
struct LostWrite {
    const char *name;
    Echo echo;
    int when; // the write that fails, counting from 1
    std::string (*input)(std::size_t block);
};

const LostWrite lost_writes[] = {
    // The block boundaries fall in an "Unknown command" message, whose
    // loss must stop the next prompt, and in a prompt, whose loss must stop
    // the next read.
    {"in_a_message", Echo::off, 3, [](std::size_t) { return lines("help", 3000); }},
    {"in_a_prompt", Echo::off, 2, [](std::size_t) { return lines("help", 3000); }},
    {"in_a_prompt_echo_on", Echo::on, 2, [](std::size_t) { return lines("help", 3000); }},
    {"in_the_next_prompt_echo_on", Echo::on, 3, [](std::size_t) { return lines("help", 3000); }},
    // In the middle of an echoed line, whose loss must stop the line.
    {"in_an_echoed_line", Echo::on, 2,
        [](std::size_t block) { return std::string(3 * block, 'z') + "\n" + lines("help", 1000); }},
};

class LostWrites : public Traced, public ::testing::WithParamInterface<LostWrite> {};

// After a lost write nothing more is written or read: standard output holds
// the blocks written before it, exactly as a healthy run begins, and no
// glued-together lines with thousands of good ones after them.
TEST_P(LostWrites, EndOutputAndInputThere)
{
    const LostWrite &test = GetParam();
    const std::string input = test.input(block_size());
    const Outcome healthy = run(sudoku(args_with(test.echo)), input, Input::file, dir.path());
    const Streams streams{input_file(input), output_file(), false};

    const Outcome outcome =
        run_traced(tracing("read,write", {canonical("input"), canonical("output")},
                       {injection("write", "EIO", nth(test.when))}),
            sudoku(args_with(test.echo)), streams);

    const std::size_t written = static_cast<std::size_t>(test.when - 1) * block_size();
    ASSERT_GT(healthy.out.size(), written + block_size());
    EXPECT_EQ(dir.read("output"), healthy.out.substr(0, written));
    expect_ended_at_lost_write(trace(), outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostWrites, ::testing::ValuesIn(lost_writes), ParamName());

// Where stdio writes on its own, the program cannot look at every write's
// result as it is made: with standard input unbuffered and standard output
// line buffered (stdbuf -i0 -oL), glibc flushes standard output inside each
// read of standard input; with standard output line buffered or
// unbuffered, each line of the usage text is a write of its own. Wherever a
// write is lost, nothing is written or read after it all the same.
struct StdbufLoss {
    const char *name;
    std::vector<std::string> stdbuf; // stdbuf's options
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    int when; // the write that fails, counting from 1
    std::string err; // the usage text's loss goes unreported: it is the report
};

const std::vector<std::string> unbuffered_input = {"-i0", "-oL"};
const std::vector<std::string> echo_on = args_with(Echo::on);

const StdbufLoss stdbuf_losses[] = {
    {"first_write_echo_off", unbuffered_input, board_only, 1, cannot_write_output},
    {"second_write_echo_off", unbuffered_input, board_only, 2, cannot_write_output},
    {"third_write_echo_off", unbuffered_input, board_only, 3, cannot_write_output},
    {"first_write_echo_on", unbuffered_input, echo_on, 1, cannot_write_output},
    {"second_write_echo_on", unbuffered_input, echo_on, 2, cannot_write_output},
    {"third_write_echo_on", unbuffered_input, echo_on, 3, cannot_write_output},
    {"usage_first_write_line_buffered", {"-oL"}, {}, 1, ""},
    {"usage_second_write_line_buffered", {"-oL"}, {}, 2, ""},
    {"usage_third_write_line_buffered", {"-oL"}, {}, 3, ""},
    {"usage_first_write_unbuffered", {"-o0"}, {}, 1, ""},
    {"usage_second_write_unbuffered", {"-o0"}, {}, 2, ""},
    {"usage_third_write_unbuffered", {"-o0"}, {}, 3, ""},
};

class StdbufLostWrites : public Traced, public ::testing::WithParamInterface<StdbufLoss> {};

TEST_P(StdbufLostWrites, EndOutputAndInputThere)
{
    const StdbufLoss &test = GetParam();
    const std::string input = "xyzdef\nhelp\n";
    const Command program = under_stdbuf(test.stdbuf, sudoku(test.args));
    const Outcome healthy = run(program, input, Input::file, dir.path());
    ASSERT_EQ(healthy.err, "");
    const Streams streams{input_file(input), output_file(), false};

    const Outcome outcome =
        run_traced(tracing("read,write", {canonical("input"), canonical("output")},
                       {injection("write", "EIO", nth(test.when))}),
            program, streams);

    const std::string out = dir.read("output");
    EXPECT_LT(out.size(), healthy.out.size());
    EXPECT_EQ(out, healthy.out.substr(0, out.size()));
    expect_ended_at_lost_write(trace(), outcome, test.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, StdbufLostWrites, ::testing::ValuesIn(stdbuf_losses), ParamName());

// At a terminal a line can reach the program in two reads: typed, handed
// over with the end-of-file character (Ctrl-D), then typed on to its
// newline. The echo of the first part must not leave between the two
// reads, where its loss would go unseen and the whole line would run.
TEST_F(Traced, LostEchoAtATerminalEndsTheSessionInTheLine)
{
    const HeldTerminal at = terminal();
    const std::string typed = "xyz\x04"
                              "def\n\x04";
    ASSERT_EQ(write(at.user, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

    // The first write is the prompt, the second the echo.
    const Outcome outcome =
        run_traced(tracing("read,write", {at.path}, {injection("write", "EIO", nth(2))}),
            sudoku({"-e", "board.txt"}), {at.device, at.device, false});

    expect_ended_at_lost_write(trace(), outcome);
}

// Where standard output is line buffered, printf writes the read message
// itself, and the last flush finds nothing left to write: a loss there
// must be reported all the same.
enum class LineBuffered { file_under_stdbuf, terminal };

constexpr std::array<const char *, 2> names_of(LineBuffered /*output*/)
{
    return {"file_under_stdbuf", "terminal"};
}

class LostReadMessage : public Traced, public ::testing::WithParamInterface<LineBuffered> {};

TEST_P(LostReadMessage, IsReportedOnStandardError)
{
    Command program = sudoku(board_only);
    std::string output_path;
    int out = -1;
    if (GetParam() == LineBuffered::terminal) {
        const HeldTerminal at = terminal();
        out = at.device;
        output_path = at.path;
    } else {
        out = output_file();
        output_path = canonical("output");
        program = under_stdbuf({"-oL"}, program);
    }
    const Streams streams{open_source(Source::directory, ""), out, false};

    const Outcome outcome = run_traced(
        tracing("write", {output_path}, {injection("write", "EIO", nth(1))}), program, streams);

    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, LostReadMessage,
    ::testing::Values(LineBuffered::file_under_stdbuf, LineBuffered::terminal), ParamName());

} // namespace
} // namespace sudoku_test
