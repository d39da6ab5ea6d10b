// The real program, end to end, through the built binary: for command
// lines, commands, the end of input, long lines and odd bytes, the exact
// standard output, an empty standard error and the exit status, with
// standard input both a regular file and a pipe; every first byte of a
// line, and an empty argument vector; board files named like options; the
// descriptors it holds and the signals it leaves as they are, at its first
// prompt; the signals that end it mid-session; its memory on a long line;
// and a FIFO as the board file, waiting for a writer.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

// What a case expects the program to write, made from the manual's texts
// when its test runs.
using Expected = std::string (*)();

std::string usage_text()
{
    return usage(program_name);
}

std::string prompt_only()
{
    return prompt();
}

struct RunCase : Case {
    std::vector<std::string> args; // after argv[0]
    std::string input;
    Expected expected;
    int status;
    std::string argv0 = program_name;
};

const std::string long_line = std::string(100000, 'z');
// Longer than any buffer of a fixed size would hold whole: a program name
// past 255 bytes, a file name past 4 KiB.
const std::string long_program_name = "./" + std::string(300, 's');
const std::string long_file_name = std::string(5000, 'n');

const RunCase run_cases[] = {
    // The command line.
    {{"no_arguments"}, {}, "q\n", usage_text, 1},
    {{"two_files"}, {"board.txt", "empty.txt"}, "q\n", usage_text, 1},
    {{"echo_and_two_files"}, {"-e", "board.txt", "empty.txt"}, "q\n", usage_text, 1},
    {{"echo_after_file"}, {"board.txt", "-e"}, "q\n", usage_text, 1},
    {{"capital_echo"}, {"-E", "board.txt"}, "q\n", usage_text, 1},
    {{"long_echo"}, {"-echo", "board.txt"}, "q\n", usage_text, 1},
    {{"empty_switch"}, {"", "board.txt"}, "q\n", usage_text, 1},
    {{"double_dash_before_file"}, {"--", "board.txt"}, "q\n", usage_text, 1},
    {{"lone_switch_is_a_file"}, {"-e"}, "q\n", [] { return cannot_read("-e"); }, 1},
    {{"lone_double_dash_is_a_file"}, {"--"}, "q\n", [] { return cannot_read("--"); }, 1},
    {{"lone_help_is_a_file"}, {"--help"}, "q\n", [] { return cannot_read("--help"); }, 1},
    {{"lone_dash_is_a_file"}, {"-"}, "q\n", [] { return cannot_read("-"); }, 1},
    {{"missing_file"}, {"missing.txt"}, "q\n", [] { return cannot_read("missing.txt"); }, 1},
    {{"missing_file_with_echo"}, {"-e", "missing.txt"}, "q\n",
        [] { return cannot_read("missing.txt"); }, 1},
    {{"empty_file_name"}, {""}, "q\n", [] { return cannot_read(""); }, 1},
    {{"folder_in_the_way"}, {"board.txt/x"}, "q\n", [] { return cannot_read("board.txt/x"); }, 1},
    {{"long_program_name"}, {}, "q\n", [] { return usage(long_program_name); }, 1,
        long_program_name},
    {{"long_file_name"}, {long_file_name}, "q\n", [] { return cannot_read(long_file_name); }, 1},
    {{"long_program_and_file_names"}, {long_file_name}, "q\n",
        [] { return cannot_read(long_file_name, long_program_name); }, 1, long_program_name},
    {{"dangling_symlink"}, {"dangling.txt"}, "q\n", [] { return cannot_read("dangling.txt"); }, 1},
    {{"format_in_missing_name"}, {"%s%n%x.txt"}, "q\n", [] { return cannot_read("%s%n%x.txt"); },
        1},
    {{"format_in_file_name"}, {"%s%n.txt"}, "x\n",
        [] { return prompt() + unknown("x") + prompt(); }, 0},
    {{"empty_board_file"}, {"empty.txt"}, "p\n", [] { return prompt() + prompt(); }, 0},
    {{"sample_board_file"}, {"sample.txt"}, "p\n", [] { return prompt() + prompt(); }, 0},
    {{"folder_as_board_file"}, {"."}, "p\n", [] { return prompt() + prompt(); }, 0},
    {{"board_through_symlink"}, {"link.txt"}, "x\n",
        [] { return prompt() + unknown("x") + prompt(); }, 0},

    // Commands.
    {{"print_unknown_quit"}, {"board.txt"}, "p\nx\nq\n",
        [] { return prompt() + prompt() + unknown("x") + prompt(); }, 0},
    {{"echoed_placement"}, {"-e", "board.txt"}, "a 1 2 3\nq\n",
        [] { return prompt() + "a 1 2 3\n" + prompt() + "q\n"; }, 0},
    {{"erase"}, {"board.txt"}, "e 1 2\ne\n", [] { return prompt() + prompt() + prompt(); }, 0},
    {{"commas_as_separators"}, {"board.txt"}, "a,1,2,3\n", [] { return prompt() + prompt(); }, 0},
    {{"short_placement"}, {"board.txt"}, "a\ne 9\n", [] { return prompt() + prompt() + prompt(); },
        0},
    {{"word_starting_with_p"}, {"board.txt"}, "print\n", [] { return prompt() + prompt(); }, 0},
    {{"quit_word"}, {"board.txt"}, "quit\nx\n", prompt_only, 0},
    {{"quit_with_fields"}, {"-e", "board.txt"}, "q 1 2\nx\n", [] { return prompt() + "q 1 2\n"; },
        0},
    {{"quit_without_newline"}, {"-e", "board.txt"}, "q", [] { return prompt() + "q"; }, 0},
    {{"capital_letters"}, {"board.txt"}, "P\nQ\nA 1 2 3\n",
        [] {
            return prompt() + unknown("P") + prompt() + unknown("Q") + prompt() +
                unknown("A 1 2 3") + prompt();
        },
        0},
    {{"leading_blank"}, {"board.txt"}, " q\n", [] { return prompt() + unknown(" q") + prompt(); },
        0},
    {{"empty_line"}, {"board.txt"}, "\n", [] { return prompt() + unknown("") + prompt(); }, 0},
    {{"empty_line_echoed"}, {"-e", "board.txt"}, "\n",
        [] { return prompt() + "\n" + unknown("") + prompt(); }, 0},

    // End of input.
    {{"empty_input"}, {"board.txt"}, "", prompt_only, 0},
    {{"empty_input_echo"}, {"-e", "board.txt"}, "", prompt_only, 0},
    {{"last_line_without_newline"}, {"board.txt"}, "x",
        [] { return prompt() + unknown("x") + prompt(); }, 0},
    {{"last_line_without_newline_echoed"}, {"-e", "board.txt"}, "p\nxy",
        [] { return prompt() + "p\n" + prompt() + "xy" + unknown("xy") + prompt(); }, 0},

    // Lines far longer than the kept bytes.
    {{"very_long_line_echoed"}, {"-e", "board.txt"}, long_line + "\nq\n",
        [] { return prompt() + long_line + "\n" + unknown(long_line) + prompt() + "q\n"; }, 0},
    {{"very_long_line_without_newline"}, {"board.txt"}, long_line,
        [] { return prompt() + unknown(long_line) + prompt(); }, 0},
    {{"quit_after_long_line"}, {"board.txt"}, "p" + long_line + "\nq" + long_line,
        [] { return prompt() + prompt(); }, 0},

    // Bytes that are ordinary characters.
    {{"byte_ff"}, {"board.txt"}, "\xff\nx\xffy\n\xff",
        [] {
            return prompt() + unknown("\xff") + prompt() + unknown("x\xffy") + prompt() +
                unknown("\xff") + prompt();
        },
        0},
    {{"byte_ff_echoed"}, {"-e", "board.txt"}, "\xff\xff\nq\n",
        [] { return prompt() + "\xff\xff\n" + unknown("\xff\xff") + prompt() + "q\n"; }, 0},
    // The message shows the stored line as a string, which ends at a NUL.
    {{"nul_byte"}, {"-e", "board.txt"}, std::string("x\0y\n\0q\n", 7),
        [] {
            return prompt() + std::string("x\0y\n", 4) + unknown("x") + prompt() +
                std::string("\0q\n", 3) + unknown("") + prompt();
        },
        0},
    {{"carriage_return"}, {"board.txt"}, "p\r\nx\r\nq\r\n",
        [] { return prompt() + prompt() + unknown("x\r") + prompt(); }, 0},
    {{"tab_and_escape"}, {"-e", "board.txt"}, "\t\x1b[2J\n",
        [] { return prompt() + "\t\x1b[2J\n" + unknown("\t\x1b[2J") + prompt(); }, 0},
    {{"format_in_command"}, {"board.txt"}, "%s%n%x\n",
        [] { return prompt() + unknown("%s%n%x") + prompt(); }, 0},
};

