// A front end that talks to the program waits for each prompt before it
// sends the next line; the prompt must reach it without the program's
// output being closed or filled up. So must a user at a terminal, where
// the prompt ends no line, and whose end of input is Ctrl-D; the echo
// writes bytes back as they are there too, and the terminal's settings
// are as they were after a session.
#include <gtest/gtest.h>

#include <string>
#include <termios.h>
#include <unistd.h>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

const StreamKinds lines_to_the_program[] = {
    {{"pipes"}, Input::pipe, Output::pipe},
    // sudoku board.txt | tee log
    {{"terminal_input"}, Input::terminal, Output::pipe},
    // A user at a terminal: standard output is line buffered there.
    {{"terminal"}, Input::terminal, Output::same_as_input},
    // A front end, or inetd, with a socket for both ways: input that
    // cannot seek, though it is neither a terminal nor a FIFO.
    {{"socket"}, Input::socket, Output::same_as_input},
};

class FrontEnd : public BoardFolder, public ::testing::WithParamInterface<StreamKinds> {};

TEST_P(FrontEnd, SeesEachPromptBeforeSendingTheNextLine)
{
    Session session(sudoku(args_with(Echo::off)), GetParam().in, GetParam().out, dir.path());

    EXPECT_EQ(session.read_until(prompt()), prompt());
    session.send("x\n");
    EXPECT_EQ(session.read_until(prompt()), unknown("x") + prompt());
    session.send("p\n");
    EXPECT_EQ(session.read_until(prompt()), prompt());
    session.close_input();
    EXPECT_EQ(session.read_rest(), "");
    EXPECT_EQ(session.wait(), exited(0));
    EXPECT_EQ(session.errors(), "");
}

TEST_P(FrontEnd, SeesEchoedLinesBeforeThePrompt)
{
    Session session(sudoku(args_with(Echo::on)), GetParam().in, GetParam().out, dir.path());

    EXPECT_EQ(session.read_until(prompt()), prompt());
    session.send("a 1 2 3\n");
    EXPECT_EQ(session.read_until(prompt()), "a 1 2 3\n" + prompt());
    session.send("q\n");
    EXPECT_EQ(session.read_rest(), "q\n");
    EXPECT_EQ(session.wait(), exited(0));
    EXPECT_EQ(session.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Lines, FrontEnd, ::testing::ValuesIn(lines_to_the_program), CaseName());

// At a terminal the end-of-file character (Ctrl-D) hands over what is
// typed without a newline, and at the start of a line it ends the input:
// x, Ctrl-D, Ctrl-D runs x, and the session ends there, as at the end of a
// file, without waiting for a third Ctrl-D.
using TerminalSession = BoardFolder;

TEST_F(TerminalSession, LastLineWithoutNewlineRunsAndEndsTheSession)
{
    Session session(sudoku(board_only), Input::terminal, Output::same_as_input, dir.path());

    EXPECT_EQ(session.read_until(prompt()), prompt());
    session.send("x\x04\x04");
    EXPECT_EQ(session.read_until(prompt()), unknown("x") + prompt());
    EXPECT_EQ(session.wait(), exited(0));
    EXPECT_EQ(session.errors(), "");
}

// A terminal's line discipline passes every byte but the few it takes for
// itself (erase, kill, end of file, the signals), and the echo writes each
// back as it is: an escape sequence, a control character, a byte over 127.
TEST_F(TerminalSession, EchoesBytesAsTheyAre)
{
    const std::string line = "\x1b[A\x01\xff\t";
    Session session(
        sudoku(args_with(Echo::on)), Input::terminal, Output::same_as_input, dir.path());

    EXPECT_EQ(session.read_until(prompt()), prompt());
    session.send(line + "\nq\n");
    EXPECT_PRED_FORMAT2(
        same_bytes, session.read_rest(), line + "\n" + unknown(line) + prompt() + "q\n");
    EXPECT_EQ(session.wait(), exited(0));
    EXPECT_EQ(session.errors(), "");
}

// A terminal's settings, each field, as a failed comparison shows them.
std::string settings_of(int terminal)
{
    termios settings{};
    if (tcgetattr(terminal, &settings) == -1)
        fail("tcgetattr");
    std::string text = "iflag " + std::to_string(settings.c_iflag) + ", oflag " +
        std::to_string(settings.c_oflag) + ", cflag " + std::to_string(settings.c_cflag) +
        ", lflag " + std::to_string(settings.c_lflag) + ", cc";
    for (const cc_t c : settings.c_cc)
        text += " " + std::to_string(c);
    return text;
}

class TerminalSettings : public OpenStreams, public ::testing::WithParamInterface<Named<Echo>> {};

// A session leaves the terminal as it found it: on a terminal as a new one
// is set, which echoes what is typed, the program changes no setting, with
// echo on or off.
TEST_P(TerminalSettings, AreTheSameAfterASession)
{
    const HeldTerminal at = terminal();
    termios before{};
    ASSERT_EQ(tcgetattr(at.device, &before), 0);
    ASSERT_NE(before.c_lflag & ECHO, 0U) << "the terminal does not echo what is typed";
    const std::string settings = settings_of(at.device);
    const std::string typed = "x\nq\n";
    ASSERT_EQ(write(at.user, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));

    const Outcome outcome =
        run_with(sudoku(args_with(GetParam().value)), {at.device, at.device}, dir.path());

    EXPECT_EQ(outcome.ending, exited(0));
    EXPECT_EQ(settings_of(at.device), settings);
}

INSTANTIATE_TEST_SUITE_P(Echo, TerminalSettings, ::testing::ValuesIn(echo_off_and_on), CaseName());

} // namespace
} // namespace sudoku_test
