// Standard input or output that fails: the program must say so and exit 1,
// instead of losing the transcript or running half a line and exiting 0.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "process.hpp"

namespace {

const std::string prompt = "command: ";
const std::string cannot_read_input = "./sudoku: Cannot read standard input\n";
const std::string cannot_write_output = "./sudoku: Cannot write standard output\n";

std::string unknown(const std::string &line)
{
    return "Unknown command " + line + "\n";
}

// Descriptors the test holds for one run, closed when it is over.
class Descriptors {
public:
    Descriptors() = default;
    ~Descriptors()
    {
        for (const int fd : held)
            close(fd);
    }
    Descriptors(const Descriptors &) = delete;
    Descriptors &operator=(const Descriptors &) = delete;

    int keep(int fd)
    {
        if (fd == -1)
            throw std::runtime_error("cannot open a stream for the run");
        held.push_back(fd);
        return fd;
    }

private:
    std::vector<int> held;
};

int input_file(const sudoku_test::ScratchDir &dir, const std::string &input, Descriptors &fds)
{
    dir.write("input", input);
    return fds.keep(open((dir.path() + "/input").c_str(), O_RDONLY | O_CLOEXEC));
}

int output_file(const sudoku_test::ScratchDir &dir, Descriptors &fds)
{
    return fds.keep(
        open((dir.path() + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
}

enum class Writer { closed, open };

// A pipe holding input, which must fit in it; returns its read end, with
// the file status flags given. With its writer closed, a read past the
// input meets the end; with the writer open, it waits.
int pipe_holding(const std::string &input, int flags, Writer writer, Descriptors &fds)
{
    const sudoku_test::Pipe pipe = sudoku_test::make_pipe();
    fds.keep(pipe.read_end);
    if (writer == Writer::open)
        fds.keep(pipe.write_end);
    const bool ready = fcntl(pipe.read_end, F_SETFL, flags) == 0 &&
        write(pipe.write_end, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    if (writer == Writer::closed)
        close(pipe.write_end);
    if (!ready)
        throw std::runtime_error("cannot fill the pipe");
    return pipe.read_end;
}

enum class Source { file, closed, directory, drained_nonblocking_pipe };
enum class Sink { file, closed, full_device, pipe_without_reader };

int open_source(
    Source source, const std::string &input, const sudoku_test::ScratchDir &dir, Descriptors &fds)
{
    switch (source) {
    case Source::file:
        return input_file(dir, input, fds);
    case Source::closed:
        break;
    case Source::directory:
        return fds.keep(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    case Source::drained_nonblocking_pipe:
        // Once input is read the next read would wait; in non-blocking mode
        // it fails with EAGAIN instead.
        return pipe_holding(input, O_NONBLOCK, Writer::open, fds);
    }
    return -1;
}

int open_sink(Sink sink, const sudoku_test::ScratchDir &dir, Descriptors &fds)
{
    switch (sink) {
    case Sink::file:
        return output_file(dir, fds);
    case Sink::closed:
        break;
    case Sink::full_device:
        return fds.keep(open("/dev/full", O_WRONLY | O_CLOEXEC));
    case Sink::pipe_without_reader: {
        const sudoku_test::Pipe pipe = sudoku_test::make_pipe();
        close(pipe.read_end);
        return fds.keep(pipe.write_end);
    }
    }
    return -1;
}

struct Case {
    const char *name;
    Source source;
    Sink sink;
    bool sigpipe_ignored;
    std::string input;
    std::string out; // what reaches the output, when it is a file
    std::string err;
    int status;
};

const Case cases[] = {
    {"healthy_streams", Source::file, Sink::file, false, "x\nq\n", prompt + unknown("x") + prompt,
        "", 0},

    {"output_full_after_quit", Source::file, Sink::full_device, false, "x\nq\n", "",
        cannot_write_output, 1},
    {"output_full_at_end_of_input", Source::file, Sink::full_device, false, "x", "",
        cannot_write_output, 1},
    {"output_closed", Source::file, Sink::closed, false, "x\nq\n", "", cannot_write_output, 1},
    {"output_pipe_without_reader_sigpipe_ignored", Source::file, Sink::pipe_without_reader, true,
        "x\nq\n", "", cannot_write_output, 1},
    // With SIGPIPE at its default the system ends the program.
    {"output_pipe_without_reader", Source::file, Sink::pipe_without_reader, false, "x\nq\n", "", "",
        128 + SIGPIPE},

    {"input_closed", Source::closed, Sink::file, false, "", prompt + cannot_read_input, "", 1},
    {"input_a_directory", Source::directory, Sink::file, false, "", prompt + cannot_read_input, "",
        1},
    {"input_would_block", Source::drained_nonblocking_pipe, Sink::file, false, "x\n",
        prompt + unknown("x") + prompt + cannot_read_input, "", 1},

    {"input_closed_and_output_full", Source::closed, Sink::full_device, false, "", "",
        cannot_write_output, 1},
};

void PrintTo(const Case &test, std::ostream *os)
{
    *os << test.name;
}

class BrokenStream : public ::testing::TestWithParam<Case> {};

TEST_P(BrokenStream, FailsWithAMessageWhereItCanBeSeen)
{
    const Case &test = GetParam();
    const sudoku_test::ScratchDir dir;
    dir.write("board.txt", "123456789\n");
    Descriptors fds;
    const sudoku_test::Streams streams{open_source(test.source, test.input, dir, fds),
        open_sink(test.sink, dir, fds), test.sigpipe_ignored};

    const sudoku_test::Outcome outcome =
        sudoku_test::run_with(SUDOKU_BINARY, {"./sudoku", "board.txt"}, streams, dir.path());

    EXPECT_EQ(test.sink == Sink::file ? dir.read("output") : "", test.out);
    EXPECT_EQ(outcome.err, test.err);
    EXPECT_EQ(outcome.status, test.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenStream, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<Case> &test) { return std::string(test.param.name); });

// Faults that no file or device gives on demand: strace fails chosen reads
// of the input file, or writes to the output file, with EIO.
class InjectedFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.write("board.txt", "123456789\n");
        // So that the program, started by strace, is invoked as ./sudoku.
        std::filesystem::create_symlink(SUDOKU_BINARY, dir.path() + "/sudoku");
    }

    // stdio reads a regular file in blocks of its st_blksize, alike for the
    // files of one folder, so a fault in the second read hits the input at
    // this offset.
    std::size_t block_size() const
    {
        struct stat board {};
        if (stat((dir.path() + "/board.txt").c_str(), &board) == -1)
            throw std::runtime_error("stat board.txt");
        return static_cast<std::size_t>(board.st_blksize);
    }

    // Runs ./sudoku with args under strace, which fails with EIO the calls
    // named call on the file traced (a name in dir) that when picks: "2" the
    // second, "2+" the second and every later one. strace is given the
    // canonical path, or it reports on standard error how it resolved it.
    sudoku_test::Outcome run_failing(const std::string &call, const std::string &when,
        const std::string &traced, const std::vector<std::string> &args,
        sudoku_test::Streams streams)
    {
        // LeakSanitizer stops the world with ptrace, which a traced process
        // cannot do.
        const char *asan_options = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> command{"strace", "-qq", "-o", "/dev/null", "-P",
            std::filesystem::canonical(dir.path() + "/" + traced).string(), "-e", "trace=" + call,
            "-e", "inject=" + call + ":error=EIO:when=" + when, "-E",
            std::string("ASAN_OPTIONS=") + (asan_options != nullptr ? asan_options : "") +
                ":detect_leaks=0",
            "./sudoku"};
        command.insert(command.end(), args.begin(), args.end());
        return sudoku_test::run_with(STRACE, command, streams, dir.path());
    }

    sudoku_test::ScratchDir dir;
    Descriptors fds;
};

TEST_F(InjectedFault, ReadFailingOnceInALineEndsTheSessionWithoutRunningIt)
{
    // The first block ends two characters into "xyzw".
    const std::string filler(block_size() - 3, 'z');
    const sudoku_test::Streams streams{
        input_file(dir, filler + "\nxyzw\nq\n", fds), output_file(dir, fds), false};

    const sudoku_test::Outcome outcome =
        run_failing("read", "2", "input", {"-e", "board.txt"}, streams);

    EXPECT_EQ(dir.read("output"),
        prompt + filler + "\n" + unknown("zzzzzzzz") + prompt + "xy" + cannot_read_input);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
}

TEST_F(InjectedFault, ReadFailingForGoodAfterWholeLinesEndsTheSession)
{
    // The first block holds exactly three whole lines.
    const std::string filler(block_size() - 5, 'z');
    const sudoku_test::Streams streams{
        input_file(dir, "p\nx\n" + filler + "\ny\nq\n", fds), output_file(dir, fds), false};

    const sudoku_test::Outcome outcome = run_failing("read", "2+", "input", {"board.txt"}, streams);

    EXPECT_EQ(dir.read("output"),
        prompt + prompt + unknown("x") + prompt + unknown("zzzzzzzz") + prompt + cannot_read_input);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
}

TEST_F(InjectedFault, OneFailedWriteInTheMiddleCountsAtTheEnd)
{
    // From a pipe every prompt is flushed: the second write carries x's
    // message and prompt, and every later write succeeds.
    const sudoku_test::Streams streams{
        pipe_holding("x\ny\nq\n", 0, Writer::closed, fds), output_file(dir, fds), false};

    const sudoku_test::Outcome outcome =
        run_failing("write", "2", "output", {"board.txt"}, streams);

    EXPECT_EQ(dir.read("output"), prompt + unknown("y") + prompt);
    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.status, 1);
}

} // namespace