class Program : public BoardFolder,
                public ::testing::WithParamInterface<std::tuple<RunCase, Named<Input>>> {
protected:
    void SetUp() override
    {
        dir.write("empty.txt", "");
        dir.write("%s%n.txt", "000000000\n");
        std::filesystem::copy_file(SAMPLE_BOARD, dir.path() + "/sample.txt");
        std::filesystem::create_symlink("board.txt", dir.path() + "/link.txt");
        std::filesystem::create_symlink("missing.txt", dir.path() + "/dangling.txt");
    }
};

TEST_P(Program, WritesExactlyTheExpectedOutput)
{
    const auto &[test, in] = GetParam();
    const Outcome outcome = run(sudoku(test.args, test.argv0), test.input, in.value, dir.path());

    EXPECT_PRED_FORMAT2(same_bytes, outcome.out, test.expected());
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(test.status));
}

INSTANTIATE_TEST_SUITE_P(Cases, Program,
    ::testing::Combine(::testing::ValuesIn(run_cases), ::testing::ValuesIn(file_or_pipe)),
    CaseName());

// Lines as long as the kept bytes, and longer, each followed by a shorter
// one: the message shows the kept bytes of each line alone, the echo each
// line whole.
struct LineLength : Case {
    std::size_t past_kept; // bytes of the line past the kept bytes
    Echo echo;
};

