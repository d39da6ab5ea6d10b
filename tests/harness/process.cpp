#include "process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>

#include "compare.hpp"
#include "scratch.hpp"

namespace sudoku_test {
namespace {

std::string seconds(std::chrono::milliseconds bound)
{
    std::ostringstream text;
    text << static_cast<double>(bound.count()) / 1000 << " s";
    return text.str();
}

std::string mebibytes(std::size_t bytes)
{
    std::ostringstream text;
    text << static_cast<double>(bytes) / (1 << 20) << " MiB";
    return text.str();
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

// Ignored signals and the blocked set outlive exec: a test process started
// as a shell's background job, say, ignores SIGINT.
bool signals_at_defaults(Sigpipe sigpipe)
{
    for (int number = 1; number < NSIG; ++number) {
        if (number != SIGKILL && number != SIGSTOP)
            std::signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    return sigprocmask(SIG_SETMASK, &none, nullptr) == 0 &&
        std::signal(SIGPIPE, sigpipe == Sigpipe::ignored ? SIG_IGN : SIG_DFL) != SIG_ERR;
}

// Runs in the forked child, so it only makes system calls: what it needs
// was built before the fork.
[[noreturn]] void exec_child(const char *binary, char *const argv[], const char *dir,
    Streams streams, rlim_t file_size, pid_t test_process)
{
    // Dies with the test process; if that has already gone, at once.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) == -1 || getppid() != test_process)
        _exit(126);
    // A group of its own, so that what it starts (strace's tracee) is
    // killed with it. No core files: a crash is reported by its status.
    if (!signals_at_defaults(streams.sigpipe) || setpgid(0, 0) == -1 ||
        !limit_resource(RLIMIT_FSIZE, file_size) || !limit_resource(RLIMIT_CORE, 0) ||
        !give(streams.in, STDIN_FILENO) || !give(streams.out, STDOUT_FILENO) ||
        !give(streams.err, STDERR_FILENO) || chdir(dir) == -1)
        _exit(126);
    execv(binary, argv);
    _exit(127);
}

// Waits for the run to end and collects what it wrote to standard error.
Outcome finish(Child &child, const Descriptor &err)
{
    Outcome outcome{};
    outcome.ending = child.wait();
    if (err.is_open())
        outcome.err = read_all(err);
    return outcome;
}

std::chrono::steady_clock::time_point deadline_after(std::chrono::milliseconds bound)
{
    if (bound == untimed)
        return std::chrono::steady_clock::time_point::max();
    return std::chrono::steady_clock::now() + bound;
}

// What the user's side of a terminal reads is exactly what the program
// wrote: nothing typed is echoed, and a newline stays a newline.
void write_as_written(const Terminal &terminal)
{
    termios settings{};
    if (tcgetattr(terminal.device.get(), &settings) == -1)
        fail("tcgetattr");
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    if (tcsetattr(terminal.device.get(), TCSANOW, &settings) == -1)
        fail("tcsetattr");
}

// A Session's terminal: the user's side, for the test, and the device, for
// the program, which writes to it as written.
std::pair<Descriptor, Descriptor> session_terminal()
{
    Terminal terminal = make_terminal();
    write_as_written(terminal);
    return {std::move(terminal.user), std::move(terminal.device)};
}

} // namespace

bool operator==(Ending a, Ending b)
{
    return a.status == b.status && a.signal == b.signal;
}

bool operator!=(Ending a, Ending b)
{
    return !(a == b);
}

std::ostream &operator<<(std::ostream &os, Ending ending)
{
    if (ending.signal == 0)
        return os << "exited with " << ending.status;
    return os << "killed by " << signal_name(ending.signal);
}

std::string signal_name(int number)
{
    const char *name = sigabbrev_np(number);
    if (name == nullptr)
        return "signal " + std::to_string(number);
    return std::string("SIG") + name;
}

Child::Child(const Command &command, const std::string &dir, Streams streams, Bounds bounds)
    : bounded_by(bounds), deadline(deadline_after(bounds.time))
{
    if (streams.err == collect)
        throw std::invalid_argument("a Child is given standard error, and collects nothing");
    const std::vector<char *> argv = c_argv(command.argv);
    const rlim_t file_size = bounds.file_size != 0 ? bounds.file_size : bounds.output;
    const pid_t test_process = getpid();
    id = fork();
    if (id == -1)
        fail("fork");
    if (id == 0) {
        exec_child(
            command.binary.c_str(), argv.data(), dir.c_str(), streams, file_size, test_process);
    }
    // The child makes its group too; whichever comes first, the group is
    // there before this returns, for a kill that may follow at once.
    setpgid(id, id);
    program_pidfd = pidfd_of(id);
    if (!program_pidfd.is_open()) {
        kill(id, SIGKILL);
        reap();
        fail("pidfd_open");
    }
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

Ending Child::wait()
{
    if (!readable_within(program_pidfd.get(), left_ms()))
        time_out("end");
    // Whatever the program started and left behind dies with it.
    const Ending ending = end_group();
    if (ending == killed_by(SIGXFSZ) && bounded_by.file_size == 0)
        throw OutputBoundPassed(output_bound_message("to a file"));
    return ending;
}

void Child::signal(int number) const
{
    if (!send_signal(program_pidfd, number))
        throw std::runtime_error("the program had ended before it was sent a signal");
}

void Child::kill_and_fail(const std::string &why)
{
    end_group();
    throw RunFailure("the program " + why + ", and was killed");
}

void Child::kill_past_output_bound()
{
    end_group();
    throw OutputBoundPassed(output_bound_message("of output"));
}

std::string Child::output_bound_message(const std::string &where) const
{
    return "the program wrote more than " + mebibytes(bounded_by.output) + " " + where +
        ", the harness's output bound, and was killed";
}

void Child::time_out(const std::string &undone)
{
    kill_and_fail("did not " + undone + " within " + seconds(bounded_by.time));
}

void Child::retry(const std::function<bool()> &done, const std::string &undone)
{
    while (!done()) {
        if (left_ms() == 0)
            time_out(undone);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Child::left_ms() const
{
    if (bounded_by.time == untimed)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

Ending Child::end_group()
{
    kill(-id, SIGKILL);
    return reap();
}

Ending Child::reap()
{
    reaped = true;
    int raw = 0;
    rusage usage{};
    while (wait4(id, &raw, 0, &usage) == -1) {
        if (errno != EINTR)
            fail("wait4");
    }
    peak = usage.ru_maxrss;
    return WIFEXITED(raw) ? exited(WEXITSTATUS(raw)) : killed_by(WTERMSIG(raw));
}

void feed(Child &child, int fd, const std::string &bytes)
{
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == -1)
        fail("fcntl O_NONBLOCK");
    std::size_t done = 0;
    while (done < bytes.size()) {
        pollfd ready[] = {{fd, POLLOUT, 0}, {child.pidfd().get(), POLLIN, 0}};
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

Outcome run(const Command &command, const std::string &input, Input in, const std::string &dir,
    Bounds bounds)
{
    if (in != Input::file && in != Input::pipe)
        throw std::invalid_argument("run() gives standard input as a file or a pipe");
    const Descriptor out = scratch_file();
    const Descriptor err = scratch_file();
    // A file holds all of the input from the start; a pipe is fed as the
    // program reads it.
    Descriptor program_input;
    Descriptor feeder;
    if (in == Input::file) {
        program_input = scratch_file();
        write_all(program_input.get(), input);
        if (lseek(program_input.get(), 0, SEEK_SET) == -1)
            fail("lseek test input");
    } else {
        Pipe pipe = make_pipe();
        program_input = std::move(pipe.read_end);
        feeder = std::move(pipe.write_end);
    }

    Child child(
        command, dir, {program_input.get(), out.get(), Sigpipe::at_default, err.get()}, bounds);
    program_input.reset();
    if (feeder.is_open()) {
        feed(child, feeder.get(), input);
        feeder.reset();
    }
    Outcome outcome = finish(child, err);
    outcome.out = read_all(out);
    return outcome;
}

Outcome run_with(const Command &command, Streams streams, const std::string &dir, Bounds bounds)
{
    const Descriptor err = streams.err == collect ? scratch_file() : Descriptor();
    if (err.is_open())
        streams.err = err.get();
    Child child(command, dir, streams, bounds);
    return finish(child, err);
}

Session::Session(
    const Command &command, Input in, Output out, const std::string &dir, Bounds bounds)
    : input_kind(in), output_a_terminal(out == Output::terminal ||
                          (in == Input::terminal && out == Output::same_as_input))
{
    if (in != Input::pipe && in != Input::terminal && in != Input::socket) {
        throw std::invalid_argument(
            "a Session gives standard input as a pipe, a terminal or a socket");
    }
    if (out != Output::pipe && out != Output::terminal && out != Output::same_as_input) {
        throw std::invalid_argument(
            "a Session gives standard output as a pipe, a terminal or the same as its input");
    }
    if (in == Input::pipe && out == Output::same_as_input)
        throw std::invalid_argument("a pipe carries a Session's input one way only");
    // The program's side of its input, which is its output's too where
    // they are the same.
    Descriptor program_in;
    if (in == Input::terminal) {
        std::tie(input, program_in) = session_terminal();
    } else if (in == Input::socket) {
        SocketPair pair = make_socket_pair();
        input = std::move(pair.ours);
        program_in = std::move(pair.theirs);
    } else {
        Pipe feeding = make_pipe();
        input = std::move(feeding.write_end);
        program_in = std::move(feeding.read_end);
    }
    Descriptor program_out;
    if (out == Output::same_as_input) {
        output = copy_of(input);
    } else if (out == Output::terminal) {
        std::tie(output, program_out) = session_terminal();
    } else {
        Pipe reading = make_pipe();
        output = std::move(reading.read_end);
        program_out = std::move(reading.write_end);
    }
    error = scratch_file();

    const int out_fd = program_out.is_open() ? program_out.get() : program_in.get();
    child = std::make_unique<Child>(
        command, dir, Streams{program_in.get(), out_fd, Sigpipe::at_default, error.get()}, bounds);
}

void Session::send(const std::string &bytes)
{
    feed(*child, input.get(), bytes);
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
    // of a line, as a user's Ctrl-D does. A socket may carry the output
    // still, so only its way to the program is shut.
    if (input_kind == Input::terminal) {
        send("\x04");
    } else if (input_kind == Input::socket) {
        if (shutdown(input.get(), SHUT_WR) == -1)
            fail("shutdown");
    } else {
        input.reset();
    }
}

void Session::retry(const std::function<bool()> &done, const std::string &undone)
{
    child->retry(done, undone);
}

Descriptor Session::open_fifo_writer(const std::string &path)
{
    Descriptor writer;
    retry(
        [&] {
            const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd == -1 && errno != ENXIO)
                fail("open " + path);
            writer = Descriptor(fd);
            return writer.is_open();
        },
        "open " + path + " for reading");
    return writer;
}

Ending Session::wait()
{
    return child->wait();
}

std::string Session::errors() const
{
    return read_all(error);
}

// Adds what the program wrote next to seen; false once its output has
// ended. Waits for awaited until the time bound, or with awaited empty, not
// at all, and is then false when nothing was ready.
bool Session::read_some(std::string &seen, const std::string &awaited)
{
    pollfd ready{output.get(), POLLIN, 0};
    if (await(&ready, 1, awaited.empty() ? 0 : child->left_ms()) == 0) {
        if (awaited.empty())
            return false;
        const std::size_t shown = std::min<std::size_t>(seen.size(), 200);
        child->time_out("write " + awaited + " (it wrote " + std::to_string(seen.size()) +
            " bytes, ending " + escaped(seen.substr(seen.size() - shown)) + ")");
    }
    char chunk[65536];
    const ssize_t got = read(output.get(), chunk, sizeof chunk);
    // A terminal's user side fails with EIO once the program's side is
    // closed: its output has ended.
    if (got == -1 && errno == EIO && output_a_terminal)
        return false;
    if (got == -1 && errno == EAGAIN)
        return true;
    if (got == -1)
        fail("read");
    if (got == 0)
        return false;
    bytes_read += static_cast<std::size_t>(got);
    if (bytes_read > child->bounds().output)
        child->kill_past_output_bound();
    seen.append(chunk, static_cast<std::size_t>(got));
    return true;
}

} // namespace sudoku_test
