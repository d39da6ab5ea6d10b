// Faults that no file or device gives on demand: strace fails chosen reads
// of standard input and writes of standard output. A failure must be
// reported where it can be seen, with status 1, instead of losing the
// transcript, running half a line, or reading on for output that is lost.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

struct ReadFault : Case {
    const char *error;
    Calls when; // which reads of the input fail
    std::string last_lines; // what the input holds after "xyzw\n"
    bool line_lost; // the read message follows "xy", where the failed read cut "xyzw"
    int status;
};

// What follows "xy" where the read is tried again: the rest of the line,
// echoed, its message and a prompt.
std::string rest_of_the_line()
{
    return "zw\n" + unknown("xyzw") + prompt();
}

// EIO loses the rest of the line, which must not run; EINTR loses nothing,
// however often it comes, and the read is tried again.
const ReadFault read_faults[] = {
    {{"EIO"}, "EIO", nth(2), "q\n", true, 1},
    {{"EINTR"}, "EINTR", nth(2), "q\n", false, 0},
    {{"EINTR_twice_in_a_row"}, "EINTR", {2, 3}, "q\n", false, 0},
    // The end of input after a retried read is still the end.
    {{"EINTR_then_end_of_input"}, "EINTR", nth(2), "", false, 0},
};

class FailedRead : public Traced, public ::testing::WithParamInterface<ReadFault> {};

// These cases cut the input where its first block ends: the trace must show
// that it was read in blocks of that size.
::testing::AssertionResult read_in_blocks(const std::string &trace)
{
    const std::vector<std::string> reads = calls_starting(trace, "read(0,");
    if (!reads.empty() && result_of(reads.front()) == static_cast<long>(buffer_size))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "standard input was not read in blocks of " << buffer_size
        << " bytes, so the failed read does not fall where this case needs it:\n"
        << excerpt(trace);
}

TEST_P(FailedRead, InTheMiddleOfALine)
{
    const ReadFault &fault = GetParam();
    // The first block ends two characters into "xyzw".
    const std::string filler(buffer_size - 3, 'z');
    const std::string input = filler + "\nxyzw\n" + fault.last_lines;
    ASSERT_PRED_FORMAT2(same_bytes,
        run(sudoku({"-e", "board.txt"}), input, Input::file, dir.path()).out,
        prompt() + filler + "\n" + unknown(filler) + prompt() + "xy" + rest_of_the_line() +
            fault.last_lines)
        << "a healthy session does not write what this test expects";
    const Streams streams{input_file(input), output_file()};

    const Outcome outcome = run_traced(
        tracing("read", {canonical("input")}, {injection("read", fault.error, fault.when)}),
        sudoku({"-e", "board.txt"}), streams);

    const std::string traced = trace();
    ASSERT_TRUE(read_in_blocks(traced));
    ASSERT_EQ(injected_calls(traced).size(),
        static_cast<std::size_t>(fault.when.last - fault.when.first + 1))
        << "strace failed other reads than this case means to:\n"
        << excerpt(traced);
    const std::string after_cut =
        fault.line_lost ? cannot_read_input() : rest_of_the_line() + fault.last_lines;
    EXPECT_PRED_FORMAT2(same_bytes, dir.read("output"),
        prompt() + filler + "\n" + unknown(filler) + prompt() + "xy" + after_cut);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(fault.status));
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedRead, ::testing::ValuesIn(read_faults), CaseName());

TEST_F(Traced, ReadFailingForGoodAfterWholeLinesEndsTheSession)
{
    // The first block holds exactly three whole lines.
    const std::string filler(buffer_size - 5, 'z');
    const std::string input = "p\nx\n" + filler + "\ny\nq\n";
    const std::string before_the_failure =
        prompt() + prompt() + unknown("x") + prompt() + unknown(filler) + prompt();
    ASSERT_PRED_FORMAT2(same_bytes, run(sudoku(board_only), input, Input::file, dir.path()).out,
        before_the_failure + unknown("y") + prompt())
        << "a healthy session does not write what this test expects";
    const Streams streams{input_file(input), output_file()};

    const Outcome outcome = run_traced(
        tracing("read", {canonical("input")}, {injection("read", "EIO", nth_and_later(2))}),
        sudoku(board_only), streams);

    ASSERT_TRUE(read_in_blocks(trace()));
    EXPECT_PRED_FORMAT2(same_bytes, dir.read("output"), before_the_failure + cannot_read_input());
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(1));
}

