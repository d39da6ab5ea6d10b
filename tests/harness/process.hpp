#ifndef SUDOKU_TESTS_PROCESS_HPP
#define SUDOKU_TESTS_PROCESS_HPP

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace sudoku_test {

// What the program's standard input is.
enum class Input { file, pipe, terminal };

// A program started by any helper here gets only the three standard streams
// and is bounded, so that a faulty one fails its test instead of hanging the
// suite, filling the memory or outliving it:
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

// An open descriptor, closed when this goes. It moves, and is never copied,
// so that every descriptor the harness or a test opens has one owner.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int owned) : fd(owned) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd; }
    bool is_open() const { return fd != -1; }
    void reset();

private:
    int fd = -1;
};

struct Outcome {
    std::string out;
    std::string err;
    int status; // the exit status, or 128 + the signal that ended the run
};

// Runs binary with the given argument vector (argv[0] included) in folder dir,
// its standard input a regular file or a pipe (and nothing else) holding
// exactly the bytes of input, and waits for it.
Outcome run(const std::string &binary, const std::vector<std::string> &argv,
    const std::string &input, Input how, const std::string &dir,
    std::chrono::milliseconds limit = run_limit);

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

// Both ends close on exec: a child keeps only the end it was given.
Pipe make_pipe();

// A terminal: the side a program is given as a stream, by its path too,
// and the side that stands for the user at it. Both close on exec.
struct Terminal {
    Descriptor user;
    Descriptor device;
    std::string path;
};

Terminal make_terminal();

// Everything left to read from fd, up to its end (for a pipe, until every
// writer has closed it).
std::string read_to_end(int fd);

// Standard input and output exactly as a run is to get them: descriptors, or
// -1 for a stream left closed. SIGPIPE is either ignored or at its default.
struct Streams {
    int in;
    int out;
    bool sigpipe_ignored;
};

// Runs binary as run() does, but with these streams. The outcome's out is
// empty: what the program wrote went wherever streams.out leads.
Outcome run_with(const std::string &binary, const std::vector<std::string> &argv, Streams streams,
    const std::string &dir, std::chrono::milliseconds limit = run_limit);

// The argument vector that runs program (its argv, argv[0] the path to run)
// under strace with the options given: which calls to trace, where the trace
// goes, what faults to inject. The program is started through a helper that
// makes it die with strace, which would otherwise leave it running when it
// is killed. LeakSanitizer is turned off in the program: it stops the world
// with ptrace, which a traced process cannot do.
std::vector<std::string> under_strace(
    const std::vector<std::string> &options, const std::vector<std::string> &program);

// The argument vector that runs program with its stdio buffering set by
// stdbuf's options, as a user may set it ("-i0" for standard input
// unbuffered, "-oL" for standard output line buffered). argv[0] is stdbuf's
// path.
std::vector<std::string> under_stdbuf(
    const std::vector<std::string> &options, const std::vector<std::string> &program);

// The size of stdio's buffer for the regular file at path: its st_blksize,
// at most BUFSIZ. Reads and writes of such a file go in blocks of this size.
std::size_t stdio_buffer_size(const std::string &path);

// A descriptor (a pidfd) that becomes readable once process pid has ended,
// or none when there is no such process. It closes on exec.
Descriptor end_of(pid_t pid);

// The descriptors that process pid holds, by number.
std::set<int> descriptors_of(pid_t pid);

// True once fd is readable; false if it is not within timeout_ms.
bool readable_within(int fd, int timeout_ms);

// A started program, the leader of its own process group, and its run
// limit, which counts from its start. Unless it was waited for, it is
// killed with its group and reaped when this goes.
class Child {
public:
    Child(const std::string &binary, const std::vector<std::string> &argv, const std::string &dir,
        Streams streams, int err, std::chrono::milliseconds limit);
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

// A program driven line by line, as a front end would drive it, through a
// pipe or a terminal (and nothing else).
class Session {
public:
    Session(const std::string &binary, const std::vector<std::string> &argv, Input how,
        const std::string &dir, std::chrono::milliseconds limit = run_limit);

    void send(const std::string &bytes);
    // Everything written to standard output until it ends with suffix, or
    // until output ends.
    std::string read_until(const std::string &suffix);
    // Everything left until standard output is closed.
    std::string read_rest();
    // What standard output holds now, without waiting for more.
    std::string read_ready();
    void close_input();
    // Returns once the program is asleep opening the file path (a name in
    // its folder), as it is on a FIFO without a writer.
    void await_blocked_opening(const std::string &path);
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

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return dir; }
    void write(const std::string &name, const std::string &content) const;
    std::string read(const std::string &name) const;

private:
    std::string dir;
};

} // namespace sudoku_test

#endif
