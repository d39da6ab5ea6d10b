/*
 * Wraps the system calls that the harness needs around descriptors with one owner. A failed call
 * mostly ends in fail(), which throws with errno's text; failures that a caller is expected to
 * handle come back as false or as a Descriptor that is not open. Processes are watched in two
 * ways: through a pidfd, for signals and for their end, and through /proc, for their current call
 * and open descriptors.
 */
#include "descriptors.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sudoku_test {

// Reads errno on entry, so it has to follow the failed call with nothing between that could change
// errno.
void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void Descriptor::reset()
{
    if (fd != -1)
        close(fd);
    // Marks it closed, so that a later reset() or the destructor does not close a number that
    // another open may have been given since.
    fd = -1;
}

Pipe make_pipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == -1)
        fail("pipe2");
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

bool hold_at_least(const Pipe &pipe, std::size_t bytes)
{
    // Up to 65536 bytes the pipe is left as it is; from 65537 on the kernel is asked for more.
    return bytes <= 65536 ||
        fcntl(pipe.write_end.get(), F_SETPIPE_SZ, static_cast<int>(bytes)) != -1;
}

SocketPair make_socket_pair()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == -1)
        fail("socketpair");
    return {Descriptor(ends[0]), Descriptor(ends[1])};
}

Descriptor copy_of(const Descriptor &fd)
{
    // Takes the lowest free number from 3 up, so the copy cannot land on a standard stream that
    // happens to be closed.
    Descriptor copy(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!copy.is_open())
        fail("F_DUPFD_CLOEXEC");
    return copy;
}

Terminal make_terminal()
{
    Descriptor user(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    // The device side cannot be opened until it is unlocked. O_NOCTTY on both opens keeps the
    // terminal from becoming the test process's controlling terminal.
    if (!user.is_open() || grantpt(user.get()) == -1 || unlockpt(user.get()) == -1)
        fail("posix_openpt");
    std::string path = ptsname(user.get());
    Descriptor device(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!device.is_open())
        fail("open terminal");
    return {std::move(user), std::move(device), std::move(path)};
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

void write_all(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put == -1 && errno == EINTR)
            continue;
        if (put == -1)
            fail("write");
        // A write may take only part of the bytes; the next one goes on from there.
        done += static_cast<std::size_t>(put);
    }
}

int await(pollfd *fds, nfds_t count, int timeout_ms)
{
    int ready = 0;
    // An interrupted poll starts again with the full timeout, so signals can make the wait longer
    // than timeout_ms.
    while ((ready = poll(fds, count, timeout_ms)) == -1) {
        if (errno != EINTR)
            fail("poll");
    }
    return ready;
}

bool readable_within(int fd, int timeout_ms)
{
    pollfd ready{fd, POLLIN, 0};
    // poll() also reports a hang-up or an error, so a pipe whose writers have all closed counts as
    // readable even when empty.
    return await(&ready, 1, timeout_ms) == 1;
}

Descriptor pidfd_of(pid_t pid)
{
    // Through syscall(): glibc 2.36's <sys/pidfd.h> declares pidfd_open
    // without C linkage, so C++ cannot link it.
    return Descriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
}

bool send_signal(const Descriptor &pidfd, int number)
{
    if (syscall(SYS_pidfd_send_signal, pidfd.get(), number, nullptr, 0) == 0)
        return true;
    // ESRCH alone means that the process has ended; any other error throws.
    if (errno != ESRCH)
        fail("pidfd_send_signal");
    return false;
}

bool blocked_in_call(pid_t pid, long number)
{
    // The call's number and arguments, or "running", or -1 when it is
    // blocked outside a call.
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open())
        fail("open " + path);
    char text[32] = {};
    if (read(file.get(), text, sizeof text - 1) == -1)
        fail("read " + path);
    char *end = nullptr;
    const long found = std::strtol(text, &end, 10);
    // "running" has no digits, so end stays at text; -1 parses, but matches no real call number. A
    // line starting "257 " matches 257 only.
    return end != text && *end == ' ' && found == number;
}

std::set<int> descriptors_of(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/fd";
    DIR *listing = opendir(path.c_str());
    if (listing == nullptr)
        fail("opendir " + path);
    // Listing our own descriptors takes one more, which is left out.
    const int own = pid == getpid() ? dirfd(listing) : -1;
    std::set<int> held;
    while (const dirent *entry = readdir(listing)) {
        // Skips "." and "..", on which std::stoi would throw.
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::stoi(entry->d_name);
        if (fd != own)
            held.insert(fd);
    }
    closedir(listing);
    return held;
}

} // namespace sudoku_test