struct WriteFault : Case {
    const char *error;
    Calls when;
    Input in;
    std::string (*input)();
    std::vector<std::string> args;
    bool prompted; // whether the first prompt reached standard output
};

// Every case fails one write (or all from that one on) and must end with
// the write message on standard error and status 1. stdio drops what a
// failed write held, and the character that made it.
const WriteFault write_faults[] = {
    // From a pipe every prompt is flushed: the second write carries x's
    // message and prompt, and the session ends there.
    {{"prompt_flush"}, "EIO", nth(2), Input::pipe, [] { return std::string("x\ny\nq\n"); },
        board_only, true},
    {{"interrupted_prompt_flush"}, "EINTR", nth(2), Input::pipe,
        [] { return std::string("x\ny\nq\n"); }, board_only, true},
    // The prompt's flush succeeds, but the echo of the long line is lost:
    // the session ends there, and the line does not run.
    {{"echoed_line_from_pipe"}, "EIO", nth(2), Input::pipe,
        [] { return std::string(buffer_size, 'z') + "\ny\n"; }, args_with(Echo::on), true},
    // From a regular file nothing is flushed early, but a lost echo ends the
    // session all the same: the first prompt and the line fill the first
    // block, and the echo of its newline makes the write.
    {{"echoed_line_from_file"}, "EIO", nth(1), Input::file,
        [] { return std::string(buffer_size - prompt().size(), 'z') + "\ny\n"; },
        args_with(Echo::on), false},
    // Closed input fails the first read after the first prompt; the read
    // message is written before the output is checked.
    {{"read_message_after_input_closed"}, "EIO", nth_and_later(2), Input::closed,
        [] { return std::string(); }, board_only, true},
};

class FailedWrite : public Traced, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedWrite, IsReportedOnStandardError)
{
    const WriteFault &fault = GetParam();
    const Streams streams{open_input(fault.in, fault.input()), output_file()};

    const Outcome outcome = run_traced(
        tracing("write", {canonical("output")}, {injection("write", fault.error, fault.when)}),
        sudoku(fault.args), streams);

    EXPECT_PRED_FORMAT2(same_bytes, dir.read("output"), fault.prompted ? prompt() : "");
    EXPECT_EQ(outcome.err, cannot_write_output());
    EXPECT_EQ(outcome.ending, exited(1));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedWrite, ::testing::ValuesIn(write_faults), CaseName());

// The parts of a transcript, each a step of a command that writes.
enum class Part { echoed_character, echoed_newline, message, prompt };

// A piece of a transcript, and how much of the input had run when it is
// written: an echo is written before its line runs, a message and a prompt
// after it.
struct Piece {
    Part part;
    std::string text;
    std::size_t input_run;
};

// What a session on input writes, piece by piece, where every line of the
// input is an unknown command.
std::vector<Piece> pieces_written_for(const std::string &input, Echo echo)
{
    std::vector<Piece> pieces{{Part::prompt, prompt(), 0}};
    std::size_t start = 0;
    for (std::size_t end = input.find('\n'); end != std::string::npos;
        start = end + 1, end = input.find('\n', start)) {
        const std::string line = input.substr(start, end - start);
        if (echo == Echo::on) {
            pieces.push_back({Part::echoed_character, line, start});
            pieces.push_back({Part::echoed_newline, "\n", start});
        }
        pieces.push_back({Part::message, unknown(line), end + 1});
        pieces.push_back({Part::prompt, prompt(), end + 1});
    }
    return pieces;
}

std::string text_of(const std::vector<Piece> &pieces)
{
    std::string text;
    for (const Piece &piece : pieces)
        text += piece.text;
    return text;
}

