// The program's standard streams seen from outside: streams that are broken
// from the start, single reads and writes that strace makes fail, and how
// many writes a run makes. A failure must be reported where it can be seen,
// with status 1, instead of losing the transcript, running half a line, or
// reading on for output that is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "program.hpp"

using sudoku_test::args_with;
using sudoku_test::Echo;
using sudoku_test::prompt;
using sudoku_test::sudoku_argv;
using sudoku_test::unknown;

namespace {

// GoogleTest prints each case, and names its test, by the case's name,
// from inside its templates, where clang-tidy does not see the use.
using sudoku_test::operator<<; // NOLINT(misc-unused-using-decls)

const std::string cannot_read_input = "./sudoku: Cannot read standard input\n";
const std::string cannot_write_output = "./sudoku: Cannot write standard output\n";
const std::string cut_line = "zzzzzzzz"; // what is kept of a line of z

enum class Writer { closed, open };
enum class Source { file, pipe, closed, directory, drained_nonblocking_pipe, zero_device };
enum class Sink { file, closed, full_device, pipe_without_reader };

void PrintTo(Source source, std::ostream *os)
{
    switch (source) {
    case Source::file:
        *os << "file";
        return;
    case Source::pipe:
        *os << "pipe";
        return;
    case Source::closed:
        *os << "closed";
        return;
    case Source::directory:
        *os << "directory";
        return;
    case Source::drained_nonblocking_pipe:
        *os << "drained_nonblocking_pipe";
        return;
    case Source::zero_device:
        *os << "zero_device";
        return;
    }
}

void PrintTo(Sink sink, std::ostream *os)
{
    switch (sink) {
    case Sink::file:
        *os << "file";
        return;
    case Sink::closed:
        *os << "closed";
        return;
    case Sink::full_device:
        *os << "full_device";
        return;
    case Sink::pipe_without_reader:
        *os << "pipe_without_reader";
        return;
    }
}

const std::vector<std::string> board_only = {"board.txt"};

// A folder with the board file, and the streams opened for one run, closed
// when it is over.
class StreamTest : public sudoku_test::BoardFolder {
protected:
    // Holds fd for the run; returns its number.
    int keep(sudoku_test::Descriptor fd)
    {
        if (!fd.is_open())
            throw std::runtime_error("cannot open a stream for the run");
        held.push_back(std::move(fd));
        return held.back().get();
    }

    int open_in_dir(const std::string &name, int flags)
    {
        return keep(sudoku_test::Descriptor(open((dir.path() + "/" + name).c_str(), flags, 0600)));
    }

    int input_file(const std::string &input)
    {
        dir.write("input", input);
        return open_in_dir("input", O_RDONLY | O_CLOEXEC);
    }

    int output_file() { return open_in_dir("output", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC); }

    // A terminal held for the run: the user's side, the side for the
    // program, and its path.
    struct HeldTerminal {
        int user;
        int device;
        std::string path;
    };

    HeldTerminal terminal()
    {
        sudoku_test::Terminal made = sudoku_test::make_terminal();
        return {keep(std::move(made.user)), keep(std::move(made.device)), made.path};
    }

    // A pipe holding input, which must fit in it; returns its read end, with
    // the file status flags given. With its writer closed, a read past the
    // input meets the end; with the writer open, it waits.
    int pipe_holding(const std::string &input, int flags, Writer writer)
    {
        sudoku_test::Pipe pipe = sudoku_test::make_pipe();
        const bool ready = fcntl(pipe.read_end.get(), F_SETFL, flags) == 0 &&
            write(pipe.write_end.get(), input.data(), input.size()) ==
                static_cast<ssize_t>(input.size());
        if (!ready)
            throw std::runtime_error("cannot fill the pipe");
        if (writer == Writer::open)
            keep(std::move(pipe.write_end));
        return keep(std::move(pipe.read_end));
    }

