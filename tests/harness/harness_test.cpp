// The harness itself: a program it starts must hold nothing of the test's
// but its three standard streams; a helper must refuse a kind of standard
// input it cannot give instead of quietly giving another; a faulty program
// must fail its test within the run limit, with the test's memory bounded,
// and neither it nor anything it started may outlive the run or the test
// process; and strace must be able to trace here, or every traced test
// fails.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "names.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "tools.hpp"

namespace sudoku_test {
namespace {

const Command list_descriptors{LIST_DESCRIPTORS, {"list_descriptors"}};
const Command never_ends{NEVER_ENDS, {"never_ends"}};
const Command writes_forever{WRITES_FOREVER, {"writes_forever"}};

const std::string standard_streams_only = "0\n1\n2\n";

class Run : public ::testing::TestWithParam<Input> {};

TEST_P(Run, PassesOnlyTheStandardStreams)
{
    const ScratchDir dir;
    const Outcome outcome = run(list_descriptors, "", GetParam(), dir.path());
    EXPECT_EQ(outcome.out, standard_streams_only);
    EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Run, ::testing::Values(Input::file, Input::pipe), ParamName());

class DrivenSession : public ::testing::TestWithParam<Input> {};

TEST_P(DrivenSession, PassesOnlyTheStandardStreams)
{
    const ScratchDir dir;
    Session session(list_descriptors, GetParam(), dir.path());
    EXPECT_EQ(session.read_rest(), standard_streams_only);
    EXPECT_EQ(session.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DrivenSession, ::testing::Values(Input::pipe, Input::terminal), ParamName());

TEST(Harness, RefusesAKindOfInputItCannotGive)
{
    const ScratchDir dir;
    EXPECT_THROW(run(list_descriptors, "", Input::terminal, dir.path()), std::invalid_argument);
    EXPECT_THROW(Session(list_descriptors, Input::file, dir.path()), std::invalid_argument);
}

// The test process may open exactly count more descriptors while this
// lives: its limit is set just past the lowest count free numbers.
class DescriptorsLeft {
public:
    explicit DescriptorsLeft(int count)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        const std::set<int> open = descriptors_of(getpid());
        int next = 0;
        for (int found = 0; found < count; ++next) {
            if (open.count(next) == 0)
                ++found;
        }
        const rlimit lowered{static_cast<rlim_t>(next), saved.rlim_max};
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsLeft() { setrlimit(RLIMIT_NOFILE, &saved); }
    DescriptorsLeft(const DescriptorsLeft &) = delete;
    DescriptorsLeft &operator=(const DescriptorsLeft &) = delete;

private:
    rlimit saved{};
};

// With too few descriptors left a Session fails, wherever that happens in
// its start, and must close again all it had opened. From none left up,
// each count fails without a leak, until one is enough.
TEST(Harness, SessionThatCannotStartLeavesNoDescriptorOpen)
{
    const ScratchDir dir;
    const std::set<int> before = descriptors_of(getpid());
    const int most_tried = 64;
    int left = 0;
    for (; left <= most_tried; ++left) {
        bool started = false;
        {
            const DescriptorsLeft limit(left);
            try {
                Session session(list_descriptors, Input::pipe, dir.path());
                started = true;
            } catch (const std::runtime_error &) {
            }
        }
        if (started)
            break;
        EXPECT_EQ(descriptors_of(getpid()), before) << "with " << left << " left";
    }
    EXPECT_GT(left, 0) << "a Session started with no descriptor left";
    EXPECT_LE(left, most_tried) << "no Session started";
}

::testing::AssertionResult says(const std::string &text, const std::string &reason)
{
    if (text.find(reason) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not say \"" << reason << "\"";
}

// Short, so that these tests take no longer than they must.
constexpr std::chrono::milliseconds short_limit(200);

// More than a pipe holds, so that feeding it waits for a reader.
const std::string more_than_a_pipe_holds(std::size_t{1} << 20, 'x');

// Expects statement to throw RunFailure, saying why in words that hold
// reason.
template <class Statement> void expect_run_failure(Statement statement, const std::string &reason)
{
    try {
        statement();
        ADD_FAILURE() << "no RunFailure";
    } catch (const RunFailure &failure) {
        EXPECT_TRUE(says(failure.what(), reason));
    }
}

// A count, not a timing: what the test process has held at most. Collecting
// a Session's endless output would take gigabytes before the run limit.
void expect_memory_bounded()
{
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    const long most_kib = 8 * static_cast<long>(output_limit >> 10);
    EXPECT_LT(usage.ru_maxrss, most_kib) << "KiB held at most";
}

class NeverEnds : public ::testing::TestWithParam<Input> {};

TEST_P(NeverEnds, FailsARunAtItsLimit)
{
    const ScratchDir dir;
    expect_run_failure(
        [&] { run(never_ends, more_than_a_pipe_holds, GetParam(), dir.path(), short_limit); },
        GetParam() == Input::pipe ? "did not read its input within 0.2 s"
                                  : "did not end within 0.2 s");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NeverEnds, ::testing::Values(Input::file, Input::pipe), ParamName());

TEST(NeverEnds, FailsASessionAtItsLimit)
{
    const ScratchDir dir;
    Session feeding(never_ends, Input::pipe, dir.path(), short_limit);
    expect_run_failure([&] { feeding.send(more_than_a_pipe_holds); }, "did not read its input");

    Session reading(never_ends, Input::pipe, dir.path(), short_limit);
    expect_run_failure([&] { reading.read_until("command: "); }, "did not write \"command: \"");

    Session waiting(never_ends, Input::pipe, dir.path(), short_limit);
    expect_run_failure([&] { waiting.wait(); }, "did not end");
}

TEST(WritesForever, FailsARunPastTheOutputLimit)
{
    const ScratchDir dir;
    expect_run_failure([&] { run(writes_forever, "", Input::file, dir.path()); },
        "wrote more than 64 MiB to a file");
}

TEST(WritesForever, FailsASessionPastTheOutputLimit)
{
    const ScratchDir dir;
    Session session(writes_forever, Input::pipe, dir.path());
    expect_run_failure([&] { session.read_rest(); }, "wrote more than 64 MiB of output");
    expect_memory_bounded();
}

// The process id that a helper wrote to the file at path, once it is there.
pid_t written_pid(const std::string &path)
{
    const auto deadline = std::chrono::steady_clock::now() + run_limit;
    pid_t pid = 0;
    while (!(std::ifstream(path) >> pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pid;
}

// True once the process behind end_of's descriptor has ended, or false if
// it is still there after the run limit.
bool ends(const Descriptor &process_end)
{
    return readable_within(process_end.get(), static_cast<int>(run_limit.count()));
}

// How a program that leaves a child running ends: by itself, or killed at
// its run limit.
enum class Ends { by_itself, at_its_limit };

constexpr std::array<const char *, 2> names_of(Ends /*how*/)
{
    return {"by_itself", "at_its_limit"};
}

using sudoku_test::operator<<; // NOLINT(misc-unused-using-decls): for GoogleTest's printer

class LeavesAChild : public ::testing::TestWithParam<Ends> {};

// However the run ends, what the program started goes with it: nothing of
// its process group is left.
TEST_P(LeavesAChild, NothingOfItsGroupOutlivesTheRun)
{
    const ScratchDir dir;
    Command leaves_a_child{LEAVES_A_CHILD, {"leaves_a_child", "child_pid"}};
    if (GetParam() == Ends::at_its_limit) {
        leaves_a_child.argv.emplace_back("waits");
        expect_run_failure([&] { run(leaves_a_child, "", Input::file, dir.path(), short_limit); },
            "did not end within 0.2 s");
    } else {
        ASSERT_EQ(run(leaves_a_child, "", Input::file, dir.path()).status, 0);
    }
    const pid_t child = written_pid(dir.path() + "/child_pid");
    ASSERT_GT(child, 0) << "leaves_a_child wrote no process id";

    const Descriptor child_ended = end_of(child);
    if (!child_ended.is_open()) {
        SUCCEED() << "the child has ended and been reaped already";
        return;
    }
    EXPECT_TRUE(ends(child_ended)) << "the child is still running";
    kill(child, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LeavesAChild, ::testing::Values(Ends::by_itself, Ends::at_its_limit), ParamName());

enum class Started { directly, under_strace };

constexpr std::array<const char *, 2> names_of(Started /*how*/)
{
    return {"directly", "under_strace"};
}

class KilledTestProcess : public ::testing::TestWithParam<Started> {};

// A test process killed while it waits for a program (by an outer timeout,
// the OOM killer, Ctrl-C) takes the program, and all it started, with it.
TEST_P(KilledTestProcess, LeavesNoProgramRunning)
{
    const ScratchDir dir;
    const Command writes_pid{NEVER_ENDS, {"never_ends", "pid"}};
    const Command command = GetParam() == Started::under_strace
        ? under_strace({"-o", "/dev/null"}, writes_pid)
        : writes_pid;
    const pid_t test_process = fork();
    ASSERT_NE(test_process, -1);
    if (test_process == 0) {
        try {
            run(command, "", Input::pipe, dir.path());
        } catch (...) {
        }
        _exit(0);
    }
    const pid_t program = written_pid(dir.path() + "/pid");
    const Descriptor program_ended = program > 0 ? end_of(program) : Descriptor();
    const Descriptor group_leader_ended = program > 0 ? end_of(getpgid(program)) : Descriptor();
    kill(test_process, SIGKILL);
    waitpid(test_process, nullptr, 0);

    ASSERT_TRUE(program_ended.is_open()) << "never_ends did not start";
    ASSERT_TRUE(group_leader_ended.is_open());
    EXPECT_TRUE(ends(program_ended));
    EXPECT_TRUE(ends(group_leader_ended));
}

INSTANTIATE_TEST_SUITE_P(Programs, KilledTestProcess,
    ::testing::Values(Started::directly, Started::under_strace), ParamName());

// Where ptrace is refused (some containers and security profiles), every
// test run under strace fails; this one says why, once.
TEST(Strace, CanTraceAProgramHere)
{
    const ScratchDir dir;
    const Outcome outcome =
        run(under_strace({"-o", "/dev/null"}, list_descriptors), "", Input::file, dir.path());
    ASSERT_EQ(outcome.status, 0) << "strace cannot trace a program here, so every traced test "
                                    "fails too; strace said: "
                                 << outcome.err;
    EXPECT_EQ(outcome.out, standard_streams_only);
}

} // namespace
} // namespace sudoku_test