// One write of the output fails, with standard input a regular file, which
// the program never waits for. Write n carries the transcript's block n,
// and is made as the first byte past it is written: the part that byte
// falls in is the step of a command that must see the loss. Each case
// names the part, and fails the first write whose block ends there, found
// from the texts and the block size.
struct LostWrite : Case {
    Echo echo;
    Part part; // where the block that the failed write carries ends
    bool in_a_line_begun_blocks_before; // and there, in a piece begun before that block
    std::string (*input)(Echo echo);
};

// Where a write made at byte offset of the transcript falls: the piece,
// and the offset the piece starts at.
struct Landing {
    const Piece *piece;
    std::size_t start;
};

Landing landing_at(const std::vector<Piece> &pieces, std::size_t offset)
{
    std::size_t start = 0;
    for (const Piece &piece : pieces) {
        if (offset < start + piece.text.size())
            return {&piece, start};
        start += piece.text.size();
    }
    throw std::out_of_range("past the transcript's end");
}

// The first write whose block ends where the case asks, counting from 1,
// or 0 where none of the transcript's blocks does: the pieces are walked
// once, each with the blocks that end in it.
std::size_t first_write_for(const LostWrite &test, const std::vector<Piece> &pieces)
{
    std::size_t start = 0;
    std::size_t when = 1;
    for (const Piece &piece : pieces) {
        const std::size_t end = start + piece.text.size();
        for (; when * buffer_size < end; ++when) {
            const bool begun_before = start < (when - 1) * buffer_size;
            if (piece.part == test.part && (!test.in_a_line_begun_blocks_before || begun_before))
                return when;
        }
        start = end;
    }
    return 0;
}

// Unknown commands after which blocks of output end in every part of the
// transcript, whatever the lengths of the texts. The lines repeat a cycle
// whose transcript has an odd length, which shares no factor with a block
// of 128 KiB: from block to block, where a block ends moves through the
// cycle, and within as many blocks as the cycle has bytes, a block ends at
// each of them.
std::string unknown_commands_for_every_part(Echo echo)
{
    std::vector<std::string> cycle{unknown_command};
    std::size_t cycle_length = written_for(unknown_command, echo);
    // Lines one byte apart write one byte apart, where echo is off, or
    // where echo is on once they are longer than the kept bytes: one of
    // them makes the cycle odd.
    for (std::size_t length = 0; cycle_length % 2 == 0; ++length) {
        const std::string line = unknown_line_of(length);
        if (written_for(line, echo) % 2 == 1) {
            cycle.push_back(line);
            cycle_length += written_for(line, echo);
        }
    }
    std::string input;
    const std::size_t cycles = (cycle_length + 1) * buffer_size / cycle_length + 1;
    for (std::size_t made = 0; made < cycles; ++made) {
        for (const std::string &line : cycle)
            input += line + "\n";
    }
    return input;
}

const LostWrite lost_writes[] = {
    // A lost message must stop the next prompt, a lost prompt the next read.
    {{"in_a_message"}, Echo::off, Part::message, false, unknown_commands_for_every_part},
    {{"in_a_prompt"}, Echo::off, Part::prompt, false, unknown_commands_for_every_part},
    {{"in_a_message_echo_on"}, Echo::on, Part::message, false, unknown_commands_for_every_part},
    {{"in_a_prompt_echo_on"}, Echo::on, Part::prompt, false, unknown_commands_for_every_part},
    // A lost echo must stop the line, and hand it back whole: partway
    // through a short line, at the newline of a line that fills the first
    // block with the prompt, and in a line that began blocks before.
    {{"in_an_echoed_line"}, Echo::on, Part::echoed_character, false,
        unknown_commands_for_every_part},
    {{"at_an_echoed_newline"}, Echo::on, Part::echoed_newline, false,
        [](Echo) {
            return std::string(buffer_size - prompt().size(), 'z') + "\n" +
                repeated_lines(unknown_command, 1000);
        }},
    {{"in_an_echoed_line_begun_blocks_before"}, Echo::on, Part::echoed_character, true,
        [](Echo) {
            return unknown_command + "\n" + std::string(3 * buffer_size, 'z') + "\n" +
                repeated_lines(unknown_command, 1000);
        }},
};

