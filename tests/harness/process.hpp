#ifndef SUDOKU_HARNESS_PROCESS_HPP
#define SUDOKU_HARNESS_PROCESS_HPP

// Running a program for a test, bounded, so that a faulty one fails its
// test instead of hanging the suite, filling the memory or outliving it.
//
// The test process itself is prepared before the first test (main.cpp, in
// the target sudoku_harness_main):
// SIGPIPE is ignored, so that writing to a program that has quit reports
// EPIPE instead of ending the test; a standard stream it was started
// without is held by /dev/null; and descriptors it inherited are closed on
// exec.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

#include "cases.hpp"
#include "descriptors.hpp"

namespace sudoku_test {

// What a program's standard input is. Each helper gives the kinds it
// names, and refuses the others.
enum class Input {
    file,
    pipe,
    terminal,
    socket,
    closed,
    directory,
    // Empty, with its writer open, in non-blocking mode: a read fails with
    // EAGAIN.
    drained_nonblocking_pipe,
    // Seekable like a file, and empty.
    null_device,
    // Seekable like a file, and endless: one line of NUL bytes.
    zero_device,
};

// What a program's standard output is. same_as_input is the terminal or
// socket that is its standard input, as at a console or for a program
// started by inetd.
enum class Output {
    file,
    pipe,
    terminal,
    same_as_input,
    closed,
    full_device,
    pipe_without_reader,
    null_device,
    // Full, in non-blocking mode: a write fails with EAGAIN.
    full_nonblocking_pipe,
};

// A session's standard input and output, as a case of a table.
struct StreamKinds : Case {
    Input in;
    Output out;
};

// The kinds of standard input that run() gives, as cases of a table.
inline const Named<Input> file_or_pipe[] = {{{"file"}, Input::file}, {{"pipe"}, Input::pipe}};

// A program started by any helper here gets only the three standard
// streams, every signal at its default but SIGPIPE, which may be ignored,
// none blocked, and its bounds:
// - Everything the test does with it, from its start (feeding its input,
//   reading its output, waiting for it), counts against one time bound,
//   after which it is killed by SIGKILL with its process group.
// - It writes at most output bytes, the harness's own bound: a file it
//   writes cannot grow past it, and a Session collects no more. A test may
//   set a file-size limit of its own below that, for the program to meet.
// - It dies by SIGKILL when the test process ends, however that ends.
constexpr std::chrono::milliseconds time_bound = std::chrono::seconds(10);
constexpr std::size_t output_bound = std::size_t{64} << 20;

// No time bound, for a run that only its output bound is to end.
constexpr std::chrono::milliseconds untimed = std::chrono::milliseconds::max();

struct Bounds {
    std::chrono::milliseconds time = time_bound;
    std::size_t output = output_bound;
    // A limit of the test's own (RLIMIT_FSIZE), or 0 for none: the system
    // ends a program that grows a file past it by SIGXFSZ, an ending like
    // any other. Past the harness's output bound, the run fails.
    std::size_t file_size = 0;
};

// Thrown when a program passes a bound of the harness's, once it and its
// group are killed.
class RunFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The program wrote more than the harness's output bound.
class OutputBoundPassed : public RunFailure {
public:
    using RunFailure::RunFailure;
};

// A program to start: the file to run, and its argument vector, argv[0]
// the name it sees itself by.
struct Command {
    std::string binary;
    std::vector<std::string> argv;
};

// How a program ended: it exited with a status, or a signal killed it. The
// two are told apart, as a shell's $? does not: a program that catches
// signal n and exits with 128 + n has not died by it.
struct Ending {
    int status; // the exit status, or -1 when a signal ended the run
    int signal; // the signal that ended the run, or 0
};

constexpr Ending exited(int status)
{
    return {status, 0};
}

constexpr Ending killed_by(int signal)
{
    return {-1, signal};
}

bool operator==(Ending a, Ending b);
bool operator!=(Ending a, Ending b);
// "exited with 1", "killed by SIGPIPE", as a failed expectation shows it.
std::ostream &operator<<(std::ostream &os, Ending ending);

// "SIGPIPE" for SIGPIPE, or "signal 40" for a number with no name.
std::string signal_name(int number);

struct Outcome {
    std::string out;
    std::string err;
    Ending ending;
};

enum class Sigpipe { at_default, ignored };

// For Streams::err: standard error is collected into the outcome's err.
constexpr int collect = -2;

// The standard streams a program is started with: descriptors, or -1 for a
// stream left closed, and whether SIGPIPE is ignored.
struct Streams {
    int in;
    int out;
    Sigpipe sigpipe = Sigpipe::at_default;
    int err = collect;
};

// A started program, the leader of its own process group, and its bounds,
// whose time bound counts from its start. Unless it was waited for, it is
// killed with its group and reaped when this goes. Until it is reaped, its
// pid, and so its group's id, can name no other process: its group, which
// has no pidfd, is signalled by that id.
class Child {
public:
    // streams.err is a descriptor, or -1: a Child collects nothing itself,
    // and refuses collect.
    Child(const Command &command, const std::string &dir, Streams streams, Bounds bounds = {});
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Waits for the program to end, kills what it left in its group, and
    // says how the program ended.
    Ending wait();
    // The program's peak resident memory in KiB, once it was waited for, as
    // wait4 counts it: never less than the test process held when it
    // forked the program.
    long peak_kib() const { return peak; }
    // Sends signal number to the program while it runs, through its pidfd,
    // which names no other process even once the program has ended.
    void signal(int number) const;
    // Kill the program with its group and throw RunFailure, saying why, or
    // what it did not do within its time bound.
    [[noreturn]] void kill_and_fail(const std::string &why);
    [[noreturn]] void time_out(const std::string &undone);
    // Kill the program with its group and throw OutputBoundPassed.
    [[noreturn]] void kill_past_output_bound();
    // Tries done every millisecond until it is true, or times out saying
    // what was undone.
    void retry(const std::function<bool()> &done, const std::string &undone);
    // Milliseconds left of the time bound, for poll(): 0 once it has
    // passed, -1 (for ever) when the run is untimed.
    int left_ms() const;
    // Readable once the program has ended.
    const Descriptor &pidfd() const { return program_pidfd; }
    pid_t pid() const { return id; }
    const Bounds &bounds() const { return bounded_by; }

private:
    // Kills the program's group, the program with it if it still runs, and
    // reaps the program.
    Ending end_group();
    Ending reap();
    std::string output_bound_message(const std::string &where) const;

