// The harness itself: a program it starts must hold nothing of the test's
// but its three standard streams; a helper must refuse a kind of standard
// input it cannot give instead of quietly giving another; a faulty program
// must fail its test at its time bound or its output bound, with the
// test's memory bounded, and neither it nor anything it started may
// outlive the run or the test process; strace must be able to trace here,
// or every traced test fails; and the judges of a trace or of two
// outputs must judge what they are given, briefly; an ending
// equals another only in status and signal alike; a file-size limit of a
// test's own ends a program as the system ends it, and the harness's own
// bound fails the run; scratch files go under TMPDIR, by absolute paths,
// and leave nothing behind; and the test process runs its tests though it
// was started without a standard stream. Nothing here races two clocks:
// each test waits for the event it needs, so that it holds on a machine
// busy with other work.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cases.hpp"
#include "compare.hpp"
#include "process.hpp"
#include "scratch.hpp"
#include "tools.hpp"

namespace sudoku_test {
namespace {

const Command list_descriptors{LIST_DESCRIPTORS, {"list_descriptors"}};
const Command never_ends{NEVER_ENDS, {"never_ends"}};

const std::string standard_streams_only = "0\n1\n2\n";

class Run : public ::testing::TestWithParam<Named<Input>> {};

TEST_P(Run, PassesOnlyTheStandardStreams)
{
    const ScratchDir dir;
    const Outcome outcome = run(list_descriptors, "", GetParam().value, dir.path());
    EXPECT_EQ(outcome.out, standard_streams_only);
    EXPECT_EQ(outcome.ending, exited(0));
}

INSTANTIATE_TEST_SUITE_P(Inputs, Run, ::testing::ValuesIn(file_or_pipe), CaseName());

// Where the output is the input's own terminal or socket, the test reads
// it through a copy of its end, which the program must not hold too.
const StreamKinds streamed[] = {
    {{"pipes"}, Input::pipe, Output::pipe},
    {{"terminal_input"}, Input::terminal, Output::pipe},
    {{"socket_input"}, Input::socket, Output::pipe},
    {{"terminal"}, Input::terminal, Output::same_as_input},
    {{"socket"}, Input::socket, Output::same_as_input},
    {{"pipe_to_terminal"}, Input::pipe, Output::terminal},
};

class DrivenSession : public ::testing::TestWithParam<StreamKinds> {};

TEST_P(DrivenSession, PassesOnlyTheStandardStreams)
{
    const ScratchDir dir;
    Session session(list_descriptors, GetParam().in, GetParam().out, dir.path());
    EXPECT_EQ(session.read_rest(), standard_streams_only);
    EXPECT_EQ(session.wait(), exited(0));
}

INSTANTIATE_TEST_SUITE_P(StreamKinds, DrivenSession, ::testing::ValuesIn(streamed), CaseName());

TEST(Harness, RefusesAKindOfStreamItCannotGive)
{
    const ScratchDir dir;
    EXPECT_THROW(run(list_descriptors, "", Input::terminal, dir.path()), std::invalid_argument);
    EXPECT_THROW(
        Session(list_descriptors, Input::file, Output::pipe, dir.path()), std::invalid_argument);
    EXPECT_THROW(
        Session(list_descriptors, Input::pipe, Output::file, dir.path()), std::invalid_argument);
    EXPECT_THROW(Session(list_descriptors, Input::pipe, Output::same_as_input, dir.path()),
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
        const Session session(list_descriptors, Input::pipe, Output::pipe, dir);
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
constexpr std::chrono::milliseconds short_bound(200);

// More than a pipe holds, so that feeding it waits for a reader.
const std::string more_than_a_pipe_holds(std::size_t{1} << 20, 'x');

// Expects statement to throw Failure, a RunFailure, saying why in words
// that hold reason.
template <class Failure = RunFailure, class Statement>
void expect_run_failure(Statement statement, const std::string &reason)
{
    try {
        statement();
        ADD_FAILURE() << "no RunFailure";
    } catch (const RunFailure &failure) {
        EXPECT_NE(dynamic_cast<const Failure *>(&failure), nullptr)
            << "a RunFailure of another kind: " << failure.what();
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

class NeverEnds : public ::testing::TestWithParam<Named<Input>> {};

TEST_P(NeverEnds, FailsARunAtItsTimeBound)
{
    const Input in = GetParam().value;
    const ScratchDir dir;
    expect_run_failure(
        [&] { run(never_ends, more_than_a_pipe_holds, in, dir.path(), {short_bound}); },
        in == Input::pipe ? "did not read its input within 0.2 s" : "did not end within 0.2 s");
}

INSTANTIATE_TEST_SUITE_P(Inputs, NeverEnds, ::testing::ValuesIn(file_or_pipe), CaseName());

TEST(NeverEnds, FailsASessionAtItsTimeBound)
{
    const ScratchDir dir;
    Session feeding(never_ends, Input::pipe, Output::pipe, dir.path(), {short_bound});
    expect_run_failure([&] { feeding.send(more_than_a_pipe_holds); }, "did not read its input");

    Session reading(never_ends, Input::pipe, Output::pipe, dir.path(), {short_bound});
    expect_run_failure([&] { reading.read_until("command: "); }, "did not write \"command: \"");

    Session waiting(never_ends, Input::pipe, Output::pipe, dir.path(), {short_bound});
    expect_run_failure([&] { waiting.wait(); }, "did not end");
}

// Only the output bound, or a file-size limit, can end these runs: they
// have no time bound, which a busy machine could reach first, and a bound
// of 1 MiB, so that they take little time anywhere. Should the harness fail
// to stop the program, it stops by itself at 64 times the bound, and the
// test fails.
constexpr std::size_t small_output_bound = std::size_t{1} << 20;
constexpr Bounds output_bounded{untimed, small_output_bound};
const Command writes_forever{
    WRITES_FOREVER, {"writes_forever", std::to_string(64 * small_output_bound)}};

TEST(WritesForever, FailsARunPastTheOutputBound)
{
    const ScratchDir dir;
    expect_run_failure<OutputBoundPassed>(
        [&] { run(writes_forever, "", Input::file, dir.path(), output_bounded); },
        "wrote more than 1 MiB to a file, the harness's output bound");
}

TEST(WritesForever, FailsASessionPastTheOutputBound)
{
    const ScratchDir dir;
    Session session(writes_forever, Input::pipe, Output::pipe, dir.path(), output_bounded);
    expect_run_failure<OutputBoundPassed>(
        [&] { session.read_rest(); }, "wrote more than 1 MiB of output");
    expect_memory_bounded(small_output_bound);
}

// A file-size limit that a test set is the program's to meet: the system
// ends it by SIGXFSZ, and the run ends so, as any other run ends.
TEST(WritesForever, EndsBySignalPastAFileSizeLimitOfTheTests)
{
    const ScratchDir dir;
    constexpr std::size_t file_size_limit = std::size_t{1} << 20;
    const Outcome outcome =
        run(writes_forever, "", Input::file, dir.path(), {untimed, output_bound, file_size_limit});
    EXPECT_EQ(outcome.ending, killed_by(SIGXFSZ));
    EXPECT_EQ(outcome.out.size(), file_size_limit);
}

// The process id that a subject wrote to the file at path, once it is
// there, or 0 if it is not there within the time bound.
pid_t written_pid(const std::string &path)
{
    const auto deadline = std::chrono::steady_clock::now() + time_bound;
    pid_t pid = 0;
    while (!(std::ifstream(path) >> pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pid;
}

// True once the process behind pidfd has ended, or false if it is still
// there after the time bound.
bool ends(const Descriptor &pidfd)
{
    return readable_within(pidfd.get(), static_cast<int>(time_bound.count()));
}

// How a program that leaves a child running ends: by itself, once its
// input ends, or killed at its time bound, for it waits for ever.
enum class Ends { by_itself, at_its_bound };

const Named<Ends> endings_of_a_parent[] = {
    {{"by_itself"}, Ends::by_itself}, {{"at_its_bound"}, Ends::at_its_bound}};

class LeavesAChild : public ::testing::TestWithParam<Named<Ends>> {};

// However the run ends, what the program started goes with it: nothing of
// its process group is left. The program cannot end before the test has
// the child's pidfd, which names the child for sure wherever its pid goes,
// and its time bound is looked at only once the child's pid is written.
TEST_P(LeavesAChild, NothingOfItsGroupOutlivesTheRun)
{
    const ScratchDir dir;
    const Command leaves_a_child{LEAVES_A_CHILD, {"leaves_a_child", "child_pid"}};
    const bool at_its_bound = GetParam().value == Ends::at_its_bound;
    Pipe input = make_pipe();
    const Descriptor discard(open("/dev/null", O_WRONLY | O_CLOEXEC));
    Child program(leaves_a_child, dir.path(),
        {input.read_end.get(), discard.get(), Sigpipe::at_default, discard.get()},
        {at_its_bound ? short_bound : time_bound});
    input.read_end.reset();

    const pid_t pid = written_pid(dir.path() + "/child_pid");
    ASSERT_GT(pid, 0) << "leaves_a_child wrote no process id";
    const Descriptor child = pidfd_of(pid);
    ASSERT_TRUE(child.is_open()) << "the child had ended before it was looked for";
    if (at_its_bound) {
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

INSTANTIATE_TEST_SUITE_P(Ends, LeavesAChild, ::testing::ValuesIn(endings_of_a_parent), CaseName());

// The judge of where a program waits sees the call it blocks in, and no
// other.
TEST(BlockedInCall, SeesTheCallAProgramWaitsIn)
{
    const ScratchDir dir;
    const Command reads_its_input{LEAVES_A_CHILD, {"leaves_a_child", "child_pid"}};
    Session session(reads_its_input, Input::pipe, Output::pipe, dir.path());

    session.retry(
        [&] { return blocked_in_call(session.pid(), SYS_read); }, "wait in a read of its input");
    EXPECT_FALSE(blocked_in_call(session.pid(), SYS_openat));
    session.close_input();
    EXPECT_EQ(session.wait(), exited(0));
}

// A test process killed while it waits for a program (by an outer timeout,
// the OOM killer, Ctrl-C) takes the program, and all it started, with it.
// The program that command starts writes its pid to the file pid.
void expect_no_program_left_by_a_killed_test_process(const Command &command)
{
    const ScratchDir dir;
    // The program has no time bound: only the test process's end can end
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
    const Descriptor test_process_ended = pidfd_of(test_process);
    const pid_t program = written_pid(dir.path() + "/pid");
    const Descriptor program_ended = program > 0 ? pidfd_of(program) : Descriptor();
    const Descriptor group_leader_ended = program > 0 ? pidfd_of(getpgid(program)) : Descriptor();
    send_signal(test_process_ended, SIGKILL);
    waitpid(test_process, nullptr, 0);

    ASSERT_TRUE(program_ended.is_open()) << "never_ends did not start";
    ASSERT_TRUE(group_leader_ended.is_open());
    EXPECT_TRUE(ends(program_ended));
    EXPECT_TRUE(ends(group_leader_ended));
}

const Command writes_pid{NEVER_ENDS, {"never_ends", "pid"}};

TEST(KilledTestProcess, LeavesNoProgramRunning)
{
    expect_no_program_left_by_a_killed_test_process(writes_pid);
}

TEST(KilledTestProcess, LeavesNoTracedProgramRunning)
{
    expect_no_program_left_by_a_killed_test_process(under_strace({"-o", "/dev/null"}, writes_pid));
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
        Session session(list_descriptors, Input::terminal, Output::same_as_input, dir.path());
        EXPECT_EQ(session.read_rest(), standard_streams_only);
        EXPECT_EQ(session.wait(), exited(0));
    }
    EXPECT_TRUE(std::filesystem::is_empty(base)) << "left behind in " << base;
}

// The test process's working folder set to path for the life of this
// object, as it was before afterwards.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string &path) : saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(saved, ignored);
    }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    std::filesystem::path saved;
};

// A relative TMPDIR, as a user may set by hand, gives absolute paths, which
// a program started in another folder (strace, writing a trace) finds too.
TEST(Scratch, IsAbsoluteUnderARelativeTmpdir)
{
    const ScratchDir outer;
    const WorkingFolder here(outer.path());
    const TmpdirSetTo tmpdir("relative");
    const ScratchDir dir;
    EXPECT_EQ(dir.path().rfind(outer.path() + "/relative/sudoku-test-", 0), 0U) << dir.path();
    const Outcome outcome = run(under_strace({"-o", dir.path() + "/trace"}, list_descriptors), "",
        Input::file, outer.path() + "/relative");
    EXPECT_EQ(outcome.ending, exited(0)) << outcome.err;
    EXPECT_NE(dir.read("trace"), "");
}

// A test process started without a standard stream (sudoku_harness_tests 0<&-)
// runs its tests all the same: the stream is held by /dev/null, and no
// descriptor the harness opens takes its place.
TEST(TestBinary, RunsItsTestsWithoutStandardInput)
{
    const ScratchDir dir;
    const Command runs_tests{HARNESS_TESTS,
        {"sudoku_harness_tests", "--gtest_filter=Inputs/Run.*:StreamKinds/DrivenSession.*"}};
    const Descriptor out = scratch_file();

    const Outcome outcome = run_with(runs_tests, {-1, out.get()}, dir.path());

    const std::string report = read_all(out);
    const std::size_t tests = std::size(file_or_pipe) + std::size(streamed);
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

// A path as strace writes it under -xx is found in the trace, whatever the
// folder of a user's clone holds: a space, letters beyond ASCII.
TEST(Strace, WritesAPathInTheHexOfInStraceHex)
{
    const ScratchDir dir;
    const std::string folder = dir.path() + "/my projects-\u00e4\u00f6\u00fc";
    const std::string path = folder + "/list_descriptors";
    std::filesystem::create_directory(folder);
    std::filesystem::create_symlink(LIST_DESCRIPTORS, path);
    const std::string trace = dir.path() + "/trace";

    const Outcome outcome =
        run(under_strace({"-o", trace, "-xx", "-e", "trace=execve"}, {path, {"list_descriptors"}}),
            "", Input::file, dir.path());

    ASSERT_EQ(outcome.ending, exited(0)) << outcome.err;
    EXPECT_EQ(calls_starting(read_file(trace), "execve(\"" + in_strace_hex(path) + "\"").size(), 1U)
        << excerpt(read_file(trace));
}

// The judge of a trace judges the trace it is given, and only a trace: one
// without the failed call is no trace of the run meant, and fails, as does
// one that shows the program reading or writing on.
struct WrittenTrace : Case {
    std::string trace;
    bool ended_there;
};

const std::string failed_write =
    "write(1, \"command: \", 9) = -1 EIO (Input/output error) (INJECTED)\n";

const WrittenTrace written_traces[] = {
    {{"ends_at_the_failed_write"}, "read(0, \"x\\n\", 131072) = 2\n" + failed_write, true},
    {{"then_standard_error"}, failed_write + "write(2, \"./sudoku: Cannot\"..., 39) = 39\n", true},
    {{"then_a_read"}, failed_write + "read(0, \"x\\n\", 131072) = 2\n", false},
    {{"then_a_write"}, failed_write + "write(1, \"command: \", 9) = 9\n", false},
    {{"no_failed_call"}, "read(0, \"x\\n\", 131072) = 2\nwrite(1, \"command: \", 9) = 9\n", false},
    {{"empty"}, "", false},
};

class TraceJudge : public ::testing::TestWithParam<WrittenTrace> {};

TEST_P(TraceJudge, IsJudgedOnItsCalls)
{
    EXPECT_EQ(static_cast<bool>(nothing_read_or_written_after_injected(GetParam().trace)),
        GetParam().ended_there);
}

INSTANTIATE_TEST_SUITE_P(Traces, TraceJudge, ::testing::ValuesIn(written_traces), CaseName());

// The judge of a lost write judges what it is handed: a read or write
// after the failed call, a wrong report or a wrong status each fails it.
TEST(ExpectEndedAtLostWrite, FailsARunThatWentOnOrReportedWrongly)
{
    const std::string reported = "./sudoku: Cannot write standard output\n";
    const std::string went_on = failed_write + "write(1, \"command: \", 9) = 9\n";
    const Outcome ended{"", reported, exited(1)};
    const Outcome unreported{"", "", exited(1)};
    const Outcome succeeded{"", reported, exited(0)};

    expect_ended_at_lost_write(failed_write, ended, reported);
    EXPECT_NONFATAL_FAILURE(
        expect_ended_at_lost_write(went_on, ended, reported), "the program went on");
    EXPECT_NONFATAL_FAILURE(
        expect_ended_at_lost_write(failed_write, unreported, reported), "outcome.err");
    EXPECT_NONFATAL_FAILURE(
        expect_ended_at_lost_write(failed_write, succeeded, reported), "exited with 0");
}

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
struct Sides : Case {
    std::string actual;
    std::string expected;
    bool same;
};

const Sides sides[] = {
    {{"equal"}, "command: x\n", "command: x\n", true},
    {{"both_empty"}, "", "", true},
    {{"expected_a_prefix_of_actual"}, "command: x\n", "command: ", false},
    {{"actual_a_prefix_of_expected"}, "command: ", "command: x\n", false},
    {{"different_after_a_nul"}, std::string("x\0y", 3), std::string("x\0z", 3), false},
    {{"equal_past_a_nul"}, std::string("x\0y", 3), std::string("x\0y", 3), true},
};

class ComparedSides : public ::testing::TestWithParam<Sides> {};

TEST_P(ComparedSides, IsEqualityOfEveryByte)
{
    EXPECT_EQ(
        static_cast<bool>(same_bytes("actual", "expected", GetParam().actual, GetParam().expected)),
        GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Sides, ComparedSides, ::testing::ValuesIn(sides), CaseName());

TEST(Escaped, WritesALiteralThatReadsBackAsTheBytes)
{
    EXPECT_EQ(escaped(std::string("\x01"
                                  "a\0\n\t\r\"\\\xff",
                  9)),
        R"("\001a\000\n\t\r\"\\\377")");
}

// An ending equals another only when both its status and its signal do.
struct Endings : Case {
    Ending a;
    Ending b;
    bool equal;
};

const Endings endings[] = {
    {{"same_status"}, exited(1), exited(1), true},
    {{"other_status"}, exited(1), exited(0), false},
    {{"same_signal"}, killed_by(SIGPIPE), killed_by(SIGPIPE), true},
    {{"other_signal"}, killed_by(SIGPIPE), killed_by(SIGTERM), false},
    {{"status_of_the_signal_against_the_signal"}, exited(128 + SIGPIPE), killed_by(SIGPIPE), false},
};

class EndingsCompared : public ::testing::TestWithParam<Endings> {};

TEST_P(EndingsCompared, AreEqualInStatusAndSignalAlike)
{
    EXPECT_EQ(GetParam().a == GetParam().b, GetParam().equal);
    EXPECT_EQ(GetParam().a != GetParam().b, !GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingsCompared, ::testing::ValuesIn(endings), CaseName());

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