    int open_source(Source source, const std::string &input)
    {
        switch (source) {
        case Source::file:
            return input_file(input);
        case Source::pipe:
            return pipe_holding(input, 0, Writer::closed);
        case Source::closed:
            return -1;
        case Source::directory:
            return open_in_dir(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        case Source::drained_nonblocking_pipe:
            // Once input is read the next read would wait; in non-blocking
            // mode it fails with EAGAIN instead.
            return pipe_holding(input, O_NONBLOCK, Writer::open);
        case Source::zero_device:
            // Seekable like a file, and endless: one line of NUL bytes.
            return keep(sudoku_test::Descriptor(open("/dev/zero", O_RDONLY | O_CLOEXEC)));
        }
        throw std::invalid_argument("no such source");
    }

    int open_sink(Sink sink)
    {
        switch (sink) {
        case Sink::file:
            return output_file();
        case Sink::closed:
            return -1;
        case Sink::full_device:
            return keep(sudoku_test::Descriptor(open("/dev/full", O_WRONLY | O_CLOEXEC)));
        case Sink::pipe_without_reader:
            return keep(std::move(sudoku_test::make_pipe().write_end));
        }
        throw std::invalid_argument("no such sink");
    }

private:
    std::vector<sudoku_test::Descriptor> held;
};

// Standard input that fails, with standard output a file that shows what
// came before the failure.
struct InputCase {
    const char *name;
    Source source;
    std::string input;
    std::string out;
    int status;
};

const InputCase input_cases[] = {
    {"healthy_streams", Source::file, "x\nq\n", prompt + unknown("x") + prompt, 0},
    {"input_closed", Source::closed, "", prompt + cannot_read_input, 1},
    {"input_a_directory", Source::directory, "", prompt + cannot_read_input, 1},
    {"input_would_block", Source::drained_nonblocking_pipe, "x\n",
        prompt + unknown("x") + prompt + cannot_read_input, 1},
};

class BrokenInput : public StreamTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(BrokenInput, IsReportedAfterWhatCameBefore)
{
    const InputCase &test = GetParam();
    const sudoku_test::Streams streams{open_source(test.source, test.input), output_file(), false};

    const sudoku_test::Outcome outcome =
        sudoku_test::run_with(SUDOKU_BINARY, sudoku_argv(board_only), streams, dir.path());

    EXPECT_EQ(dir.read("output"), test.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, test.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenInput, ::testing::ValuesIn(input_cases), sudoku_test::ParamName());

// Standard output that cannot be written: whatever the program wrote is
// lost, and only standard error and the status can tell.
struct OutputCase {
    const char *name;
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    Source source;
    Sink sink;
    bool sigpipe_ignored;
    std::string input;
    std::string err;
    int status;
};

const OutputCase output_cases[] = {
    {"output_full_after_quit", board_only, Source::file, Sink::full_device, false, "x\nq\n",
        cannot_write_output, 1},
    {"output_full_at_end_of_input", board_only, Source::file, Sink::full_device, false, "x",
        cannot_write_output, 1},
    {"output_closed", board_only, Source::file, Sink::closed, false, "x\nq\n", cannot_write_output,
        1},
    {"output_pipe_without_reader_sigpipe_ignored", board_only, Source::file,
        Sink::pipe_without_reader, true, "x\nq\n", cannot_write_output, 1},
    // With SIGPIPE at its default the system ends the program.
    {"output_pipe_without_reader", board_only, Source::file, Sink::pipe_without_reader, false,
        "x\nq\n", "", 128 + SIGPIPE},

    // The messages of a bad start go the way of all output, lost or not.
    {"usage_to_full_output", {}, Source::file, Sink::full_device, false, "q\n", "", 1},
    {"cannot_read_file_to_full_output", {"missing.txt"}, Source::file, Sink::full_device, false,
        "q\n", "", 1},

    {"input_closed_and_output_full", board_only, Source::closed, Sink::full_device, false, "",
        cannot_write_output, 1},

    // Endless input ends with the first lost echo.
    {"endless_line_echoed_to_full_output", {"-e", "board.txt"}, Source::zero_device,
        Sink::full_device, false, "", cannot_write_output, 1},
    {"endless_line_echoed_to_pipe_without_reader", {"-e", "board.txt"}, Source::zero_device,
        Sink::pipe_without_reader, true, "", cannot_write_output, 1},
};

class BrokenOutput : public StreamTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(BrokenOutput, IsReportedOnStandardErrorOrByTheStatus)
{
    const OutputCase &test = GetParam();
    const sudoku_test::Streams streams{
        open_source(test.source, test.input), open_sink(test.sink), test.sigpipe_ignored};

