#include "process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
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
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (fcntl(stream, F_GETFD) == -1 && open("/dev/null", O_RDWR) != stream)
            std::abort();
    }
    for (const int fd : descriptors_of(getpid())) {
        if (fd > STDERR_FILENO)
            fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}();

std::string seconds(std::chrono::milliseconds limit)
{
    std::ostringstream text;
    text << static_cast<double>(limit.count()) / 1000 << " s";
    return text.str();
}

std::string mebibytes(std::size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// poll() on fds until one is ready or timeout_ms has passed; returns how many
// are ready, 0 for the timeout.
int await(pollfd *fds, nfds_t count, int timeout_ms)
{
    int ready = 0;
    while ((ready = poll(fds, count, timeout_ms)) == -1) {
        if (errno != EINTR)
            fail("poll");
    }
    return ready;
}

std::vector<char *> c_argv(const std::vector<std::string> &argv)
{
    std::vector<char *> result;
    result.reserve(argv.size() + 1);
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

bool limit_resource(int resource, rlim_t most)
{
    const rlimit limit{most, most};
    return setrlimit(resource, &limit) == 0;
}

[[noreturn]] void exec_child(const std::string &binary, const std::vector<std::string> &argv,
    const std::string &dir, Streams streams, int err, pid_t test_process)
{
    // Dies with the test process; if that has already gone, at once.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) == -1 || getppid() != test_process)
        _exit(126);
    std::signal(SIGPIPE, streams.sigpipe_ignored ? SIG_IGN : SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    // A group of its own, so that what it starts (strace's tracee) is
    // killed with it. No core files: a crash is reported by its status.
    if (setpgid(0, 0) == -1 || !limit_resource(RLIMIT_FSIZE, output_limit) ||
        !limit_resource(RLIMIT_CORE, 0) || !give(streams.in, STDIN_FILENO) ||
        !give(streams.out, STDOUT_FILENO) || !give(err, STDERR_FILENO) || chdir(dir.c_str()) == -1)
        _exit(126);
    std::vector<char *> args = c_argv(argv);
    execv(binary.c_str(), args.data());
    _exit(127);
}

// The template that mkostemp and mkdtemp make a scratch file's or folder's
// name from, in $TMPDIR, or /tmp.
std::string scratch_template()
{
    const char *base = std::getenv("TMPDIR");
    return std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/sudoku-test-XXXXXX";
}

// An unnamed temporary file, closed on exec like every descriptor here. It
// takes one descriptor, and no other even for a moment.
Descriptor scratch_file()
{
    std::string path = scratch_template();
    Descriptor file(mkostemp(path.data(), O_CLOEXEC));
    if (!file.is_open())
        fail("mkostemp");
    unlink(path.c_str());
    return file;
}

// The whole of a scratch file, from its start.
std::string read_all(const Descriptor &file)
{
    if (lseek(file.get(), 0, SEEK_SET) == -1)
        fail("lseek");
    return read_to_end(file.get());
}

void write_all(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put == -1 && errno == EINTR)
            continue;
        if (put == -1)
            fail("write");
        done += static_cast<std::size_t>(put);
    }
}

} // namespace

void feed(Child &child, int fd, const std::string &bytes)
{
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == -1)
        fail("fcntl O_NONBLOCK");
    std::size_t done = 0;
    while (done < bytes.size()) {
        pollfd ready[] = {{fd, POLLOUT, 0}, {child.exited_fd(), POLLIN, 0}};
        if (await(ready, 2, child.left_ms()) == 0)
            child.time_out("read its input");
        if (ready[1].revents != 0)
            return;
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put == -1 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (put == -1 && errno == EPIPE)
            return;
        if (put == -1)
            fail("write test input");
        done += static_cast<std::size_t>(put);
    }
}

namespace {

// The open call that the process pid is asleep in, if any: the path it
// opens, read from its memory. Empty when it is running or asleep in
// anything else.
std::string path_being_opened(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream syscall_file(proc + "/syscall");
    long number = -1;
    unsigned long directory = 0;
    unsigned long path_address = 0;
    if (!(syscall_file >> number >> std::hex >> directory >> path_address) || number != SYS_openat)
        return "";
    const Descriptor memory(open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC));
    if (!memory.is_open())
        fail("open /proc/PID/mem");
    char path[4096] = {};
    if (pread(memory.get(), path, sizeof path - 1, static_cast<off_t>(path_address)) <= 0)
        return "";
    return path;
}