class LostWrites : public Traced, public ::testing::WithParamInterface<LostWrite> {};

// After a lost write nothing more is written or read: standard output holds
// the blocks written before it, exactly as a healthy run begins, and no
// glued-together lines with thousands of good ones after them. The input
// from the first line that did not run on is left for the next reader.
TEST_P(LostWrites, EndOutputAndInputThere)
{
    const LostWrite &test = GetParam();
    const std::string input = test.input(test.echo);
    const Outcome healthy = run(sudoku(args_with(test.echo)), input, Input::file, dir.path());
    const std::vector<Piece> pieces = pieces_written_for(input, test.echo);
    ASSERT_PRED_FORMAT2(same_bytes, healthy.out, text_of(pieces))
        << "the session does not write what this test expects";
    const std::size_t when = first_write_for(test, pieces);
    ASSERT_NE(when, 0U) << "with blocks of " << buffer_size
                        << " bytes, no write of this transcript is made where this case needs";
    const std::size_t boundary = when * buffer_size;
    const Piece &lost_in = *landing_at(pieces, boundary).piece;
    ASSERT_EQ(lost_in.part, test.part);
    const int in = input_file(input);
    const Streams streams{in, output_file()};

    const Outcome outcome =
        run_traced(tracing("read,write", {canonical("input"), canonical("output")},
                       {injection("write", "EIO", nth(static_cast<int>(when)))}),
            sudoku(args_with(test.echo)), streams);

    const std::string traced = trace();
    const std::vector<std::string> injected = injected_calls(traced);
    ASSERT_EQ(injected.size(), 1U) << excerpt(traced);
    EXPECT_EQ(size_asked(injected.front()), buffer_size)
        << "standard output does not leave in blocks of " << buffer_size << " bytes";
    EXPECT_PRED_FORMAT2(
        same_bytes, dir.read("output"), healthy.out.substr(0, boundary - buffer_size));
    EXPECT_PRED_FORMAT2(same_bytes, read_to_end(in), input.substr(lost_in.input_run));
    expect_ended_at_lost_write(traced, outcome, cannot_write_output());
}

INSTANTIATE_TEST_SUITE_P(Cases, LostWrites, ::testing::ValuesIn(lost_writes), CaseName());

// A user's stdbuf sets the buffering of standard output, and each line, or
// each printf, is then a write of its own: of the session's prompts and
// messages, and of the usage text's lines. Wherever a write is lost,
// nothing is written or read after it. Under stdbuf -i0 -oL glibc would
// write out line-buffered output inside each read of an unbuffered input,
// where no result can be looked at; standard input's buffer is the
// program's own, set before any read, so -i0 changes nothing, as these
// cases show.
// What stdbuf is given, and what the program is run on: a session with
// echo off or on, or the usage text, line buffered or unbuffered.
struct StdbufSetting : Case {
    std::vector<std::string> stdbuf; // stdbuf's options
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    bool loss_reported; // the usage text's loss goes unreported: it is the report
};

const std::vector<std::string> input_unbuffered_too = {"-i0", "-oL"};

const StdbufSetting stdbuf_settings[] = {
    {{"echo_off"}, input_unbuffered_too, board_only, true},
    {{"echo_on"}, input_unbuffered_too, args_with(Echo::on), true},
    {{"usage_line_buffered"}, {"-oL"}, {}, false},
    {{"usage_unbuffered"}, {"-o0"}, {}, false},
};

// The write that fails, counting from 1.
const Named<int> failing_writes[] = {
    {{"first_write"}, 1},
    {{"second_write"}, 2},
    {{"third_write"}, 3},
};

class StdbufLosses : public Traced,
                     public ::testing::WithParamInterface<std::tuple<StdbufSetting, Named<int>>> {};

