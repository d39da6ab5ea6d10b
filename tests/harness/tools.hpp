#ifndef SUDOKU_HARNESS_TOOLS_HPP
#define SUDOKU_HARNESS_TOOLS_HPP

// The tools a program is run under: strace, which traces chosen system
// calls, fails them on demand and counts them, and stdbuf, which sets
// stdio's buffering as a user may.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "process.hpp"

namespace sudoku_test {

// command run under strace with the options given: which calls to trace,
// where the trace goes, what faults to inject. The program is started
// through a launcher that makes it die with strace, which would otherwise
// leave it running when it is killed. LeakSanitizer is turned off in the
// program: it stops the world with ptrace, which a traced process cannot
// do.
Command under_strace(const std::vector<std::string> &options, const Command &command);

// command run with its stdio buffering set by stdbuf's options ("-i0" for
// standard input unbuffered, "-oL" for standard output line buffered), or
// with none given, command itself.
Command under_stdbuf(const std::vector<std::string> &options, const Command &command);

// command run with the signals ignored and blocked given, as a parent may
// hand them on, where the harness gives every signal at its default.
Command with_signals(
    const std::vector<int> &ignored, const std::vector<int> &blocked, const Command &command);

// command run as a user who is not root: when the tests run as root, as a
// user and group id that no account has.
Command as_unprivileged(const Command &command);

// Which of the calls that strace traces it makes fail, counting from 1:
// from first to last, or with last 0, first and every later one.
struct Calls {
    int first;
    int last;
};

constexpr Calls nth(int n)
{
    return {n, n};
}

constexpr Calls nth_and_later(int n)
{
    return {n, 0};
}

// strace's option that makes the calls named call, those that when picks,
// fail with error (an errno name such as "EIO").
std::string injection(const std::string &call, const std::string &error, Calls when);

// text as strace writes a string under its option -xx, every byte in hex,
// whatever bytes a path holds: "a/b" is \x61\x2f\x62.
std::string in_strace_hex(const std::string &text);

// The lines of an strace trace that begin with start, such as "read(0,".
std::vector<std::string> calls_starting(const std::string &trace, const std::string &start);

// Succeeds when trace shows a call that strace made fail and no read of
// standard input or write of standard output after it. A trace without an
// injected call fails: it cannot show what followed one, and is no trace
// of the run the test meant.
::testing::AssertionResult nothing_read_or_written_after_injected(const std::string &trace);

// The write that strace failed ended the run there, as a lost write must:
// nothing more read or written, the loss reported on standard error as err
// says, and status 1. trace is the run's, which shows the failed write.
void expect_ended_at_lost_write(
    const std::string &trace, const Outcome &outcome, const std::string &err);

// The lines of an strace trace for the calls that strace made fail.
std::vector<std::string> injected_calls(const std::string &trace);

// The number that the traced call on line returned, or -1 when it failed.
long result_of(const std::string &line);

// The size that the call on line asked to read or write: its last argument.
std::size_t size_asked(const std::string &line);

} // namespace sudoku_test

#endif