// Waits for the run to end and collects what it wrote to standard error.
Outcome finish(Child &child, const Descriptor &err)
{
    Outcome outcome{};
    outcome.status = child.wait();
    outcome.err = read_all(err);
    return outcome;
}

} // namespace

void Descriptor::reset()
{
    if (fd != -1)
        close(fd);
    fd = -1;
}

Child::Child(const std::string &binary, const std::vector<std::string> &argv,
    const std::string &dir, Streams streams, int err, std::chrono::milliseconds limit)
    : allowed(limit), deadline(std::chrono::steady_clock::now() + limit)
{
    const pid_t test_process = getpid();
    id = fork();
    if (id == -1)
        fail("fork");
    if (id == 0)
        exec_child(binary, argv, dir, streams, err, test_process);
    // The child makes its group too; whichever comes first, the group is
    // there before this returns, for a kill that may follow at once.
    setpgid(id, id);
    exited = end_of(id);
    if (!exited.is_open()) {
        kill(id, SIGKILL);
        reap();
        fail("pidfd_open");
    }
}

Descriptor end_of(pid_t pid)
{
    // Through syscall(): glibc 2.36's <sys/pidfd.h> declares pidfd_open
    // without C linkage, so C++ cannot link it.
    return Descriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
}

std::set<int> descriptors_of(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/fd";
    DIR *listing = opendir(path.c_str());
    if (listing == nullptr)
        fail(("opendir " + path).c_str());
    // Listing our own descriptors takes one more, which is left out.
    const int own = pid == getpid() ? dirfd(listing) : -1;
    std::set<int> held;
    while (const dirent *entry = readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::stoi(entry->d_name);
        if (fd != own)
            held.insert(fd);
    }
    closedir(listing);
    return held;
}

bool readable_within(int fd, int timeout_ms)
{
    pollfd ready{fd, POLLIN, 0};
    return await(&ready, 1, timeout_ms) == 1;
}

Child::~Child()
{
    if (reaped)
        return;
    kill(-id, SIGKILL);
    // Throws nothing: a program that cannot be waited for is gone already.
    while (waitpid(id, nullptr, 0) == -1 && errno == EINTR) {
    }
}

int Child::left_ms() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void Child::kill_and_fail(const std::string &why)
{
    kill(-id, SIGKILL);
    reap();
    throw RunFailure("the program " + why + ", and was killed");
}

void Child::time_out(const std::string &undone)
{
    kill_and_fail("did not " + undone + " within " + seconds(allowed));
}