const LineLength line_lengths[] = {
    {{"as_long_as_kept"}, 0, Echo::off},
    {{"one_byte_past_kept"}, 1, Echo::off},
    {{"two_bytes_past_kept"}, 2, Echo::off},
    {{"four_bytes_past_kept_echoed"}, 4, Echo::on},
};

class KeptBytes : public BoardFolder,
                  public ::testing::WithParamInterface<std::tuple<LineLength, Named<Input>>> {};

TEST_P(KeptBytes, AreAllTheMessageShowsOfALine)
{
    const auto &[test, in] = GetParam();
    const std::string line = unknown_line_of(kept_bytes() + test.past_kept);
    const std::string shorter = unknown_line_of(2);
    const std::string echoed = test.echo == Echo::on ? line + "\n" : "";
    const std::string echoed_shorter = test.echo == Echo::on ? shorter + "\n" : "";
    ASSERT_LT(shorter.size(), kept_bytes())
        << "the shorter line is not shorter than the kept bytes";

    const Outcome outcome =
        run(sudoku(args_with(test.echo)), line + "\n" + shorter + "\n", in.value, dir.path());

    EXPECT_PRED_FORMAT2(same_bytes, outcome.out,
        prompt() + echoed + unknown(line) + prompt() + echoed_shorter + unknown(shorter) +
            prompt());
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
}

INSTANTIATE_TEST_SUITE_P(Lines, KeptBytes,
    ::testing::Combine(::testing::ValuesIn(line_lengths), ::testing::ValuesIn(file_or_pipe)),
    CaseName());

// Only the first byte of a line names a command, and only the letters that
// the manual lists name one: every other byte, a NUL included, makes the
// line unknown. Run as one session, with q last.
using Commands = BoardFolder;

TEST_F(Commands, EveryOtherFirstByteIsUnknown)
{
    std::string input;
    std::string expected = prompt();
    for (int byte = 0; byte < 256; ++byte) {
        const std::string line(1, static_cast<char>(byte));
        if (line == "\n" || line == "q")
            continue;
        input += line + "\n";
        const bool command = command_letters().find(line) != std::string::npos;
        // The message shows the kept line as a C string, which a NUL ends.
        expected += command ? prompt() : unknown(byte == 0 ? "" : line) + prompt();
    }
    const Outcome outcome = run(sudoku(board_only), input + "q\n", Input::file, dir.path());

    EXPECT_PRED_FORMAT2(same_bytes, outcome.out, expected);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
}

// The line that the tests give wherever they need many unknown commands
// is one.
TEST_F(Commands, TheTestsUnknownCommandIsUnknown)
{
    const Outcome outcome =
        run(sudoku(board_only), unknown_command + "\n", Input::file, dir.path());

    EXPECT_EQ(outcome.out, prompt() + unknown(unknown_command) + prompt())
        << "the tests' unknown command, " << unknown_command
        << ", is a command: give unknown_command a line that names none";
    EXPECT_EQ(outcome.ending, exited(0));
}