    Bounds bounded_by;
    std::chrono::steady_clock::time_point deadline;
    pid_t id = -1;
    Descriptor program_pidfd;
    bool reaped = false;
    long peak = 0;
};

// Writes bytes to fd, the test's end of child's standard input (a pipe, a
// socket or a terminal), as fast as child reads them, and stops early when
// child quits: EPIPE, or its end, is for the test to judge. A child that
// stops reading is killed at its time bound. fd is left in non-blocking
// mode.
void feed(Child &child, int fd, const std::string &bytes);

// Runs command in folder dir, its standard input a regular file or a pipe
// (and nothing else) holding exactly the bytes of input, and waits for it.
Outcome run(const Command &command, const std::string &input, Input in, const std::string &dir,
    Bounds bounds = {});

// Runs command as run() does, but with these streams. The outcome's out,
// and its err unless collected, are empty: what the program wrote went
// wherever the streams lead.
Outcome run_with(
    const Command &command, Streams streams, const std::string &dir, Bounds bounds = {});

// A program driven line by line, as a front end would drive it: its input
// a pipe, a terminal or a socket, and its output a pipe, a terminal of its
// own, or the same as its input where that is a terminal or a socket. Its
// output is read only when the test asks for it: until then a program that
// writes more than a pipe or a terminal holds waits.
//
// A terminal of the Session's keeps the input side of a user's terminal:
// canonical mode, in which a line is handed over at its newline or at the
// end-of-file character (Ctrl-D), and a carriage return sent arrives as a
// newline (ICRNL), as Enter's does. It neither echoes what is sent nor
// turns the newlines written into CR LF, so that what is read from it is
// exactly what the program wrote.
class Session {
public:
    Session(
        const Command &command, Input in, Output out, const std::string &dir, Bounds bounds = {});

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
    void signal(int number) const { child->signal(number); }
    Ending wait();
    pid_t pid() const { return child->pid(); }
    // What the program wrote to standard error; read it after wait().
    std::string errors() const;

private:
    bool read_some(std::string &seen, const std::string &awaited);

    Input input_kind;
    bool output_a_terminal;
    Descriptor input;
    Descriptor output;
    Descriptor error;
    std::size_t bytes_read = 0;
    // Last, so that it goes first: the program is killed before the streams
    // it holds are closed on the test's side.
    std::unique_ptr<Child> child;
};

} // namespace sudoku_test

#endif
