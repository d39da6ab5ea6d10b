// The harness itself: a program it starts must hold nothing of the test's
// but its three standard streams, and a helper must refuse a kind of
// standard input it cannot give instead of quietly giving another.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "texts.hpp"

using sudoku_test::Input;

namespace {

const std::string standard_streams_only = "0\n1\n2\n";

std::string input_name(const ::testing::TestParamInfo<Input> &test)
{
    return sudoku_test::name(test.param);
}

class Run : public ::testing::TestWithParam<Input> {};

TEST_P(Run, PassesOnlyTheStandardStreams)
{
    const sudoku_test::ScratchDir dir;
    const sudoku_test::Outcome outcome =
        sudoku_test::run(LIST_DESCRIPTORS, {"list"}, "", GetParam(), dir.path());
    EXPECT_EQ(outcome.out, standard_streams_only);
    EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Run, ::testing::Values(Input::file, Input::pipe), input_name);

class DrivenSession : public ::testing::TestWithParam<Input> {};

TEST_P(DrivenSession, PassesOnlyTheStandardStreams)
{
    const sudoku_test::ScratchDir dir;
    sudoku_test::Session session(LIST_DESCRIPTORS, {"list"}, GetParam(), dir.path());
    EXPECT_EQ(session.read_rest(), standard_streams_only);
    EXPECT_EQ(session.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DrivenSession, ::testing::Values(Input::pipe, Input::terminal), input_name);

TEST(Harness, RefusesAKindOfInputItCannotGive)
{
    const sudoku_test::ScratchDir dir;
    EXPECT_THROW(sudoku_test::run(LIST_DESCRIPTORS, {"list"}, "", Input::terminal, dir.path()),
        std::invalid_argument);
    EXPECT_THROW(sudoku_test::Session(LIST_DESCRIPTORS, {"list"}, Input::file, dir.path()),
        std::invalid_argument);
}

} // namespace