    const sudoku_test::Outcome outcome =
        sudoku_test::run_with(SUDOKU_BINARY, sudoku_argv(test.args), streams, dir.path());

    EXPECT_EQ(outcome.err, test.err);
    EXPECT_EQ(outcome.status, test.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenOutput, ::testing::ValuesIn(output_cases), sudoku_test::ParamName());

// Past a file-size limit (the harness's is 64 MiB) the system ends the
// program by SIGXFSZ, as it ends any program that does not catch it.
TEST_F(StreamTest, PastAFileSizeLimitEndsBySignal)
{
    const sudoku_test::Streams streams{open_source(Source::zero_device, ""), output_file(), false};
    try {
        sudoku_test::run_with(SUDOKU_BINARY, sudoku_argv(args_with(Echo::on)), streams, dir.path());
        ADD_FAILURE() << "the program ended before the limit";
    } catch (const sudoku_test::RunFailure &failure) {
        EXPECT_STREQ(
            failure.what(), "the program wrote more than 64 MiB to a file, and was killed");
    }
}

// count lines, each line and a newline.
std::string lines(const std::string &line, std::size_t count)
{
    std::string text;
    for (std::size_t made = 0; made < count; ++made)
        text += line + "\n";
    return text;
}

// Input may never end (yes help | sudoku board.txt > /dev/full): once a
// write is lost, not one byte more is read. From a pipe the first prompt is
// flushed, and fails, before the first read. A regular file is read a block
// at a time, and its first block holds far more lines than it takes to fill
// the output's buffer; at the end, stdio sets the file's offset back to
// what the program took of it.
class LostOutput : public StreamTest,
                   public ::testing::WithParamInterface<std::tuple<Source, Sink>> {};

TEST_P(LostOutput, EndsTheSessionWithoutReadingOn)
{
    const auto [source, sink] = GetParam();
    const std::string input = lines("help", 10000);
    const int in = open_source(source, input);
    const sudoku_test::Streams streams{in, open_sink(sink), true};

    const sudoku_test::Outcome outcome =
        sudoku_test::run_with(SUDOKU_BINARY, sudoku_argv(board_only), streams, dir.path());

    // What is left to read is what the program did not take.
    const std::size_t taken = input.size() - sudoku_test::read_to_end(in).size();
    const std::size_t most_taken =
        source == Source::file ? sudoku_test::stdio_buffer_size(dir.path() + "/input") : 0;
    EXPECT_LE(taken, most_taken);
    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Sinks, LostOutput,
    ::testing::Combine(::testing::Values(Source::file, Source::pipe),
        ::testing::Values(Sink::full_device, Sink::closed, Sink::pipe_without_reader)),
    sudoku_test::ParamName());

// Faults that no file or device gives on demand: strace fails chosen reads
// of the input file, or writes to the output file, and counts writes.
class Traced : public StreamTest {
protected:
    void SetUp() override
    {
        // So that the program, started by strace, is invoked as ./sudoku.
        std::filesystem::create_symlink(SUDOKU_BINARY, dir.path() + "/sudoku");
    }

    // stdio reads and writes a regular file in blocks of this size, alike
    // for the files of one folder.
    std::size_t block_size() const
    {
        return sudoku_test::stdio_buffer_size(dir.path() + "/board.txt");
    }

