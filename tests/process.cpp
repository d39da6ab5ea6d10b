#include "process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sudoku_test {
namespace {

void fail(const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Set up once, before any test runs:
// - Writing to a program that has already quit must report EPIPE to the
//   test, not end it.
// - A standard stream that the test process was started without is held by
//   /dev/null: a descriptor opened later would take its number and pass for
//   that stream, in a child or in GoogleTest's own death tests.
// - Descriptors that the test process inherited open across exec (from a
//   shell, say) must not reach the programs it starts, which get only what
//   the harness gives them.
[[maybe_unused]] const bool harness_ready = [] {
    std::signal(SIGPIPE, SIG_IGN);
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
        if (fcntl(stream, F_GETFD) == -1 && open("/dev/null", O_RDWR) != stream)
            std::abort();
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        if (fd > STDERR_FILENO)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}();

std::vector<char *> c_argv(const std::vector<std::string> &argv)
{
    std::vector<char *> result;
    for (const std::string &arg : argv)
        result.push_back(const_cast<char *>(arg.c_str()));
    result.push_back(nullptr);
    return result;
}

// Every descriptor of the harness is above the standard streams, so placing
// one stream never overwrites the source of another. A descriptor of -1
// leaves the stream closed.
bool give(int fd, int stream)
{
    if (fd == -1)
        return close(stream) == 0 || errno == EBADF;
    return dup2(fd, stream) != -1;
}

[[noreturn]] void exec_child(const std::string &binary, const std::vector<std::string> &argv,
    const std::string &dir, Streams streams, int err)
{
    std::signal(SIGPIPE, streams.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    // A group of its own, so that what it starts (strace's tracee) is
    // killed with it.
    if (setpgid(0, 0) == -1 || !give(streams.in, STDIN_FILENO) ||
        !give(streams.out, STDOUT_FILENO) || !give(err, STDERR_FILENO) || chdir(dir.c_str()) == -1)
        _exit(126);
    std::vector<char *> args = c_argv(argv);
    execv(binary.c_str(), args.data());
    _exit(127);
}

pid_t start(const std::string &binary, const std::vector<std::string> &argv, const std::string &dir,
    Streams streams, int err)
{
    const pid_t pid = fork();
    if (pid == -1)
        fail("fork");
    if (pid == 0)
        exec_child(binary, argv, dir, streams, err);
    return pid;
}

void kill_group(pid_t pid)
{
    kill(-pid, SIGKILL);
}

// A program that outlives run_limit_seconds is killed with its group, so
// that a hung program fails the test instead of stopping it for ever.
int wait_for(pid_t pid)
{
    // Through syscall(): glibc 2.36's <sys/pidfd.h> declares pidfd_open
    // without C linkage, so C++ cannot link it.
    const auto exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (exited == -1)
        fail("pidfd_open");
    pollfd ready{exited, POLLIN, 0};
    const int limit_ms = static_cast<int>(run_limit_seconds * 1000);
    if (poll(&ready, 1, limit_ms) == 0)
        kill_group(pid);
    close(exited);
    int raw = 0;
    while (waitpid(pid, &raw, 0) == -1)
        if (errno != EINTR)
            fail("waitpid");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// An unnamed temporary file, closed on exec like every descriptor here.
int scratch_fd()
{
    std::FILE *file = std::tmpfile();
    if (file == nullptr)
        fail("tmpfile");
    const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    if (fd == -1)
        fail("fcntl F_DUPFD_CLOEXEC");
    return fd;
}

// The whole of a scratch file, from its start.
std::string read_all(int fd)
{
    if (lseek(fd, 0, SEEK_SET) == -1)
        fail("lseek");
    return read_to_end(fd);
}

// EPIPE means that the program quit before it read everything, which is
// for the test to judge; any other failure is the harness's own.
void write_all(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put == -1 && errno == EINTR)
            continue;
        if (put == -1 && errno == EPIPE)
            return;
        if (put == -1)
            fail("write test input");
        done += static_cast<std::size_t>(put);
    }
}

} // namespace

std::string read_to_end(int fd)
{
    std::string content;
    char chunk[65536];
    ssize_t got = 0;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        content.append(chunk, static_cast<std::size_t>(got));
    if (got == -1)
        fail("read");
    return content;
}

Pipe make_pipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == -1)
        fail("pipe2");
    return {ends[0], ends[1]};
}