void Child::retry(const std::function<bool()> &done, const std::string &undone)
{
    while (!done()) {
        if (left_ms() == 0)
            time_out(undone);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Child::wait()
{
    if (!readable_within(exited.get(), left_ms()))
        time_out("end");
    // Whatever the program started and left behind dies with it.
    kill(-id, SIGKILL);
    const int status = reap();
    if (status == 128 + SIGXFSZ) {
        throw RunFailure("the program wrote more than " + mebibytes(output_limit) +
            " to a file, and was killed");
    }
    return status;
}

int Child::reap()
{
    reaped = true;
    int raw = 0;
    rusage usage{};
    while (wait4(id, &raw, 0, &usage) == -1) {
        if (errno != EINTR)
            fail("wait4");
    }
    peak = usage.ru_maxrss;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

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
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

Terminal make_terminal()
{
    Descriptor user(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!user.is_open() || grantpt(user.get()) == -1 || unlockpt(user.get()) == -1)
        fail("posix_openpt");
    std::string path = ptsname(user.get());
    Descriptor device(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!device.is_open())
        fail("open terminal");
    return {std::move(user), std::move(device), std::move(path)};
}

Outcome run(const std::string &binary, const std::vector<std::string> &argv,
    const std::string &input, Input how, const std::string &dir, std::chrono::milliseconds limit)
{
    if (how == Input::terminal)
        throw std::invalid_argument("run() gives standard input as a file or a pipe");
    const Descriptor out = scratch_file();
    const Descriptor err = scratch_file();
    // A file holds all of the input from the start; a pipe is fed as the
    // program reads it.
    Pipe in = how == Input::pipe ? make_pipe() : Pipe{scratch_file(), Descriptor()};
    if (how == Input::file) {
        write_all(in.read_end.get(), input);
        if (lseek(in.read_end.get(), 0, SEEK_SET) == -1)
            fail("lseek test input");
    }

    Child child(binary, argv, dir, {in.read_end.get(), out.get(), false}, err.get(), limit);
    in.read_end.reset();
    if (how == Input::pipe) {
        feed(child, in.write_end.get(), input);
        in.write_end.reset();
    }
    Outcome outcome = finish(child, err);
    outcome.out = read_all(out);
    return outcome;
}

Outcome run_with(const std::string &binary, const std::vector<std::string> &argv, Streams streams,
    const std::string &dir, std::chrono::milliseconds limit)
{
    const Descriptor err = scratch_file();
    Child child(binary, argv, dir, streams, err.get(), limit);
    return finish(child, err);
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
                ":detect_leaks=0",
            DIES_WITH_TRACER});
    command.insert(command.end(), program.begin(), program.end());
    return command;
}

std::vector<std::string> under_stdbuf(
    const std::vector<std::string> &options, const std::vector<std::string> &program)
{
    std::vector<std::string> command{STDBUF};
    command.insert(command.end(), options.begin(), options.end());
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
    const std::string &dir, std::chrono::milliseconds limit)
{
    if (how == Input::file)
        throw std::invalid_argument("a Session gives standard input as a pipe or a terminal");
    on_terminal = how == Input::terminal;
    Descriptor in;
    if (on_terminal) {
        Terminal terminal = make_terminal();
        input = std::move(terminal.user);
        in = std::move(terminal.device);
    } else {
        Pipe feeding = make_pipe();
        input = std::move(feeding.write_end);
        in = std::move(feeding.read_end);
    }
    Pipe out = make_pipe();
    output = std::move(out.read_end);
    error = scratch_file();

    child.emplace(
        binary, argv, dir, Streams{in.get(), out.write_end.get(), false}, error.get(), limit);
}

void Session::send(const std::string &bytes)
{
    feed(*child, input.get(), bytes);
}

// Adds what the program wrote next to seen; false once its output has
// ended. Waits for awaited until the run limit, or with awaited empty, not
// at all, and is then false when nothing was ready.
bool Session::read_some(std::string &seen, const std::string &awaited)
{
    pollfd ready{output.get(), POLLIN, 0};
    if (await(&ready, 1, awaited.empty() ? 0 : child->left_ms()) == 0) {
        if (awaited.empty())
            return false;
        const std::size_t shown = std::min<std::size_t>(seen.size(), 200);
        child->time_out("write " + awaited + " (it wrote " + std::to_string(seen.size()) +
            " bytes, ending \"" + seen.substr(seen.size() - shown) + "\")");
    }
    char chunk[65536];
    const ssize_t got = read(output.get(), chunk, sizeof chunk);
    if (got == -1)
        fail("read");
    if (got == 0)
        return false;
    collected += static_cast<std::size_t>(got);
    if (collected > output_limit)
        child->kill_and_fail("wrote more than " + mebibytes(output_limit) + " of output");
    seen.append(chunk, static_cast<std::size_t>(got));
    return true;
}

std::string Session::read_until(const std::string &suffix)
{
    std::string seen;
    while ((seen.size() < suffix.size() ||
               seen.compare(seen.size() - suffix.size(), suffix.size(), suffix) != 0) &&
        read_some(seen, "\"" + suffix + "\"")) {
    }
    return seen;
}

std::string Session::read_rest()
{
    std::string seen;
    while (read_some(seen, "the end of its output")) {
    }
    return seen;
}

std::string Session::read_ready()
{
    std::string seen;
    while (read_some(seen, "")) {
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
    input.reset();
}

void Session::await_blocked_opening(const std::string &path)
{
    child->retry([&] { return path_being_opened(child->pid()) == path; }, "wait opening " + path);
}

Descriptor Session::open_fifo_writer(const std::string &path)
{
    Descriptor writer;
    child->retry(
        [&] {
            writer = Descriptor(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
            if (!writer.is_open() && errno != ENXIO)
                fail(("open " + path).c_str());
            return writer.is_open();
        },
        "open " + path + " for reading");
    return writer;
}

int Session::wait()
{
    return child->wait();
}

std::string Session::errors() const
{
    return read_all(error);
}

ScratchDir::ScratchDir()
{
    std::string pattern = scratch_template();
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
    const Descriptor file(open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open())
        fail(("open " + name).c_str());
    return read_all(file);
}

} // namespace sudoku_test