    // strace's expression that makes the calls named call fail with error,
    // those that when picks: "2" the second, "2+" the second and every
    // later one.
    static std::string injection(
        const std::string &call, const std::string &error, const std::string &when)
    {
        return "inject=" + call + ":error=" + error + ":when=" + when;
    }

    // strace's options that make the calls named call on the file at path
    // fail with error, those that when picks (see injection()).
    std::vector<std::string> failing(const std::string &call, const std::string &error,
        const std::string &when, const std::string &path) const
    {
        return {"-o", "/dev/null", "-P", path, "-e", "trace=" + call, "-e",
            injection(call, error, when)};
    }

    // strace's options that write a trace of the calls named (such as
    // "read,write") on the files at paths, to be read back with trace().
    // With failing_write, that write of them fails with EIO.
    std::vector<std::string> tracing(const std::string &calls,
        const std::vector<std::string> &paths, int failing_write = 0) const
    {
        std::vector<std::string> options{"-o", dir.path() + "/trace", "-e", "trace=" + calls};
        for (const std::string &path : paths)
            options.insert(options.end(), {"-P", path});
        if (failing_write > 0) {
            options.insert(
                options.end(), {"-e", injection("write", "EIO", std::to_string(failing_write))});
        }
        return options;
    }

    std::string trace() const { return dir.read("trace"); }

    // strace is given the canonical path of a file, or it reports on
    // standard error how it resolved it.
    std::string canonical(const std::string &name) const
    {
        return std::filesystem::canonical(dir.path() + "/" + name).string();
    }

    // Runs program (its argument vector) under strace with options.
    sudoku_test::Outcome run_traced(const std::vector<std::string> &options,
        const std::vector<std::string> &program, sudoku_test::Streams streams)
    {
        return sudoku_test::run_with(
            STRACE, sudoku_test::under_strace(options, program), streams, dir.path());
    }
};

// How many calls an strace trace shows, one per line.
std::size_t calls_in(const std::string &trace)
{
    return static_cast<std::size_t>(std::count(trace.begin(), trace.end(), '\n'));
}

// The lines of an strace trace that read standard input or write standard
// output after the call that strace made fail.
std::string calls_after_injected(const std::string &trace)
{
    std::istringstream calls(trace);
    std::string line;
    while (std::getline(calls, line) && line.find("(INJECTED)") == std::string::npos) {
    }
    std::string after;
    while (std::getline(calls, line)) {
        if (line.rfind("read(0,", 0) == 0 || line.rfind("write(1,", 0) == 0)
            after += line + "\n";
    }
    return after;
}

// The write that strace failed ended the session there, as a lost write
// must: nothing more read or written, and the loss reported.
void expect_ended_at_lost_write(const std::string &trace, const sudoku_test::Outcome &outcome)
{
    EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << trace;
    EXPECT_EQ(calls_after_injected(trace), "");
    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.status, 1);
}

struct ReadFault {
    const char *name;
    const char *error;
    const char *when; // which reads of the input fail
    std::string last_lines; // what the input holds after "xyzw\n"
    std::string after_cut; // what follows "xy", where the failed read cut "xyzw"
    int status;
};

const std::string whole_line = "zw\n" + unknown("xyzw") + prompt;

// EIO loses the rest of the line, which must not run; EINTR loses nothing,
// however often it comes, and the read is tried again.
const ReadFault read_faults[] = {
    {"EIO", "EIO", "2", "q\n", cannot_read_input, 1},
    {"EINTR", "EINTR", "2", "q\n", whole_line + "q\n", 0},
    {"EINTR_twice_in_a_row", "EINTR", "2..3", "q\n", whole_line + "q\n", 0},
    // The end of input after a retried read is still the end.
    {"EINTR_then_end_of_input", "EINTR", "2", "", whole_line, 0},
};

class FailedRead : public Traced, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(FailedRead, InTheMiddleOfALine)
{
    const ReadFault &fault = GetParam();
    // The first block ends two characters into "xyzw".
    const std::string filler(block_size() - 3, 'z');
    const sudoku_test::Streams streams{
        input_file(filler + "\nxyzw\n" + fault.last_lines), output_file(), false};

