// The harness itself: a program it starts must hold nothing of the test's
// but its three standard streams; a helper must refuse a kind of standard
// input it cannot give instead of quietly giving another; and a faulty
// program must fail its test within the run limit, with the test's memory
// bounded, and must not outlive the test process.
#include <gtest/gtest.h>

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

#include "../program.hpp"

using sudoku_test::Input;
using sudoku_test::RunFailure;

namespace {

const std::string standard_streams_only = "0\n1\n2\n";

class Run : public ::testing::TestWithParam<Input> {};

TEST_P(Run, PassesOnlyTheStandardStreams)
{
    const sudoku_test::ScratchDir dir;
    const sudoku_test::Outcome outcome =
        sudoku_test::run(LIST_DESCRIPTORS, {"list"}, "", GetParam(), dir.path());
    EXPECT_EQ(outcome.out, standard_streams_only);
    EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Run, ::testing::Values(Input::file, Input::pipe), sudoku_test::ParamName());

class DrivenSession : public ::testing::TestWithParam<Input> {};

TEST_P(DrivenSession, PassesOnlyTheStandardStreams)
{
    const sudoku_test::ScratchDir dir;
    sudoku_test::Session session(LIST_DESCRIPTORS, {"list"}, GetParam(), dir.path());
    EXPECT_EQ(session.read_rest(), standard_streams_only);
    EXPECT_EQ(session.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DrivenSession, ::testing::Values(Input::pipe, Input::terminal),
    sudoku_test::ParamName());

TEST(Harness, RefusesAKindOfInputItCannotGive)
{
    const sudoku_test::ScratchDir dir;
    EXPECT_THROW(sudoku_test::run(LIST_DESCRIPTORS, {"list"}, "", Input::terminal, dir.path()),
        std::invalid_argument);
    EXPECT_THROW(sudoku_test::Session(LIST_DESCRIPTORS, {"list"}, Input::file, dir.path()),
        std::invalid_argument);
}

::testing::AssertionResult says(const std::string &text, const std::string &reason)
{
    if (text.find(reason) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not say \"" << reason << "\"";
}

// The test process may open exactly count more descriptors while this
// lives: its limit is set just past the lowest count free numbers.
class DescriptorsLeft {
public:
    explicit DescriptorsLeft(int count)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        const std::set<int> open = sudoku_test::descriptors_of(getpid());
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

// A Session opens five descriptors for the program's streams, then the
// program's start takes a sixth: with five left, the program cannot start,
// and what the Session had opened must be closed again.
TEST(Harness, SessionWhoseProgramCannotStartLeavesNoDescriptorOpen)
{
    const sudoku_test::ScratchDir dir;
    const std::set<int> before = sudoku_test::descriptors_of(getpid());
    std::string failure;
    {
        const DescriptorsLeft five(5);
        try {
            const sudoku_test::Session session(LIST_DESCRIPTORS, {"list"}, Input::pipe, dir.path());
        } catch (const std::runtime_error &error) {
            failure = error.what();
        }
    }
    EXPECT_TRUE(says(failure, "pidfd_open"));
    EXPECT_EQ(sudoku_test::descriptors_of(getpid()), before);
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
    const long most_kib = 8 * static_cast<long>(sudoku_test::output_limit >> 10);
    EXPECT_LT(usage.ru_maxrss, most_kib) << "KiB held at most";
}

class NeverEnds : public ::testing::TestWithParam<Input> {};

TEST_P(NeverEnds, FailsARunAtItsLimit)
{
    const sudoku_test::ScratchDir dir;
    expect_run_failure(
        [&] {
            sudoku_test::run(NEVER_ENDS, {"never_ends"}, more_than_a_pipe_holds, GetParam(),
                dir.path(), short_limit);
        },
        GetParam() == Input::pipe ? "did not read its input within 0.2 s"
                                  : "did not end within 0.2 s");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NeverEnds, ::testing::Values(Input::file, Input::pipe), sudoku_test::ParamName());

TEST(NeverEnds, FailsASessionAtItsLimit)
{
    const sudoku_test::ScratchDir dir;
    sudoku_test::Session feeding(NEVER_ENDS, {"never_ends"}, Input::pipe, dir.path(), short_limit);
    expect_run_failure([&] { feeding.send(more_than_a_pipe_holds); }, "did not read its input");

    sudoku_test::Session reading(NEVER_ENDS, {"never_ends"}, Input::pipe, dir.path(), short_limit);
    expect_run_failure([&] { reading.read_until("command: "); }, "did not write \"command: \"");

    sudoku_test::Session waiting(NEVER_ENDS, {"never_ends"}, Input::pipe, dir.path(), short_limit);
    expect_run_failure([&] { waiting.wait(); }, "did not end");
}

TEST(WritesForever, FailsARunPastTheOutputLimit)
{
    const sudoku_test::ScratchDir dir;
    expect_run_failure(
        [&] { sudoku_test::run(WRITES_FOREVER, {"writes_forever"}, "", Input::file, dir.path()); },
        "wrote more than 64 MiB to a file");
}

TEST(WritesForever, FailsASessionPastTheOutputLimit)
{
    const sudoku_test::ScratchDir dir;
    sudoku_test::Session session(WRITES_FOREVER, {"writes_forever"}, Input::pipe, dir.path());
    expect_run_failure([&] { session.read_rest(); }, "wrote more than 64 MiB of output");
    expect_memory_bounded();
}

// The process id that never_ends wrote to the file at path, once it is there.
pid_t written_pid(const std::string &path)
{
    const auto deadline = std::chrono::steady_clock::now() + sudoku_test::run_limit;
    pid_t pid = 0;
    while (!(std::ifstream(path) >> pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pid;
}

// True once the process behind end_of's descriptor has ended, or false if
// it is still there after the run limit.
bool ends(const sudoku_test::Descriptor &process_end)
{
    return sudoku_test::readable_within(
        process_end.get(), static_cast<int>(sudoku_test::run_limit.count()));
}

// A program that exits and leaves a child running takes the child with it:
// once the run is over, nothing of its process group is left.
TEST(LeavesAChild, NothingOfItsGroupOutlivesTheRun)
{
    const sudoku_test::ScratchDir dir;
    const sudoku_test::Outcome outcome =
        sudoku_test::run(LEAVES_A_CHILD, {"leaves_a_child"}, "", Input::file, dir.path());
    ASSERT_EQ(outcome.status, 0);
    const pid_t child = std::stoi(outcome.out);

    const sudoku_test::Descriptor child_ended = sudoku_test::end_of(child);
    // No such process: it has ended and been reaped already.
    if (!child_ended.is_open())
        return;
    EXPECT_TRUE(ends(child_ended)) << "the child is still running";
    kill(child, SIGKILL);
}

enum class Started { directly, under_strace };

void PrintTo(Started how, std::ostream *os)
{
    *os << (how == Started::directly ? "directly" : "under_strace");
}

class KilledTestProcess : public ::testing::TestWithParam<Started> {};

// A test process killed while it waits for a program (by an outer timeout,
// the OOM killer, Ctrl-C) takes the program, and all it started, with it.
TEST_P(KilledTestProcess, LeavesNoProgramRunning)
{
    const sudoku_test::ScratchDir dir;
    const std::vector<std::string> never_ends{NEVER_ENDS, "pid"};
    const bool traced = GetParam() == Started::under_strace;
    const pid_t test_process = fork();
    ASSERT_NE(test_process, -1);
    if (test_process == 0) {
        try {
            sudoku_test::run(traced ? STRACE : NEVER_ENDS,
                traced ? sudoku_test::under_strace({"-o", "/dev/null"}, never_ends) : never_ends,
                "", Input::pipe, dir.path());
        } catch (...) {
        }
        _exit(0);
    }
    const pid_t program = written_pid(dir.path() + "/pid");
    const sudoku_test::Descriptor program_ended =
        program > 0 ? sudoku_test::end_of(program) : sudoku_test::Descriptor();
    const sudoku_test::Descriptor group_leader_ended =
        program > 0 ? sudoku_test::end_of(getpgid(program)) : sudoku_test::Descriptor();
    kill(test_process, SIGKILL);
    waitpid(test_process, nullptr, 0);

    ASSERT_TRUE(program_ended.is_open()) << "never_ends did not start";
    ASSERT_TRUE(group_leader_ended.is_open());
    EXPECT_TRUE(ends(program_ended));
    EXPECT_TRUE(ends(group_leader_ended));
}

INSTANTIATE_TEST_SUITE_P(Programs, KilledTestProcess,
    ::testing::Values(Started::directly, Started::under_strace), sudoku_test::ParamName());

} // namespace
