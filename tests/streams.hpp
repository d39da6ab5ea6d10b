#ifndef SUDOKU_TESTS_STREAMS_HPP
#define SUDOKU_TESTS_STREAMS_HPP

// Fixtures for the suites that give the program standard streams of their
// own making: broken ones, ones that strace fails or counts calls on.
#include <array>
#include <string>
#include <vector>

#include "compare.hpp"
#include "program.hpp"
#include "tools.hpp"

namespace sudoku_test {

// Whether a pipe's writer stays open once the pipe holds its input.
enum class Writer { closed, open };

// What standard input is.
enum class Source {
    file,
    pipe,
    closed,
    directory,
    drained_nonblocking_pipe,
    null_device,
    zero_device
};

constexpr std::array<const char *, 7> names_of(Source /*source*/)
{
    return {"file", "pipe", "closed", "directory", "drained_nonblocking_pipe", "null_device",
        "zero_device"};
}

// What standard output is. A pipe holds all that a case writes to it, for
// the test to read once the run is over; a terminal is read by no one; a
// full pipe in non-blocking mode fails every write with EAGAIN.
enum class Sink {
    file,
    closed,
    full_device,
    pipe_without_reader,
    pipe,
    null_device,
    terminal,
    full_nonblocking_pipe
};

constexpr std::array<const char *, 8> names_of(Sink /*sink*/)
{
    return {"file", "closed", "full_device", "pipe_without_reader", "pipe", "null_device",
        "terminal", "full_nonblocking_pipe"};
}

// A folder with the board file, and the streams opened for one run, closed
// when it is over.
class StreamTest : public BoardFolder {
protected:
    // Holds fd for the run; returns its number.
    int keep(Descriptor fd);
    int open_in_dir(const std::string &name, int flags);
    // The file named input, holding input, open for reading.
    int input_file(const std::string &input);
    // The file named output, empty, open for writing.
    int output_file();

    // A terminal held for the run: the user's side, the side for the
    // program, and its path.
    struct HeldTerminal {
        int user;
        int device;
        std::string path;
    };

    HeldTerminal terminal();

    // A pipe holding input; returns its read end, with the file status
    // flags given. With its writer closed, a read past the input meets the
    // end; with the writer open, it waits.
    int pipe_holding(const std::string &input, int flags, Writer writer);

    int open_source(Source source, const std::string &input);
    int open_sink(Sink sink);
    // What the run wrote to the sink opened last, a file or a pipe.
    std::string written_to(Sink sink);

private:
    std::vector<Descriptor> held;
    int output_pipe = -1; // the read end of a Sink::pipe
    Descriptor output_pipe_writer;
};

// Runs under strace: faults that no file or device gives on demand, and
// counts of the calls the program makes.
class Traced : public StreamTest {
protected:
    // strace's options that write a trace of the calls named (such as
    // "read,write") on the files at paths, for trace() to read back, with
    // the faults given (see injection()).
    std::vector<std::string> tracing(const std::string &calls,
        const std::vector<std::string> &paths, const std::vector<std::string> &faults = {}) const;

    std::string trace() const { return dir.read("trace"); }

    // strace is given the canonical path of a file, or it reports on
    // standard error how it resolved it.
    std::string canonical(const std::string &name) const;

    // Standard output for a traced run, held for it: a terminal, or the
    // file named output. Its descriptor, and the path to trace it by.
    struct TracedOutput {
        int fd;
        std::string path;
    };

    TracedOutput traced_output(bool to_terminal);

    // Runs command under strace with options.
    Outcome run_traced(
        const std::vector<std::string> &options, const Command &command, Streams streams) const;
};

// The write that strace failed ended the run there, as a lost write must:
// nothing more read or written, the loss reported on standard error as err
// says, and status 1. trace is the run's, which shows the failed write.
void expect_ended_at_lost_write(
    const std::string &trace, const Outcome &outcome, const std::string &err = cannot_write_output);

// count lines, each line and a newline.
std::string lines(const std::string &line, std::size_t count);

} // namespace sudoku_test

#endif