// Linux hands a program executed with an empty argument vector an argv[0]
// of "" (older kernels gave it none: argc 0, for which the program names
// itself sudoku). Either way the command line is refused.
TEST_F(Commands, EmptyArgumentVectorThroughExecIsRefused)
{
    const Outcome outcome = run({program_path(), {}}, "q\n", Input::file, dir.path());

    EXPECT_TRUE(outcome.out == usage("") || outcome.out == usage("sudoku")) << escaped(outcome.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(1));
}

// Only -e followed by a file is an option: alone, -e, --, --help and -
// each name a board file, and a session runs on it where it exists.
struct OptionLikeName : Case {
    const char *file;
};

const OptionLikeName option_like_names[] = {
    {{"lone_switch"}, "-e"},
    {{"double_dash"}, "--"},
    {{"help"}, "--help"},
    {{"dash"}, "-"},
};

class BoardNamedLikeAnOption : public BoardFolder,
                               public ::testing::WithParamInterface<OptionLikeName> {};

TEST_P(BoardNamedLikeAnOption, IsOpenedForASession)
{
    dir.write(GetParam().file, "000000000\n");
    const Outcome outcome = run(sudoku({GetParam().file}), "x\n", Input::file, dir.path());

    EXPECT_EQ(outcome.out, prompt() + unknown("x") + prompt());
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
}

INSTANTIATE_TEST_SUITE_P(
    Names, BoardNamedLikeAnOption, ::testing::ValuesIn(option_like_names), CaseName());

// The board file is closed before the first command, and nothing else is
// left open: waiting at its first prompt, the program holds only its
// standard streams.
using Resources = BoardFolder;

TEST_F(Resources, OnlyTheStandardStreamsAtTheFirstPrompt)
{
    Session session(sudoku(board_only), Input::pipe, Output::pipe, dir.path());

    ASSERT_EQ(session.read_until(prompt()), prompt());
    EXPECT_EQ(descriptors_of(session.pid()), (std::set<int>{0, 1, 2}));
    session.close_input();
    EXPECT_EQ(session.read_rest(), "");
    EXPECT_EQ(session.wait(), exited(0));
}

// While this lives, the test process blocks every signal it can, and
// ignores every one but SIGCHLD, which it needs at its default to reap what
// it starts, as a process started by a careless parent may.
class EverySignalIgnoredAndBlocked {
public:
    EverySignalIgnoredAndBlocked()
    {
        sigset_t every;
        sigfillset(&every);
        sigprocmask(SIG_SETMASK, &every, &saved_mask);
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        for (int number = 1; number < NSIG; ++number) {
            if (ignored(number))
                sigaction(number, &ignore, &saved[static_cast<std::size_t>(number)]);
        }
    }
    ~EverySignalIgnoredAndBlocked()
    {
        for (int number = 1; number < NSIG; ++number) {
            if (ignored(number))
                sigaction(number, &saved[static_cast<std::size_t>(number)], nullptr);
        }
        sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    }
    EverySignalIgnoredAndBlocked(const EverySignalIgnoredAndBlocked &) = delete;
    EverySignalIgnoredAndBlocked &operator=(const EverySignalIgnoredAndBlocked &) = delete;

private:
    static bool ignored(int number)
    {
        return number != SIGKILL && number != SIGSTOP && number != SIGCHLD;
    }

    sigset_t saved_mask{};
    std::array<struct sigaction, NSIG> saved{};
};

// The set of signals that the field of /proc/PID/status named field holds,
// a bit for each: SigIgn, SigCgt or SigBlk.
std::uint64_t signal_set(pid_t pid, const std::string &field)
{
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("\n" + field + ":\t");
    if (at == std::string::npos)
        throw std::runtime_error("no " + field + " in /proc/PID/status");
    return std::strtoull(status.c_str() + at + field.size() + 3, nullptr, 16);
}

std::uint64_t bit_of(int signal)
{
    return std::uint64_t{1} << (signal - 1);
}

std::uint64_t set_of(const std::vector<int> &signals)
{
    std::uint64_t set = 0;
    for (const int signal : signals)
        set |= bit_of(signal);
    return set;
}

// The signals of a set by name, "SIGINT SIGQUIT", or "" for none.
std::string names_in(std::uint64_t set)
{
    std::string names;
    for (int number = 1; number <= 64; ++number) {
        if ((set & bit_of(number)) != 0)
            names += (names.empty() ? "" : " ") + signal_name(number);
    }
    return names;
}

// The signals the tests send, and others a program may be tempted to
// take over.
const std::vector<int> signals_sent = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGUSR1};

