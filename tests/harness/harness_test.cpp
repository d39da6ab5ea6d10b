// The harness itself: a program it starts must hold nothing of the test's
// but its three standard streams; a helper must refuse a kind of standard
// input it cannot give instead of quietly giving another; a faulty program
// must fail its test at its time limit or its output limit, with the
// test's memory bounded, and neither it nor anything it started may
// outlive the run or the test process; strace must be able to trace here,
// or every traced test fails; and the helpers that judge a trace or
// compare outputs must judge what they are given, briefly; an ending
// equals another only in status and signal alike; scratch files go where
// CTest says and leave nothing behind; and the test process runs its tests
// though it was started without a standard stream. Nothing here races two
// clocks: each test waits for the event it needs, so that it holds on a
// machine busy with other work.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "compare.hpp"
#include "names.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "tools.hpp"

namespace sudoku_test {
namespace {

const Command list_descriptors{LIST_DESCRIPTORS, {"list_descriptors"}};
const Command never_ends{NEVER_ENDS, {"never_ends"}};

const std::string standard_streams_only = "0\n1\n2\n";

class Run : public ::testing::TestWithParam<Input> {};

TEST_P(Run, PassesOnlyTheStandardStreams)
{
    const ScratchDir dir;
    const Outcome outcome = run(list_descriptors, "", GetParam(), dir.path());
    EXPECT_EQ(outcome.out, standard_streams_only);
    EXPECT_EQ(outcome.ending, exited(0));
}

const Input run_inputs[] = {Input::file, Input::pipe};

INSTANTIATE_TEST_SUITE_P(Inputs, Run, ::testing::ValuesIn(run_inputs), ParamName());

// Where the output is the input's own terminal or socket, the test reads
// it through a copy of its end, which the program must not hold too.
const SessionStreams streamed[] = {
    {"pipes", Input::pipe, Output::pipe},
    {"terminal_input", Input::terminal, Output::pipe},
    {"socket_input", Input::socket, Output::pipe},
    {"terminal", Input::terminal, Output::same_as_input},
    {"socket", Input::socket, Output::same_as_input},
    {"pipe_to_terminal", Input::pipe, Output::terminal},
};

class DrivenSession : public ::testing::TestWithParam<SessionStreams> {};

TEST_P(DrivenSession, PassesOnlyTheStandardStreams)
{
    const ScratchDir dir;
    Session session(list_descriptors, GetParam().in, dir.path(), {}, GetParam().out);
    EXPECT_EQ(session.read_rest(), standard_streams_only);
    EXPECT_EQ(session.wait(), exited(0));
}

INSTANTIATE_TEST_SUITE_P(Streams, DrivenSession, ::testing::ValuesIn(streamed), ParamName());

TEST(Harness, RefusesAKindOfInputItCannotGive)
{
    const ScratchDir dir;
    EXPECT_THROW(run(list_descriptors, "", Input::terminal, dir.path()), std::invalid_argument);
    EXPECT_THROW(Session(list_descriptors, Input::file, dir.path()), std::invalid_argument);
    EXPECT_THROW(Session(list_descriptors, Input::pipe, dir.path(), {}, Output::same_as_input),
        std::invalid_argument);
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

// Whether a Session starts with count descriptors left.
bool session_starts_with(int count, const std::string &dir)
{
    const DescriptorsLeft limit(count);
    try {
        const Session session(list_descriptors, Input::pipe, dir);
        return true;
    } catch (const std::runtime_error &) {
        return false;
    }
}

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
        if (session_starts_with(left, dir.path()))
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

// A count, not a timing: what the test process has held at most, which
// collecting a Session's endless output would take past any bound.
void expect_memory_bounded(std::size_t collected_at_most)
{
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    const long most_kib = 32L * 1024 + 4 * static_cast<long>(collected_at_most >> 10);
    EXPECT_LT(usage.ru_maxrss, most_kib) << "KiB held at most";
}

class NeverEnds : public ::testing::TestWithParam<Input> {};

TEST_P(NeverEnds, FailsARunAtItsLimit)
{
    const ScratchDir dir;
    expect_run_failure(
        [&] { run(never_ends, more_than_a_pipe_holds, GetParam(), dir.path(), {short_limit}); },
        GetParam() == Input::pipe ? "did not read its input within 0.2 s"
                                  : "did not end within 0.2 s");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NeverEnds, ::testing::Values(Input::file, Input::pipe), ParamName());

TEST(NeverEnds, FailsASessionAtItsLimit)
{
    const ScratchDir dir;
    Session feeding(never_ends, Input::pipe, dir.path(), {short_limit});
    expect_run_failure([&] { feeding.send(more_than_a_pipe_holds); }, "did not read its input");

    Session reading(never_ends, Input::pipe, dir.path(), {short_limit});
    expect_run_failure([&] { reading.read_until("command: "); }, "did not write \"command: \"");

    Session waiting(never_ends, Input::pipe, dir.path(), {short_limit});
    expect_run_failure([&] { waiting.wait(); }, "did not end");
}

// Only the output limit can end these runs: they have no time limit, which
// a busy machine could reach first, and a small output limit, so that they
// take little time anywhere. Should the harness fail to stop the program,
// it stops by itself at 64 times the limit, and the test fails.
constexpr Bounds output_bounded{untimed, std::size_t{1} << 20};
const Command writes_forever{
    WRITES_FOREVER, {"writes_forever", std::to_string(64 * output_bounded.output)}};

TEST(WritesForever, FailsARunPastTheOutputLimit)
{
    const ScratchDir dir;
    expect_run_failure([&] { run(writes_forever, "", Input::file, dir.path(), output_bounded); },
        "wrote more than 1 MiB to a file");
}

TEST(WritesForever, FailsASessionPastTheOutputLimit)
{
    const ScratchDir dir;
    Session session(writes_forever, Input::pipe, dir.path(), output_bounded);
    expect_run_failure([&] { session.read_rest(); }, "wrote more than 1 MiB of output");
    expect_memory_bounded(output_bounded.output);
}

// The process id that a helper wrote to the file at path, once it is
// there, or 0 if it is not there within the run limit.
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

// How a program that leaves a child running ends: by itself, once its
// input ends, or killed at its run limit, for it waits for ever.
enum class Ends { by_itself, at_its_limit };

constexpr std::array<const char *, 2> names_of(Ends /*how*/)
{
    return {"by_itself", "at_its_limit"};
}

class LeavesAChild : public ::testing::TestWithParam<Ends> {};

// However the run ends, what the program started goes with it: nothing of
// its process group is left. The program cannot end before the test has
// the child's pidfd, which names the child for sure wherever its pid goes,
// and its limit is looked at only once the child's pid is written.
TEST_P(LeavesAChild, NothingOfItsGroupOutlivesTheRun)
{
    const ScratchDir dir;
    const Command leaves_a_child{LEAVES_A_CHILD, {"leaves_a_child", "child_pid"}};
    const bool at_its_limit = GetParam() == Ends::at_its_limit;
    Pipe input = make_pipe();
    const Descriptor discard(open("/dev/null", O_WRONLY | O_CLOEXEC));
    Child program(leaves_a_child, dir.path(),
        {input.read_end.get(), discard.get(), false, discard.get()},
        {at_its_limit ? short_limit : run_limit});
    input.read_end.reset();

    const pid_t pid = written_pid(dir.path() + "/child_pid");
    ASSERT_GT(pid, 0) << "leaves_a_child wrote no process id";
    const Descriptor child = end_of(pid);
    ASSERT_TRUE(child.is_open()) << "the child had ended before it was looked for";
    if (at_its_limit) {
        expect_run_failure([&] { program.wait(); }, "did not end within 0.2 s");
    } else {
        input.write_end.reset();
        EXPECT_EQ(program.wait(), exited(0));
    }
    if (!ends(child)) {
        ADD_FAILURE() << "the child is still running";
        send_signal(child, SIGKILL);
    }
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
    // The program has no time limit: only the test process's end can end
    // it, so it runs until the test has its pidfd, however long that takes.
    const pid_t test_process = fork();
    ASSERT_NE(test_process, -1);
    if (test_process == 0) {
        try {
            run(command, "", Input::pipe, dir.path(), {untimed});
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    const Descriptor test_process_ended = end_of(test_process);
    const pid_t program = written_pid(dir.path() + "/pid");
    const Descriptor program_ended = program > 0 ? end_of(program) : Descriptor();
    const Descriptor group_leader_ended = program > 0 ? end_of(getpgid(program)) : Descriptor();
    send_signal(test_process_ended, SIGKILL);
    waitpid(test_process, nullptr, 0);

    ASSERT_TRUE(program_ended.is_open()) << "never_ends did not start";
    ASSERT_TRUE(group_leader_ended.is_open());
    EXPECT_TRUE(ends(program_ended));
    EXPECT_TRUE(ends(group_leader_ended));
}

INSTANTIATE_TEST_SUITE_P(Programs, KilledTestProcess,
    ::testing::Values(Started::directly, Started::under_strace), ParamName());

// CTest gives every test a scratch folder in the build, so that what a
// killed test leaves goes with the build, not into /tmp.
TEST(Scratch, IsUnderTheFolderCTestGives)
{
    const char *tmpdir = std::getenv("TMPDIR");
    ASSERT_NE(tmpdir, nullptr) << "TMPDIR is not set: run the tests through ctest, which sets it";
    EXPECT_EQ(std::string(tmpdir), SCRATCH_FOLDER);
}

// TMPDIR set for the life of this object, as it was before afterwards.
class TmpdirSetTo {
public:
    explicit TmpdirSetTo(const std::string &path)
    {
        const char *set = std::getenv("TMPDIR");
        if (set != nullptr)
            saved = set;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~TmpdirSetTo()
    {
        if (saved.empty()) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", saved.c_str(), 1);
        }
    }
    TmpdirSetTo(const TmpdirSetTo &) = delete;
    TmpdirSetTo &operator=(const TmpdirSetTo &) = delete;

private:
    std::string saved;
};

// Scratch folders go under TMPDIR while they live, and nothing of them, of
// scratch files or of the runs and sessions that use both is left there
// once they are gone.
TEST(Scratch, GoesUnderTmpdirAndLeavesNothingBehind)
{
    const ScratchDir outer;
    const std::string base = outer.path() + "/tmp";
    const TmpdirSetTo tmpdir(base);
    {
        const ScratchDir dir;
        dir.write("board.txt", "123456789\n");
        EXPECT_EQ(dir.path().rfind(base + "/", 0), 0U) << dir.path() << " is not under " << base;
        EXPECT_FALSE(std::filesystem::is_empty(base)) << "the scratch folder is not in TMPDIR";
        const Descriptor file = scratch_file();
        write_all(file.get(), "unnamed");
        EXPECT_EQ(run(list_descriptors, "x\n", Input::file, dir.path()).out, standard_streams_only);
        Session session(list_descriptors, Input::terminal, dir.path(), {}, Output::same_as_input);
        EXPECT_EQ(session.read_rest(), standard_streams_only);
        EXPECT_EQ(session.wait(), exited(0));
    }
    EXPECT_TRUE(std::filesystem::is_empty(base)) << "left behind in " << base;
}

// A test process started without a standard stream (sudoku_tests 0<&-)
// runs its tests all the same: the stream is held by /dev/null, and no
// descriptor the harness opens takes its place.
TEST(TestProcess, RunsItsTestsWithoutStandardInput)
{
    const ScratchDir dir;
    const Command runs_tests{HARNESS_TESTS,
        {"sudoku_harness_tests", "--gtest_filter=Inputs/Run.*:Streams/DrivenSession.*"}};
    const Descriptor out = scratch_file();

    const Outcome outcome = run_with(runs_tests, {-1, out.get(), false}, dir.path());

    const std::string report = read_all(out);
    const std::size_t tests = std::size(run_inputs) + std::size(streamed);
    EXPECT_TRUE(says(report, "[  PASSED  ] " + std::to_string(tests) + " tests."))
        << excerpt(report) << outcome.err;
    EXPECT_EQ(outcome.ending, exited(0));
}

// Where ptrace is refused (some containers and security profiles), every
// test run under strace fails; this one says why, once.
TEST(Strace, CanTraceAProgramHere)
{
    const ScratchDir dir;
    const Outcome outcome =
        run(under_strace({"-o", "/dev/null"}, list_descriptors), "", Input::file, dir.path());
    ASSERT_EQ(outcome.ending, exited(0))
        << "strace cannot trace a program here, so every traced test fails too; strace said: "
        << outcome.err;
    EXPECT_EQ(outcome.out, standard_streams_only);
}

// The trace helper judges the trace it is given, and only a trace: one
// without the failed call is no trace of the run meant, and fails, as does
// one that shows the program reading or writing on.
struct WrittenTrace {
    const char *name;
    std::string trace;
    bool ended_there;
};

const std::string failed_write =
    "write(1, \"command: \", 9) = -1 EIO (Input/output error) (INJECTED)\n";

const WrittenTrace written_traces[] = {
    {"ends_at_the_failed_write", "read(0, \"x\\n\", 131072) = 2\n" + failed_write, true},
    {"then_standard_error", failed_write + "write(2, \"./sudoku: Cannot\"..., 39) = 39\n", true},
    {"then_a_read", failed_write + "read(0, \"x\\n\", 131072) = 2\n", false},
    {"then_a_write", failed_write + "write(1, \"command: \", 9) = 9\n", false},
    {"no_failed_call", "read(0, \"x\\n\", 131072) = 2\nwrite(1, \"command: \", 9) = 9\n", false},
    {"empty", "", false},
};

class TraceAfterAFailedWrite : public ::testing::TestWithParam<WrittenTrace> {};

TEST_P(TraceAfterAFailedWrite, IsJudgedOnItsCalls)
{
    EXPECT_EQ(static_cast<bool>(nothing_read_or_written_after_injected(GetParam().trace)),
        GetParam().ended_there);
}

INSTANTIATE_TEST_SUITE_P(
    Traces, TraceAfterAFailedWrite, ::testing::ValuesIn(written_traces), ParamName());

// A failed comparison of large outputs says where they part, in a report
// of its own size, whatever theirs.
TEST(SameBytes, ReportsTheFirstDifferenceBriefly)
{
    const std::string expected =
        std::string(700000, 'z') + "\ncommand: " + std::string(400000, 'y');
    std::string actual = expected;
    actual.insert(700010, " ");

    const std::string report = same_bytes("actual", "expected", actual, expected).message();

    EXPECT_TRUE(says(report, "actual is 1100011 bytes, expected 1100010 bytes"));
    EXPECT_TRUE(says(report, "they differ first at byte 700010"));
    EXPECT_TRUE(says(report, "zzz\\ncommand: \"\n"));
    EXPECT_TRUE(says(report, "actual:   \" yyy"));
    EXPECT_TRUE(says(report, "expected: \"yyy"));
    EXPECT_LT(report.size(), 1000U) << report;
    EXPECT_TRUE(same_bytes("a", "b", expected, expected));
}

TEST(SameBytes, SaysWhichSideEndsFirst)
{
    const std::string report = same_bytes("actual", "expected", "abc", "abcdef").message();
    EXPECT_TRUE(says(report, "they differ first at byte 3"));
    EXPECT_TRUE(says(report, "actual:   (its end)"));
    EXPECT_TRUE(says(report, "expected: \"def\""));
}

// same_bytes's verdict: equal only when both sides are, byte for byte, a
// NUL and what follows it included.
struct Sides {
    const char *name;
    std::string actual;
    std::string expected;
    bool same;
};

const Sides sides[] = {
    {"equal", "command: x\n", "command: x\n", true},
    {"both_empty", "", "", true},
    {"expected_a_prefix_of_actual", "command: x\n", "command: ", false},
    {"actual_a_prefix_of_expected", "command: ", "command: x\n", false},
    {"different_after_a_nul", std::string("x\0y", 3), std::string("x\0z", 3), false},
    {"equal_past_a_nul", std::string("x\0y", 3), std::string("x\0y", 3), true},
};

class SameBytesVerdict : public ::testing::TestWithParam<Sides> {};

TEST_P(SameBytesVerdict, IsEqualityOfEveryByte)
{
    EXPECT_EQ(
        static_cast<bool>(same_bytes("actual", "expected", GetParam().actual, GetParam().expected)),
        GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Sides, SameBytesVerdict, ::testing::ValuesIn(sides), ParamName());

TEST(Escaped, WritesALiteralThatReadsBackAsTheBytes)
{
    EXPECT_EQ(escaped(std::string("\x01"
                                  "a\0\n\t\r\"\\\xff",
                  9)),
        R"("\001a\000\n\t\r\"\\\377")");
}

// An ending equals another only when both its status and its signal do.
struct Endings {
    const char *name;
    Ending a;
    Ending b;
    bool equal;
};

const Endings endings[] = {
    {"same_status", exited(1), exited(1), true},
    {"other_status", exited(1), exited(0), false},
    {"same_signal", killed_by(SIGPIPE), killed_by(SIGPIPE), true},
    {"other_signal", killed_by(SIGPIPE), killed_by(SIGTERM), false},
    {"status_of_the_signal_against_the_signal", exited(128 + SIGPIPE), killed_by(SIGPIPE), false},
};

class EndingsCompared : public ::testing::TestWithParam<Endings> {};

TEST_P(EndingsCompared, AreEqualInStatusAndSignalAlike)
{
    EXPECT_EQ(GetParam().a == GetParam().b, GetParam().equal);
    EXPECT_EQ(GetParam().a != GetParam().b, !GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingsCompared, ::testing::ValuesIn(endings), ParamName());

TEST(Excerpt, KeepsTheFirstLinesOfALongText)
{
    std::string trace;
    for (int line = 0; line < 10000; ++line)
        trace += "write(1, \"command: \", 9) = 9\n";
    const std::string kept = excerpt(trace);
    EXPECT_LT(kept.size(), 2100U);
    EXPECT_EQ(kept.rfind(trace.substr(0, 100), 0), 0U);
    EXPECT_TRUE(says(kept, "more bytes left out"));
    EXPECT_EQ(excerpt("short\n"), "short\n");
}

} // namespace
} // namespace sudoku_test