TEST_P(StdbufLosses, EndOutputAndInputThere)
{
    const auto &[test, when] = GetParam();
    const std::string input = "xyzdef\n" + unknown_command + "\n";
    const Command program = under_stdbuf(test.stdbuf, sudoku(test.args));
    const Outcome healthy = run(program, input, Input::file, dir.path());
    ASSERT_EQ(healthy.err, "");
    const Streams streams{input_file(input), output_file()};

    const Outcome outcome =
        run_traced(tracing("read,write", {canonical("input"), canonical("output")},
                       {injection("write", "EIO", nth(when.value))}),
            program, streams);

    const std::string out = dir.read("output");
    EXPECT_LT(out.size(), healthy.out.size());
    EXPECT_EQ(out, healthy.out.substr(0, out.size()));
    expect_ended_at_lost_write(trace(), outcome, test.loss_reported ? cannot_write_output() : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, StdbufLosses,
    ::testing::Combine(::testing::ValuesIn(stdbuf_settings), ::testing::ValuesIn(failing_writes)),
    CaseName());

// A failed write loses all that was buffered, up to the buffer's size,
// which stdbuf -o sets: 1 MiB here, eight blocks.
TEST_F(Traced, FailedWriteLosesABufferAsLargeAsStdbufSets)
{
    constexpr std::size_t buffer_set = std::size_t{1} << 20;
    const std::string input =
        repeated_lines(unknown_command, 2 * buffer_set / unknown(unknown_command).size());
    const Streams streams{input_file(input), output_file()};

    const Outcome outcome =
        run_traced(tracing("write", {canonical("output")}, {injection("write", "EIO", nth(1))}),
            under_stdbuf({"-o" + std::to_string(buffer_set)}, sudoku(board_only)), streams);

    const std::vector<std::string> injected = injected_calls(trace());
    ASSERT_EQ(injected.size(), 1U) << excerpt(trace());
    EXPECT_EQ(size_asked(injected.front()), buffer_set);
    EXPECT_EQ(dir.read("output"), "");
    expect_ended_at_lost_write(trace(), outcome, cannot_write_output());
}

// Line buffered, each line's echo leaves at its newline, while the line is
// read: lost there, the line does not run and is left for the next reader.
// A last line without a newline is echoed into the buffer, runs, and its
// echo leaves with the prompt after it, at the end: lost there, the line
// has run, and nothing is left.
struct LastLine : Case {
    std::string last; // after "a 1 2 3\n"
    std::string left; // what the next reader gets
};

const LastLine last_lines[] = {
    {{"with_its_newline"}, "a 4 5 6\n", "a 4 5 6\n"},
    {{"without_a_newline"}, "a 4 5 6", ""},
};

class LineBufferedLastLine : public Traced, public ::testing::WithParamInterface<LastLine> {};

TEST_P(LineBufferedLastLine, RunsUnlessItsEchoIsLostWhileItIsRead)
{
    const LastLine &test = GetParam();
    const std::string input = "a 1 2 3\n" + test.last;
    const Command program = under_stdbuf({"-oL"}, sudoku(args_with(Echo::on)));
    const int in = input_file(input);
    const Streams streams{in, output_file()};

    // The first write is the first line's prompt and echo, the second the
    // last line's.
    const Outcome outcome =
        run_traced(tracing("read,write", {canonical("input"), canonical("output")},
                       {injection("write", "EIO", nth(2))}),
            program, streams);

    const std::string traced = trace();
    ASSERT_EQ(injected_calls(traced).size(), 1U) << excerpt(traced);
    EXPECT_EQ(dir.read("output"), prompt() + "a 1 2 3\n");
    EXPECT_PRED_FORMAT2(same_bytes, read_to_end(in), test.left);
    expect_ended_at_lost_write(traced, outcome, cannot_write_output());
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBufferedLastLine, ::testing::ValuesIn(last_lines), CaseName());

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
            sudoku({"-e", "board.txt"}), {at.device, at.device});

    expect_ended_at_lost_write(trace(), outcome, cannot_write_output());
}

// strace's options, with those added that preload a library into the
// program that makes every malloc fail from the Nth on. The loader splits
// LD_PRELOAD at spaces, which the path of a user's clone may hold, and
// LD_LIBRARY_PATH only at colons: the library is preloaded by its name,
// and found by its folder.
std::vector<std::string> with_malloc_failing_from(int n, std::vector<std::string> options)
{
    const std::string library = FAILING_MALLOC;
    const std::size_t slash = library.rfind('/');
    options.insert(options.end(),
        {"-E", "LD_LIBRARY_PATH=" + library.substr(0, slash), "-E",
            "LD_PRELOAD=" + library.substr(slash + 1), "-E",
            "FAILING_MALLOC_FROM=" + std::to_string(n)});
    return options;
}

