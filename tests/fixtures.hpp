#ifndef SUDOKU_TESTS_FIXTURES_HPP
#define SUDOKU_TESTS_FIXTURES_HPP

// The suites' fixtures: a folder with the board file; the standard streams
// of every kind, opened for a run; and runs under strace.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "compare.hpp"
#include "process.hpp"
#include "program.hpp"
#include "scratch.hpp"
#include "tools.hpp"

namespace sudoku_test {

// A fresh folder for a test's runs, holding the board file board.txt.
class BoardFolder : public ::testing::Test {
protected:
    BoardFolder() { dir.write("board.txt", board); }

    ScratchDir dir;
};

// Whether a pipe's writer stays open once the pipe holds its input.
enum class Writer { closed, open };

// A board folder, and the standard streams opened for one run, closed
// when it is over.
class OpenStreams : public BoardFolder {
protected:
    // Standard input of that kind, holding input where it holds anything:
    // a file, a pipe whose writer is closed, closed, a directory, a drained
    // non-blocking pipe, /dev/null or /dev/zero.
    int open_input(Input in, const std::string &input);
    // Standard output of that kind: a file, or a pipe, that holds all that
    // a run writes to it, for written_to() to read once the run is over;
    // closed; /dev/full; a pipe without a reader; /dev/null; a terminal
    // read by no one; a full non-blocking pipe.
    int open_output(Output out);
    // What the run wrote to the output opened last, a file or a pipe.
    std::string written_to(Output out);

    // The file named input, holding input, open for reading.
    int input_file(const std::string &input);
    // The file named output, empty, open for writing.
    int output_file();
    int open_in_dir(const std::string &name, int flags);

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

private:
    // Holds fd for the run; returns its number.
    int keep(Descriptor fd);

    std::vector<Descriptor> held;
    int output_pipe = -1; // the read end of an Output::pipe
    Descriptor output_pipe_writer;
};

// Runs under strace: faults that no file or device gives on demand, and
// counts of the calls the program makes.
class Traced : public OpenStreams {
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

    TracedOutput traced_output(Output out);

    // Runs command under strace with options.
    Outcome run_traced(
        const std::vector<std::string> &options, const Command &command, Streams streams) const;
};

// count lines, each line and a newline.
std::string repeated_lines(const std::string &line, std::size_t count);

// How much a session writes for line, an unknown command: its echo, if
// any, its message and the prompt after it.
std::size_t written_for(const std::string &line, Echo echo);

// A line of length bytes that names no command: the first bytes of the
// tests' unknown command, then letters, each other than the one before it,
// so that where the program cuts the line shows.
std::string unknown_line_of(std::size_t length);

} // namespace sudoku_test

#endif