// A session of command started while the test process ignores and blocks
// every signal, which it asserts: the harness starts a program with every
// signal at its default all the same.
std::unique_ptr<Session> session_started_ignoring_signals(
    const Command &command, const std::string &dir)
{
    const EverySignalIgnoredAndBlocked test_process;
    for (const char *field : {"SigIgn", "SigBlk"}) {
        EXPECT_EQ(names_in(set_of(signals_sent) & ~signal_set(getpid(), field)), "")
            << "the test process does not hold these in " << field;
    }
    return std::make_unique<Session>(command, Input::pipe, Output::pipe, dir);
}

// Each kind of command, echoed, each read through the prompt after it.
void run_every_kind_of_command(Session &session)
{
    for (const std::string line : {"p", "a 1 2 3", "e 1 2", "x"}) {
        session.send(line + "\n");
        EXPECT_NE(session.read_until(prompt()), "") << line;
    }
}

// A sanitizer's runtime catches the signals of a crash, to report it, and
// no other: a program that the tests take for a sanitizer's build, and
// that does not catch them, is not one.
std::uint64_t caught_by_a_sanitizer()
{
    return program_sanitized() ? bit_of(SIGSEGV) | bit_of(SIGBUS) | bit_of(SIGFPE) : 0;
}

// What a parent hands the program: every signal at its default, or some
// ignored and some blocked, as a shell's background job ignores SIGINT.
struct Inheritance : Case {
    std::vector<int> ignored;
    std::vector<int> blocked;
};

const Inheritance inheritances[] = {
    {{"every_signal_at_its_default"}, {}, {}},
    {{"some_ignored_and_blocked"}, {SIGINT, SIGQUIT, SIGTSTP}, {SIGTERM, SIGHUP, SIGUSR1}},
};

class Dispositions : public BoardFolder, public ::testing::WithParamInterface<Inheritance> {
protected:
    void expect_as_inherited(pid_t pid, const std::string &when)
    {
        EXPECT_EQ(names_in(signal_set(pid, "SigIgn")), names_in(set_of(GetParam().ignored)))
            << "ignored " << when;
        EXPECT_EQ(names_in(signal_set(pid, "SigBlk")), names_in(set_of(GetParam().blocked)))
            << "blocked " << when;
        EXPECT_EQ(names_in(signal_set(pid, "SigCgt")), names_in(caught_by_a_sanitizer()))
            << "caught " << when;
    }
};

// The program ignores, catches and blocks no signal of its own: at its
// first prompt, and after a command of every kind, its signals are as its
// parent handed them on. A program that ignores SIGINT or SIGTSTP once a
// command has run, catches SIGTERM to flush its output first, or blocks
// SIGQUIT shows here.
TEST_P(Dispositions, StayAsInheritedAfterEveryKindOfCommand)
{
    const Command command =
        with_signals(GetParam().ignored, GetParam().blocked, sudoku(args_with(Echo::on)));
    const std::unique_ptr<Session> session = session_started_ignoring_signals(command, dir.path());

    ASSERT_EQ(session->read_until(prompt()), prompt());
    expect_as_inherited(session->pid(), "at the first prompt");
    run_every_kind_of_command(*session);
    expect_as_inherited(session->pid(), "after a command of every kind");
    session->close_input();
    EXPECT_EQ(session->read_rest(), "");
    EXPECT_EQ(session->wait(), exited(0));
}

INSTANTIATE_TEST_SUITE_P(Inherited, Dispositions, ::testing::ValuesIn(inheritances), CaseName());

struct Signal : Case {
    int number;
};

const Signal signals[] = {
    {{"SIGINT"}, SIGINT}, {{"SIGTERM"}, SIGTERM}, {{"SIGHUP"}, SIGHUP}, {{"SIGQUIT"}, SIGQUIT}};

class SignalledSession : public BoardFolder, public ::testing::WithParamInterface<Signal> {};

