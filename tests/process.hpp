#ifndef SUDOKU_TESTS_PROCESS_HPP
#define SUDOKU_TESTS_PROCESS_HPP

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sudoku_test {

// What the program's standard input is.
enum class Input { file, pipe, terminal };

// A program started by any helper here gets only the three standard streams,
// and is killed by SIGKILL (status 128 + 9), with any process it started,
// when waiting for it takes longer than this.
constexpr unsigned run_limit_seconds = 10;

struct Outcome {
    std::string out;
    std::string err;
    int status; // the exit status, or 128 + the signal that ended the run
};

// Runs binary with the given argument vector (argv[0] included) in folder dir,
// its standard input a regular file or a pipe (and nothing else) holding
// exactly the bytes of input, and waits for it.
Outcome run(const std::string &binary, const std::vector<std::string> &argv,
    const std::string &input, Input how, const std::string &dir);

struct Pipe {
    int read_end;
    int write_end;
};

// Both ends close on exec: a child keeps only the end it was given.
Pipe make_pipe();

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
    const std::string &dir);

// The argument vector that runs program (its argv, argv[0] the path to run)
// under strace with the options given: which calls to trace, where the trace
// goes, what faults to inject. LeakSanitizer is turned off in the program:
// it stops the world with ptrace, which a traced process cannot do.
std::vector<std::string> under_strace(
    const std::vector<std::string> &options, const std::vector<std::string> &program);

// The size of stdio's buffer for the regular file at path: its st_blksize,
// at most BUFSIZ. Reads and writes of such a file go in blocks of this size.
std::size_t stdio_buffer_size(const std::string &path);

// A program driven line by line, as a front end would drive it, through a
// pipe or a terminal (and nothing else).
class Session {
public:
    Session(const std::string &binary, const std::vector<std::string> &argv, Input how,
        const std::string &dir);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    void send(const std::string &bytes);
    // Everything written to standard output until it ends with suffix;
    // what came so far if that takes longer than timeout or output ends.
    std::string read_until(
        const std::string &suffix, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Everything left until standard output is closed.
    std::string read_rest(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    void close_input();
    int wait();
    // What the program wrote to standard error; read it after wait().
    std::string errors() const;

private:
    bool read_some(std::string &seen, std::chrono::steady_clock::time_point deadline);

    pid_t pid = -1;
    int input_fd = -1;
    int output_fd = -1;
    int error_fd = -1;
    bool on_terminal = false;
    bool ended = false;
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