Outcome run(const std::string &binary, const std::vector<std::string> &argv,
    const std::string &input, Input how, const std::string &dir)
{
    if (how == Input::terminal)
        throw std::invalid_argument("run() gives standard input as a file or a pipe");
    const int out = scratch_fd();
    const int err = scratch_fd();
    int in = -1;
    int feed = -1;
    if (how == Input::file) {
        in = scratch_fd();
        write_all(in, input);
        if (lseek(in, 0, SEEK_SET) == -1)
            fail("lseek test input");
    } else {
        const Pipe feeding = make_pipe();
        in = feeding.read_end;
        feed = feeding.write_end;
    }

    const pid_t pid = start(binary, argv, dir, {in, out, false}, err);
    close(in);
    if (feed != -1) {
        write_all(feed, input);
        close(feed);
    }
    Outcome outcome{};
    outcome.status = wait_for(pid);
    outcome.out = read_all(out);
    outcome.err = read_all(err);
    close(out);
    close(err);
    return outcome;
}

Outcome run_with(const std::string &binary, const std::vector<std::string> &argv, Streams streams,
    const std::string &dir)
{
    const int err = scratch_fd();
    const pid_t pid = start(binary, argv, dir, streams, err);
    Outcome outcome{};
    outcome.status = wait_for(pid);
    outcome.err = read_all(err);
    close(err);
    return outcome;
}

std::vector<std::string> under_strace(
    const std::vector<std::string> &options, const std::vector<std::string> &program)
{
    const char *asan_options = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> command{"strace", "-qq"};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(),
        {"-E",
            std::string("ASAN_OPTIONS=") + (asan_options != nullptr ? asan_options : "") +
                ":detect_leaks=0"});
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

std::size_t stdio_buffer_size(const std::string &path)
{
    struct stat file {};
    if (stat(path.c_str(), &file) == -1)
        fail(("stat " + path).c_str());
    return std::min(static_cast<std::size_t>(file.st_blksize), static_cast<std::size_t>(BUFSIZ));
}

Session::Session(const std::string &binary, const std::vector<std::string> &argv, Input how,
    const std::string &dir)
{
    if (how == Input::file)
        throw std::invalid_argument("a Session gives standard input as a pipe or a terminal");
    int in = -1;
    on_terminal = how == Input::terminal;
    if (on_terminal) {
        input_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (input_fd == -1 || grantpt(input_fd) == -1 || unlockpt(input_fd) == -1)
            fail("posix_openpt");
        in = open(ptsname(input_fd), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (in == -1)
            fail("open terminal");
    } else {
        const Pipe feeding = make_pipe();
        in = feeding.read_end;
        input_fd = feeding.write_end;
    }
    const Pipe output = make_pipe();
    output_fd = output.read_end;
    error_fd = scratch_fd();

    pid = start(binary, argv, dir, {in, output.write_end, false}, error_fd);
    close(in);
    close(output.write_end);
}

Session::~Session()
{
    if (!ended) {
        kill_group(pid);
        wait_for(pid);
    }
    if (input_fd != -1)
        close(input_fd);
    close(output_fd);
    close(error_fd);
}

void Session::send(const std::string &bytes)
{
    write_all(input_fd, bytes);
}

bool Session::read_some(std::string &seen, std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{output_fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char chunk[4096];
    const ssize_t got = read(output_fd, chunk, sizeof chunk);
    if (got <= 0)
        return false;
    seen.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::string Session::read_until(const std::string &suffix, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string seen;
    while ((seen.size() < suffix.size() ||
               seen.compare(seen.size() - suffix.size(), suffix.size(), suffix) != 0) &&
        read_some(seen, deadline)) {
    }
    return seen;
}

std::string Session::read_rest(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string seen;
    while (read_some(seen, deadline)) {
    }
    return seen;
}

void Session::close_input()
{
    // A terminal ends its input with the end-of-file character at the start
    // of a line, as a user's Ctrl-D does.
    if (on_terminal) {
        send("\x04");
        return;
    }
    close(input_fd);
    input_fd = -1;
}

int Session::wait()
{
    ended = true;
    return wait_for(pid);
}

std::string Session::errors() const
{
    return read_all(error_fd);
}

ScratchDir::ScratchDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sudoku-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp");
    dir = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

void ScratchDir::write(const std::string &name, const std::string &content) const
{
    std::ofstream file(dir + "/" + name, std::ios::binary);
    file << content;
    if (!file)
        throw std::runtime_error("cannot write " + name);
}

std::string ScratchDir::read(const std::string &name) const
{
    const int fd = open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        fail(("open " + name).c_str());
    std::string content = read_all(fd);
    close(fd);
    return content;
}

} // namespace sudoku_test