// A signal that ends a process by default ends the program mid-session,
// waiting on a pipe once a command of every kind has run: killed by that
// signal, which a program that catches it and exits with 128 + its number
// is not. That holds even where the test process ignores the signal, as a
// shell's background job does SIGINT: the harness starts the program with
// every signal at its default.
TEST_P(SignalledSession, EndsBySignalMidSession)
{
    const std::unique_ptr<Session> session =
        session_started_ignoring_signals(sudoku(args_with(Echo::on)), dir.path());
    ASSERT_EQ(session->read_until(prompt()), prompt());
    run_every_kind_of_command(*session);
    session->signal(GetParam().number);
    // A program that caught the signal and went on ends at the end of its
    // input instead, and soon.
    session->close_input();
    EXPECT_EQ(session->wait(), killed_by(GetParam().number));
    EXPECT_EQ(session->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalledSession, ::testing::ValuesIn(signals), CaseName());

// A count, not a timing: the program keeps only the first characters of a
// line, however long it is, so a line of 64 MiB through a pipe leaves its
// peak memory within a few MiB of an empty session's.
class LongLine : public BoardFolder, public ::testing::WithParamInterface<Named<Echo>> {
protected:
    // The program's peak resident memory in KiB over a session of one line
    // of mebibytes MiB, its output thrown away.
    long peak_kib(std::size_t mebibytes)
    {
        Pipe input = make_pipe();
        // A pipe of 1 MiB, so that the line passes in few turns of the
        // scheduler, each of which can take milliseconds on a busy machine.
        if (!hold_at_least(input, std::size_t{1} << 20))
            fail("F_SETPIPE_SZ");
        const Descriptor discard(open("/dev/null", O_WRONLY | O_CLOEXEC));
        Child child(sudoku(args_with(GetParam().value)), dir.path(),
            {input.read_end.get(), discard.get(), Sigpipe::at_default, discard.get()});
        input.read_end.reset();
        // Fed a piece at a time, so that the test process does not hold the
        // line either: the peak that wait4 reports counts what the test
        // process held when it forked the program.
        const std::string piece(std::size_t{1} << 20, 'z');
        for (std::size_t fed = 0; fed < mebibytes; ++fed)
            feed(child, input.write_end.get(), piece);
        feed(child, input.write_end.get(), "\n");
        input.write_end.reset();
        EXPECT_EQ(child.wait(), exited(0));
        return child.peak_kib();
    }
};

TEST_P(LongLine, TakesNoMoreMemoryThanAnEmptySession)
{
    const long empty_session = peak_kib(0);
    ASSERT_GT(empty_session, 0) << "no peak was reported, so no bound can be checked";
    const long line_of_64_mib = peak_kib(64);
    EXPECT_LT(line_of_64_mib, empty_session + 4096) << "KiB at most, against " << empty_session;
}

INSTANTIATE_TEST_SUITE_P(Echo, LongLine, ::testing::ValuesIn(echo_off_and_on), CaseName());

// A board that its user may read but not write is accepted: the program
// opens it for reading alone. Run as a user who is not root, where the
// tests run as root, who cannot write it, as the test asserts first.
TEST(BoardFile, ReadOnlyIsAcceptedByAUserWhoCannotWriteIt)
{
    const ScratchDir dir;
    dir.write("board.txt", board);
    ASSERT_EQ(chmod((dir.path() + "/board.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const Command reads_but_cannot_write{
        "/bin/sh", {"sh", "-c", "test -r board.txt && test ! -w board.txt"}};
    ASSERT_EQ(
        run(as_unprivileged(reads_but_cannot_write), "", Input::file, dir.path()).ending, exited(0))
        << "the program's user may write board.txt, or may not read it";

    const Outcome outcome =
        run(as_unprivileged(sudoku(board_only)), "x\n", Input::file, dir.path());

    EXPECT_EQ(outcome.out, prompt() + unknown("x") + prompt());
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
}

// Opening a FIFO waits for a writer; a board file is opened like any other.
// The program is seen blocked in that open before anyone writes, so that
// nothing here depends on how fast it starts, and a program that does not
// wait, which is never blocked there, fails every time.
TEST(BoardFile, FifoWaitsForAWriter)
{
    const ScratchDir dir;
    const std::string fifo = dir.path() + "/board.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Session session(sudoku({"board.fifo"}), Input::pipe, Output::pipe, dir.path());

    session.retry([&] { return blocked_in_call(session.pid(), SYS_openat); },
        "wait in the open of board.fifo");
    EXPECT_EQ(session.read_ready(), "");
    Descriptor writer = session.open_fifo_writer(fifo);
    EXPECT_EQ(session.read_until(prompt()), prompt());
    writer.reset();
    session.send("x\n");
    session.close_input();
    EXPECT_EQ(session.read_rest(), unknown("x") + prompt());
    EXPECT_EQ(session.wait(), exited(0));
    EXPECT_EQ(session.errors(), "");
}

} // namespace
} // namespace sudoku_test
