#ifndef SUDOKU_HARNESS_DESCRIPTORS_HPP
#define SUDOKU_HARNESS_DESCRIPTORS_HPP

// Descriptors, each with one owner: pipes, terminals, and the processes
// the harness watches.
#include <cstddef>
#include <poll.h>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>

namespace sudoku_test {

// Throws std::runtime_error naming the call what and errno's error.
[[noreturn]] void fail(const std::string &what);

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

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

// Both ends close on exec: a child keeps only the end it was given.
Pipe make_pipe();

// Makes pipe hold at least bytes: a pipe holds 64 KiB unless it is made to
// hold more, and any user may make it hold up to 1 MiB (fs.pipe-max-size).
// False where it cannot.
bool hold_at_least(const Pipe &pipe, std::size_t bytes);

// A connected pair of stream sockets: the test's end, and the program's.
// Both close on exec.
struct SocketPair {
    Descriptor ours;
    Descriptor theirs;
};

SocketPair make_socket_pair();

// A second descriptor for what fd is open on, above the standard streams
// and closed on exec.
Descriptor copy_of(const Descriptor &fd);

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

// Writes all of bytes to fd, which must take them without waiting for a
// reader.
void write_all(int fd, const std::string &bytes);

// poll() on fds, tried again when a signal interrupts it, until one is
// ready or timeout_ms has passed; returns how many are ready, 0 for the
// timeout.
int await(pollfd *fds, nfds_t count, int timeout_ms);

// True once fd is readable; false if it is not within timeout_ms.
bool readable_within(int fd, int timeout_ms);

// Process pid's pidfd, which becomes readable once the process has ended,
// or none when it cannot be had: when there is no such process, or no
// descriptor is left (EMFILE). It closes on exec.
Descriptor pidfd_of(pid_t pid);

// Sends signal number to the process that pidfd stands for; false when
// that process has ended. A pidfd names one process for good, where a pid
// may have passed on to another.
bool send_signal(const Descriptor &pidfd, int number);

// The descriptors that process pid holds, by number.
std::set<int> descriptors_of(pid_t pid);

// True while process pid waits in the system call numbered number (such
// as SYS_openat), as /proc/PID/syscall shows it; a call that does not
// block never shows there.
bool blocked_in_call(pid_t pid, long number);

} // namespace sudoku_test

#endif
