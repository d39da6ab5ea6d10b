#ifndef SUDOKU_HARNESS_PROCESS_HPP
#define SUDOKU_HARNESS_PROCESS_HPP

// Running a program for a test, bounded, so that a faulty one fails its
// test instead of hanging the suite, filling the memory or outliving it.
//
// The test process itself is prepared before the first test (main.cpp):
// SIGPIPE is ignored, so that writing to a program that has quit reports
// EPIPE instead of ending the test; a standard stream it was started
// without is held by /dev/null; and descriptors it inherited are closed on
// exec.
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

#include "descriptors.hpp"

namespace sudoku_test {

// What the program's standard input is.
enum class Input { file, pipe, terminal };

constexpr std::array<const char *, 3> names_of(Input /*how*/)
{
    return {"file", "pipe", "terminal"};
}

// A program started by any helper here gets only the three standard
// streams, every signal at its default and none blocked, and its bounds:
// - Everything the test does with it, from its start (feeding its input,
//   reading its output, waiting for it), counts against one limit, after
//   which it is killed by SIGKILL with its process group.
// - A file it writes cannot grow past output_limit: the system then ends it
//   with SIGXFSZ. A Session collects at most output_limit bytes of output.
// - It dies by SIGKILL when the test process ends, however that ends.
constexpr std::chrono::milliseconds run_limit = std::chrono::seconds(10);
constexpr std::size_t output_limit = std::size_t{64} << 20;

// Thrown when a program passes a bound, once it and its group are killed.
class RunFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A program to start: the file to run, and its argument vector, argv[0]
// the name it sees itself by.
struct Command {
    std::string binary;
    std::vector<std::string> argv;
};

struct Outcome {
    std::string out;
    std::string err;
    int status; // the exit status, or 128 + the signal that ended the run
};

// Standard error, when a run is to collect what the program writes there.
constexpr int collected = -2;

// Standard streams exactly as a run is to get them: descriptors, or -1 for
// a stream left closed, and standard error collected unless given. SIGPIPE
// is either ignored or at its default.
struct Streams {
    int in;
    int out;
    bool sigpipe_ignored;
    int err = collected;
};

// A started program, the leader of its own process group, and its run
// limit, which counts from its start. Unless it was waited for, it is
// killed with its group and reaped when this goes.
class Child {
public:
    Child(const Command &command, const std::string &dir, Streams streams, int err,
        std::chrono::milliseconds limit);
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Waits for the program to end, kills what it left in its group, and
    // returns its status.
    int wait();
    // The program's peak resident memory in KiB, once it was waited for, as
    // wait4 counts it: never less than the test process held when it
    // forked the program.
    long peak_kib() const { return peak; }
    // Kill the program with its group and throw RunFailure, saying why, or
    // what it did not do within its run limit.
    [[noreturn]] void kill_and_fail(const std::string &why);
    [[noreturn]] void time_out(const std::string &undone);
    // Tries done every millisecond until it is true, or times out saying
    // what was undone.
    void retry(const std::function<bool()> &done, const std::string &undone);
    // Milliseconds left of the run limit, for poll(); 0 once it has passed.
    int left_ms() const;
    // Readable once the program has ended.
    int exited_fd() const { return exited.get(); }
    pid_t pid() const { return id; }

private:
    int reap();

    std::chrono::milliseconds allowed;
    std::chrono::steady_clock::time_point deadline;
    pid_t id = -1;
    Descriptor exited;
    bool reaped = false;
    long peak = 0;
};

// Writes bytes to fd, a pipe to child's standard input, as fast as child
// reads them, and stops early when child quits: EPIPE, or its end, is for
// the test to judge. A child that stops reading is killed at its run limit.
void feed(Child &child, int fd, const std::string &bytes);

// Runs command in folder dir, its standard input a regular file or a pipe
// (and nothing else) holding exactly the bytes of input, and waits for it.
Outcome run(const Command &command, const std::string &input, Input how, const std::string &dir,
    std::chrono::milliseconds limit = run_limit);

// Runs command as run() does, but with these streams. The outcome's out,
// and its err unless collected, are empty: what the program wrote went
// wherever the streams lead.
Outcome run_with(const Command &command, Streams streams, const std::string &dir,
    std::chrono::milliseconds limit = run_limit);

// A program driven line by line, as a front end would drive it, through a
// pipe or a terminal (and nothing else).
class Session {
public:
    Session(const Command &command, Input how, const std::string &dir,
        std::chrono::milliseconds limit = run_limit);

    void send(const std::string &bytes);
    // Everything written to standard output until it ends with suffix, or
    // until output ends.
    std::string read_until(const std::string &suffix);
    // Everything left until standard output is closed.
    std::string read_rest();
    // What standard output holds now, without waiting for more.
    std::string read_ready();
    void close_input();
    // Tries done every millisecond until it is true, or fails the run
    // saying what was undone.
    void retry(const std::function<bool()> &done, const std::string &undone);
    // Opens the FIFO at path for writing without waiting for a reader,
    // trying again until the program has it open for reading.
    Descriptor open_fifo_writer(const std::string &path);
    int wait();
    pid_t pid() const { return child->pid(); }
    // What the program wrote to standard error; read it after wait().
    std::string errors() const;

private:
    bool read_some(std::string &seen, const std::string &awaited);

    Descriptor input;
    Descriptor output;
    Descriptor error;
    bool on_terminal = false;
    // Last, so that it goes first: the program is killed before the streams
    // it holds are closed on the test's side.
    std::optional<Child> child;
    std::size_t collected = 0;
};

} // namespace sudoku_test

#endif