    const sudoku_test::Outcome outcome =
        run_traced(failing("read", fault.error, fault.when, canonical("input")),
            sudoku_argv({"-e", "board.txt"}), streams);

    EXPECT_EQ(dir.read("output"),
        prompt + filler + "\n" + unknown(cut_line) + prompt + "xy" + fault.after_cut);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, fault.status);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailedRead, ::testing::ValuesIn(read_faults), sudoku_test::ParamName());

TEST_F(Traced, ReadFailingForGoodAfterWholeLinesEndsTheSession)
{
    // The first block holds exactly three whole lines.
    const std::string filler(block_size() - 5, 'z');
    const sudoku_test::Streams streams{
        input_file("p\nx\n" + filler + "\ny\nq\n"), output_file(), false};

    const sudoku_test::Outcome outcome = run_traced(
        failing("read", "EIO", "2+", canonical("input")), sudoku_argv(board_only), streams);

    EXPECT_EQ(dir.read("output"),
        prompt + prompt + unknown("x") + prompt + unknown(cut_line) + prompt + cannot_read_input);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
}

struct WriteFault {
    const char *name;
    const char *error;
    const char *when;
    Source source;
    std::string (*input)(std::size_t block);
    std::vector<std::string> args;
    std::string out;
};

std::string lines_x_y_q(std::size_t /*block*/)
{
    return "x\ny\nq\n";
}

// Echoed, a line of block characters fills stdio's buffer, and its newline
// makes the buffer's write.
std::string block_long_line(std::size_t block)
{
    return std::string(block, 'z') + "\ny\n";
}

// From a regular file the first prompt is not flushed and takes its place
// in the first block.
std::string line_after_prompt_fills_block(std::size_t block)
{
    return std::string(block - prompt.size(), 'z') + "\ny\n";
}

std::string no_input(std::size_t /*block*/)
{
    return "";
}

// Every case fails one write (or, with 2+, all from that one on) and must end
// with the write message on standard error and status 1. stdio drops what a
// failed write held, and the character that made it.
const WriteFault write_faults[] = {
    // From a pipe every prompt is flushed: the second write carries x's
    // message and prompt, and the session ends there.
    {"prompt_flush", "EIO", "2", Source::pipe, lines_x_y_q, board_only, prompt},
    {"interrupted_prompt_flush", "EINTR", "2", Source::pipe, lines_x_y_q, board_only, prompt},
    // The prompt's flush succeeds, but the echo of the long line is lost:
    // the session ends there, and the line does not run.
    {"echoed_line_from_pipe", "EIO", "2", Source::pipe, block_long_line, {"-e", "board.txt"},
        prompt},
    // From a regular file nothing is flushed early, but a lost echo ends the
    // session all the same.
    {"echoed_line_from_file", "EIO", "1", Source::file, line_after_prompt_fills_block,
        {"-e", "board.txt"}, ""},
    // Closed input fails the first read after the first prompt; the read
    // message is written before the output is checked.
    {"read_message_after_input_closed", "EIO", "2+", Source::closed, no_input, board_only, prompt},
};

class FailedWrite : public Traced, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedWrite, IsReportedOnStandardError)
{
    const WriteFault &fault = GetParam();
    const sudoku_test::Streams streams{
        open_source(fault.source, fault.input(block_size())), output_file(), false};

    const sudoku_test::Outcome outcome =
        run_traced(failing("write", fault.error, fault.when, canonical("output")),
            sudoku_argv(fault.args), streams);

