/*
 * Puts tools in front of a program's command line, and reads strace's traces as plain text to
 * judge what the program did. The builders start nothing: they return a Command whose argument
 * vector carries the given one at its end, so that one builder's result can be passed to another.
 * The trace readers take a whole trace as one string, one call to a line, and find their way by
 * two landmarks: the mark on a call made to fail, and the last " = " before a result.
 */
#include "tools.hpp"

#include <cstdlib>
#include <sstream>

#include "compare.hpp"

namespace sudoku_test {
namespace {

const std::string injected_mark = "(INJECTED)";
// Before a traced call's result, which strace may set off with blanks
// after the call's closing parenthesis.
const std::string returned = " = ";

// A launcher's command line for command: the launcher, its own arguments,
// then the program's path and argument vector.
Command launched(
    const char *launcher, const std::vector<std::string> &options, const Command &command)
{
    // The launcher's path stands twice, as the file to run and as its own argv[0]. Signals {13}
    // ignored and none blocked, for binary /bin/x with argv {x, -a}, give: launcher, 13, -,
    // /bin/x, x, -a.
    Command launching{launcher, {launcher}};
    launching.argv.insert(launching.argv.end(), options.begin(), options.end());
    launching.argv.push_back(command.binary);
    launching.argv.insert(launching.argv.end(), command.argv.begin(), command.argv.end());
    return launching;
}

// Signal numbers joined by commas, or - for none.
std::string signal_list(const std::vector<int> &numbers)
{
    std::string list;
    for (const int number : numbers)
        list += (list.empty() ? "" : ",") + std::to_string(number);
    return list.empty() ? "-" : list;
}

} // namespace

Command under_strace(const std::vector<std::string> &options, const Command &command)
{
    const char *asan_options = std::getenv("ASAN_OPTIONS");
    Command traced{STRACE, {"strace", "-qq"}};
    traced.argv.insert(traced.argv.end(), options.begin(), options.end());
    // The caller's ASAN_OPTIONS come first, because a later setting overrides an earlier one:
    // "detect_leaks=1" becomes "detect_leaks=1:detect_leaks=0". strace's -E sets the variable for
    // the traced program, not for strace itself.
    traced.argv.insert(traced.argv.end(),
        {"-E",
            std::string("ASAN_OPTIONS=") + (asan_options != nullptr ? asan_options : "") +
                ":detect_leaks=0",
            DIES_WITH_TRACER, command.binary});
    traced.argv.insert(traced.argv.end(), command.argv.begin(), command.argv.end());
    return traced;
}

Command under_stdbuf(const std::vector<std::string> &options, const Command &command)
{
    // stdbuf refuses to run without a buffering option.
    if (options.empty())
        return command;
    // stdbuf runs a program by its path alone; runs_named gives it its name.
    Command buffered{STDBUF, {"stdbuf"}};
    buffered.argv.insert(buffered.argv.end(), options.begin(), options.end());
    buffered.argv.insert(buffered.argv.end(), {RUNS_NAMED, command.binary});
    buffered.argv.insert(buffered.argv.end(), command.argv.begin(), command.argv.end());
    return buffered;
}

Command with_signals(
    const std::vector<int> &ignored, const std::vector<int> &blocked, const Command &command)
{
    return launched(WITH_SIGNALS, {signal_list(ignored), signal_list(blocked)}, command);
}

Command as_unprivileged(const Command &command)
{
    return launched(AS_UNPRIVILEGED, {}, command);
}

std::string injection(const std::string &call, const std::string &error, Calls when)
{
    std::string picked = std::to_string(when.first);
    // Zero is tested first, since it differs from first too and would otherwise give a range
    // ending at 0. {2, 2} gives "2", {2, 0} gives "2+", and {2, 5} gives "2..5".
    if (when.last == 0) {
        picked += "+";
    } else if (when.last != when.first) {
        picked += ".." + std::to_string(when.last);
    }
    return "inject=" + call + ":error=" + error + ":when=" + picked;
}

std::string in_strace_hex(const std::string &text)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text) {
        // Where char is signed, a byte above 127 would be negative and index outside digits.
        const auto byte = static_cast<unsigned char>(c);
        hex += {'\\', 'x', digits[byte / 16], digits[byte % 16]};
    }
    return hex;
}

std::vector<std::string> calls_starting(const std::string &trace, const std::string &start)
{
    std::istringstream calls(trace);
    std::vector<std::string> found;
    for (std::string line; std::getline(calls, line);) {
        // Searching back from position 0 can match only at the line's start.
        if (line.rfind(start, 0) == 0)
            found.push_back(line);
    }
    return found;
}

::testing::AssertionResult nothing_read_or_written_after_injected(const std::string &trace)
{
    std::istringstream calls(trace);
    std::string line;
    while (std::getline(calls, line) && line.find(injected_mark) == std::string::npos) {
    }
    // Without a mark the loop ran out of lines, and line holds none either.
    if (line.find(injected_mark) == std::string::npos) {
        return ::testing::AssertionFailure() << "the trace shows no call that strace made fail:\n"
                                             << excerpt(trace);
    }
    std::string after;
    // Reading resumes below the first marked line, so the failed call itself is not counted, but a
    // later one is, even if it was made to fail too.
    while (std::getline(calls, line)) {
        if (line.rfind("read(0,", 0) == 0 || line.rfind("write(1,", 0) == 0)
            after += line + "\n";
    }
    if (after.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "after the call that strace made fail, the program went on:\n"
        << excerpt(after);
}

void expect_ended_at_lost_write(
    const std::string &trace, const Outcome &outcome, const std::string &err)
{
    // These expectations do not stop at a failure, so one run reports all that differ.
    EXPECT_TRUE(nothing_read_or_written_after_injected(trace));
    EXPECT_EQ(outcome.err, err);
    EXPECT_EQ(outcome.ending, exited(1));
}

std::vector<std::string> injected_calls(const std::string &trace)
{
    std::istringstream calls(trace);
    std::vector<std::string> found;
    for (std::string line; std::getline(calls, line);) {
        if (line.find(injected_mark) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

long result_of(const std::string &line)
{
    // The last " = " is taken because the data shown in a call may hold one as well. Parsing stops
    // at the first character that is no digit, so "= -1 EIO" gives -1.
    const std::size_t at = line.rfind(returned);
    if (at == std::string::npos)
        return -1;
    return std::strtol(line.c_str() + at + returned.size(), nullptr, 10);
}

std::size_t size_asked(const std::string &line)
{
    const std::size_t result = line.rfind(returned);
    // Works backwards from the result, so that parentheses in an error's text and commas in the
    // data are passed over: in read(0, "a, b", 4096) = 4 it finds the closing parenthesis, then
    // the ", " before 4096. A landmark not found is handed on as npos, and a call with a single
    // argument gives 0.
    const std::size_t close = result == std::string::npos ? result : line.rfind(')', result);
    const std::size_t start = close == std::string::npos ? close : line.rfind(", ", close);
    if (start == std::string::npos)
        return 0;
    return std::strtoul(line.c_str() + start + 2, nullptr, 10);
}

} // namespace sudoku_test
