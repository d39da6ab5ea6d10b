// A front end that talks to the program through a pipe or a terminal waits
// for each prompt before it sends the next line; the prompt must reach it
// without the program's output being closed or filled up.
#include <gtest/gtest.h>

#include <string>

#include "program.hpp"

namespace sudoku_test {
namespace {

class FrontEnd : public BoardFolder, public ::testing::WithParamInterface<Input> {};

TEST_P(FrontEnd, SeesEachPromptBeforeSendingTheNextLine)
{
    Session session(sudoku(args_with(Echo::off)), GetParam(), dir.path());

    EXPECT_EQ(session.read_until(prompt), prompt);
    session.send("x\n");
    EXPECT_EQ(session.read_until(prompt), unknown("x") + prompt);
    session.send("p\n");
    EXPECT_EQ(session.read_until(prompt), prompt);
    session.close_input();
    EXPECT_EQ(session.read_rest(), "");
    EXPECT_EQ(session.wait(), 0);
    EXPECT_EQ(session.errors(), "");
}

TEST_P(FrontEnd, SeesEchoedLinesBeforeThePrompt)
{
    Session session(sudoku(args_with(Echo::on)), GetParam(), dir.path());

    EXPECT_EQ(session.read_until(prompt), prompt);
    session.send("a 1 2 3\n");
    EXPECT_EQ(session.read_until(prompt), "a 1 2 3\n" + prompt);
    session.send("q\n");
    EXPECT_EQ(session.read_rest(), "q\n");
    EXPECT_EQ(session.wait(), 0);
    EXPECT_EQ(session.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, FrontEnd, ::testing::Values(Input::pipe, Input::terminal), ParamName());

} // namespace
} // namespace sudoku_test