struct AllocationFault : Case {
    int failing_from; // the first malloc that fails, counting from 1
    int when; // the write that fails
};

// The board file's stream takes the first malloc, and nothing after it
// takes one: standard output's buffer is the program's own, at a terminal
// too. Allocations failing from the second or third on stand for any that
// a later change might make.
const AllocationFault allocation_faults[] = {
    {{"from_second_malloc_second_write"}, 2, 2},
    {{"from_second_malloc_third_write"}, 2, 3},
    {{"from_third_malloc_second_write"}, 3, 2},
    {{"from_third_malloc_third_write"}, 3, 3},
};

class FailingMalloc : public Traced, public ::testing::WithParamInterface<AllocationFault> {};

// Standard input's buffer is the program's own. Had stdio to allocate it,
// a failed allocation would leave a terminal's input line buffered, and
// glibc would write out standard output inside each read, where no
// result is looked at: at a terminal, with allocations failing and one
// write failing, nothing is read or written after that write. Failing from
// the first, the board file cannot be opened, and the program says it
// cannot read it.
TEST_P(FailingMalloc, AtATerminalNothingIsReadOrWrittenAfterALostWrite)
{
    if (program_sanitized())
        GTEST_SKIP() << "a sanitizer's allocator replaces glibc's, which the library fails";
    const AllocationFault &test = GetParam();
    // The library reaches the program's allocator, whose first malloc is
    // the board file's: failing from there, the board cannot be opened;
    // failing from the next, it can.
    for (const auto &[from, out] : {std::pair<int, std::string>{1, cannot_read("board.txt")},
             std::pair<int, std::string>{2, prompt()}}) {
        const Outcome premise = run_traced(with_malloc_failing_from(from, {"-o", "/dev/null"}),
            sudoku(board_only), {input_file(""), output_file()});
        // The loader says so there when it cannot preload the library.
        ASSERT_EQ(premise.err, "") << "with every malloc failing from the " << from;
        ASSERT_EQ(dir.read("output"), out) << "with every malloc failing from the " << from;
    }
    const HeldTerminal at = terminal();
    const std::string typed = unknown_command + "\nxyz\np\nq\n";
    ASSERT_EQ(write(at.user, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

    const Outcome outcome = run_traced(
        with_malloc_failing_from(test.failing_from,
            tracing("read,write", {at.path}, {injection("write", "EIO", nth(test.when))})),
        sudoku(args_with(Echo::on)), {at.device, at.device});

    expect_ended_at_lost_write(trace(), outcome, cannot_write_output());
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingMalloc, ::testing::ValuesIn(allocation_faults), CaseName());

// Where standard output is line buffered, printf writes the read message
// itself, and the last flush finds nothing left to write: a loss there
// must be reported all the same.
struct LineBufferedOutput : Case {
    Output out;
    std::vector<std::string> stdbuf; // stdbuf's options, if any
};

const LineBufferedOutput line_buffered_outputs[] = {
    {{"file_under_stdbuf"}, Output::file, {"-oL"}},
    {{"terminal"}, Output::terminal, {}},
};

class LostReadMessage : public Traced, public ::testing::WithParamInterface<LineBufferedOutput> {};

TEST_P(LostReadMessage, IsReportedOnStandardError)
{
    const TracedOutput out = traced_output(GetParam().out);
    const Command program = under_stdbuf(GetParam().stdbuf, sudoku(board_only));
    const Streams streams{open_input(Input::directory, ""), out.fd};

    const Outcome outcome = run_traced(
        tracing("write", {out.path}, {injection("write", "EIO", nth(1))}), program, streams);

    EXPECT_EQ(outcome.err, cannot_write_output());
    EXPECT_EQ(outcome.ending, exited(1));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LostReadMessage, ::testing::ValuesIn(line_buffered_outputs), CaseName());

} // namespace
} // namespace sudoku_test