    EXPECT_EQ(dir.read("output"), fault.out);
    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWrite, ::testing::ValuesIn(write_faults), sudoku_test::ParamName());

std::string three_thousand_help_lines(std::size_t /*block*/)
{
    return lines("help", 3000);
}

std::string line_of_three_blocks(std::size_t block)
{
    return std::string(3 * block, 'z') + "\n" + lines("help", 1000);
}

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
    {"in_a_message", Echo::off, 3, three_thousand_help_lines},
    {"in_a_prompt", Echo::off, 2, three_thousand_help_lines},
    {"in_a_prompt_echo_on", Echo::on, 2, three_thousand_help_lines},
    {"in_the_next_prompt_echo_on", Echo::on, 3, three_thousand_help_lines},
    // In the middle of an echoed line, whose loss must stop the line.
    {"in_an_echoed_line", Echo::on, 2, line_of_three_blocks},
};

class LostWrites : public Traced, public ::testing::WithParamInterface<LostWrite> {};

// After a lost write nothing more is written or read: standard output holds
// the blocks written before it, exactly as a healthy run begins, and no
// glued-together lines with thousands of good ones after them.
TEST_P(LostWrites, EndOutputAndInputThere)
{
    const LostWrite &test = GetParam();
    const std::string input = test.input(block_size());
    const sudoku_test::Outcome healthy = sudoku_test::run(SUDOKU_BINARY,
        sudoku_argv(args_with(test.echo)), input, sudoku_test::Input::file, dir.path());
    const sudoku_test::Streams streams{input_file(input), output_file(), false};

    const sudoku_test::Outcome outcome =
        run_traced(tracing("read,write", {canonical("input"), canonical("output")}, test.when),
            sudoku_argv(args_with(test.echo)), streams);

    const std::size_t written = static_cast<std::size_t>(test.when - 1) * block_size();
    ASSERT_GT(healthy.out.size(), written + block_size());
    EXPECT_EQ(dir.read("output"), healthy.out.substr(0, written));
    expect_ended_at_lost_write(trace(), outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostWrites, ::testing::ValuesIn(lost_writes), sudoku_test::ParamName());

// With standard input unbuffered and standard output line buffered, as a
// user may run the program (stdbuf -i0 -oL), glibc flushes standard output
// inside each read of standard input, where no result can be looked at.
// Wherever a write is lost, the session must end there all the same.
struct LineBufferedLoss {
    const char *name;
    Echo echo;
    int when; // the write that fails, counting from 1
};

const LineBufferedLoss line_buffered_losses[] = {
    {"first_write_echo_off", Echo::off, 1},
    {"second_write_echo_off", Echo::off, 2},
    {"third_write_echo_off", Echo::off, 3},
    {"first_write_echo_on", Echo::on, 1},
    {"second_write_echo_on", Echo::on, 2},
    {"third_write_echo_on", Echo::on, 3},
};

class LineBufferedLostWrites : public Traced,
                               public ::testing::WithParamInterface<LineBufferedLoss> {};

TEST_P(LineBufferedLostWrites, EndOutputAndInputThere)
{
    const LineBufferedLoss &test = GetParam();
    const std::string input = "xyzdef\nhelp\n";
    const std::vector<std::string> program =
        sudoku_test::under_stdbuf({"-i0", "-oL"}, sudoku_argv(args_with(test.echo)));
    const sudoku_test::Outcome healthy =
        sudoku_test::run(STDBUF, program, input, sudoku_test::Input::file, dir.path());
    ASSERT_EQ(healthy.status, 0);
    const sudoku_test::Streams streams{input_file(input), output_file(), false};

    const sudoku_test::Outcome outcome =
        run_traced(tracing("read,write", {canonical("input"), canonical("output")}, test.when),
            program, streams);

    const std::string out = dir.read("output");
    EXPECT_LT(out.size(), healthy.out.size());
    EXPECT_EQ(out, healthy.out.substr(0, out.size()));
    expect_ended_at_lost_write(trace(), outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBufferedLostWrites, ::testing::ValuesIn(line_buffered_losses),
    sudoku_test::ParamName());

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
    const sudoku_test::Outcome outcome = run_traced(tracing("read,write", {at.path}, 2),
        sudoku_argv({"-e", "board.txt"}), {at.device, at.device, false});

    expect_ended_at_lost_write(trace(), outcome);
}

// Where standard output is line buffered, printf writes the read message
// itself, and the last flush finds nothing left to write: a loss there
// must be reported all the same.
enum class LineBuffered { file_under_stdbuf, terminal };

void PrintTo(LineBuffered output, std::ostream *os)
{
    switch (output) {
    case LineBuffered::file_under_stdbuf:
        *os << "file_under_stdbuf";
        return;
    case LineBuffered::terminal:
        *os << "terminal";
        return;
    }
}

class LostReadMessage : public Traced, public ::testing::WithParamInterface<LineBuffered> {};

TEST_P(LostReadMessage, IsReportedOnStandardError)
{
    std::vector<std::string> program = sudoku_argv(board_only);
    std::string output_path;
    int out = -1;
    if (GetParam() == LineBuffered::terminal) {
        const HeldTerminal at = terminal();
        out = at.device;
        output_path = at.path;
    } else {
        out = output_file();
        output_path = canonical("output");
        program = sudoku_test::under_stdbuf({"-oL"}, program);
    }
    const sudoku_test::Streams streams{open_source(Source::directory, ""), out, false};

    const sudoku_test::Outcome outcome =
        run_traced(failing("write", "EIO", "1", output_path), program, streams);

    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, LostReadMessage,
    ::testing::Values(LineBuffered::file_under_stdbuf, LineBuffered::terminal),
    sudoku_test::ParamName());

// Input that can seek never keeps the program waiting, whether or not it
// is a regular file: from a directory (which fails the first read) the
// prompt is not flushed, and leaves with the read message in one write.
TEST_F(Traced, SeekableInputThatIsNoFileGetsNoFlushedPrompt)
{
    const sudoku_test::Streams streams{open_source(Source::directory, ""), output_file(), false};

    const sudoku_test::Outcome outcome =
        run_traced(tracing("write", {canonical("output")}), sudoku_argv(board_only), streams);

    EXPECT_EQ(dir.read("output"), prompt + cannot_read_input);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(calls_in(trace()), 1U) << trace();
}

class Writes : public Traced, public ::testing::WithParamInterface<std::tuple<Source, Echo>> {};

// A count of system calls, not a timing: from a regular file output leaves
// in whole blocks, echoed lines included; from a pipe every prompt is a
// write of its own, carrying what came before it.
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
    const sudoku_test::Streams streams{open_source(source, input), output_file(), false};

    const sudoku_test::Outcome outcome =
        run_traced(tracing("write", {canonical("output")}), sudoku_argv(args_with(echo)), streams);

    ASSERT_EQ(dir.read("output"), transcript);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    const std::size_t blocks = (transcript.size() + block_size() - 1) / block_size();
    EXPECT_EQ(calls_in(trace()), source == Source::file ? blocks : commands + 1) << trace();
}

INSTANTIATE_TEST_SUITE_P(Inputs, Writes,
    ::testing::Combine(
        ::testing::Values(Source::file, Source::pipe), ::testing::Values(Echo::off, Echo::on)),
    sudoku_test::ParamName());

// On a terminal stdio writes a line at a time: one write per message line,
// carrying the prompt before it, and the last prompt at the end.
TEST_F(Traced, ToATerminalOneWritePerLineFromAFile)
{
    const std::size_t commands = 100;
    const std::string input = lines("x", commands);
    const HeldTerminal at = terminal();
    const sudoku_test::Streams streams{input_file(input), at.device, false};

    const sudoku_test::Outcome outcome =
        run_traced(tracing("write", {at.path}), sudoku_argv(board_only), streams);

    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(calls_in(trace()), commands + 1) << trace();
}

} // namespace
