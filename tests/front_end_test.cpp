// A front end that talks to the program waits for each prompt before it
// sends the next line; the prompt must reach it without the program's
// output being closed or filled up. So must a user at a terminal, where
// the prompt ends no line, and whose end of input is Ctrl-D.
#include <gtest/gtest.h>

#include <string>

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

    EXPECT_EQ(session.read_until(prompt), prompt);
    session.send("x\n");
    EXPECT_EQ(session.read_until(prompt), unknown("x") + prompt);
    session.send("p\n");
    EXPECT_EQ(session.read_until(prompt), prompt);
    session.close_input();
    EXPECT_EQ(session.read_rest(), "");
    EXPECT_EQ(session.wait(), exited(0));
    EXPECT_EQ(session.errors(), "");
}

TEST_P(FrontEnd, SeesEchoedLinesBeforeThePrompt)
{
    Session session(sudoku(args_with(Echo::on)), GetParam().in, GetParam().out, dir.path());

    EXPECT_EQ(session.read_until(prompt), prompt);
    session.send("a 1 2 3\n");
    EXPECT_EQ(session.read_until(prompt), "a 1 2 3\n" + prompt);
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
using AtATerminal = BoardFolder;

TEST_F(AtATerminal, LastLineWithoutNewlineRunsAndEndsTheSession)
{
    Session session(sudoku(board_only), Input::terminal, Output::same_as_input, dir.path());

    EXPECT_EQ(session.read_until(prompt), prompt);
    session.send("x\x04\x04");
    EXPECT_EQ(session.read_until(prompt), unknown("x") + prompt);
    EXPECT_EQ(session.wait(), exited(0));
    EXPECT_EQ(session.errors(), "");
}

} // namespace
} // namespace sudoku_test
