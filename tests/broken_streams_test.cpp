// Standard streams that are broken from the start: input that cannot be
// read, output that cannot be written. A failure must be reported where it
// can be seen, with status 1, after what came before it, and once output
// is lost the program must not read on. And the input offset: what a
// session leaves of a file on standard input for the next reader.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

// Standard input that fails, with standard output a file that shows what
// came before the failure.
struct InputFault : Case {
    Input in;
    std::string input;
    std::string (*out)();
    int status;
};

const InputFault input_faults[] = {
    {{"healthy_streams"}, Input::file, "x\nq\n", [] { return prompt() + unknown("x") + prompt(); },
        0},
    {{"input_closed"}, Input::closed, "", [] { return prompt() + cannot_read_input(); }, 1},
    {{"input_a_directory"}, Input::directory, "", [] { return prompt() + cannot_read_input(); }, 1},
    {{"input_would_block"}, Input::drained_nonblocking_pipe, "x\n",
        [] { return prompt() + unknown("x") + prompt() + cannot_read_input(); }, 1},
};

class BrokenInput : public OpenStreams, public ::testing::WithParamInterface<InputFault> {};

TEST_P(BrokenInput, IsReportedAfterWhatCameBefore)
{
    const InputFault &test = GetParam();
    const Streams streams{open_input(test.in, test.input), output_file()};

    const Outcome outcome = run_with(sudoku(board_only), streams, dir.path());

    EXPECT_EQ(dir.read("output"), test.out());
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(test.status));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenInput, ::testing::ValuesIn(input_faults), CaseName());

// Standard output that cannot be written: whatever the program wrote is
// lost, and only standard error and the status can tell.
struct OutputFault : Case {
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    Input in;
    Output out;
    Sigpipe sigpipe;
    std::string input;
    bool loss_reported; // on standard error
    Ending ending;
    // Standard error collected in a file, or else of this kind.
    Output error = Output::file;
};

const OutputFault output_faults[] = {
    {{"output_full_after_quit"}, board_only, Input::file, Output::full_device, Sigpipe::at_default,
        "x\nq\n", true, exited(1)},
    {{"output_full_at_end_of_input"}, board_only, Input::file, Output::full_device,
        Sigpipe::at_default, "x", true, exited(1)},
    {{"output_closed"}, board_only, Input::file, Output::closed, Sigpipe::at_default, "x\nq\n",
        true, exited(1)},
    {{"output_pipe_without_reader_sigpipe_ignored"}, board_only, Input::file,
        Output::pipe_without_reader, Sigpipe::ignored, "x\nq\n", true, exited(1)},
    // With SIGPIPE at its default the system ends the program, on standard
    // error too.
    {{"output_pipe_without_reader"}, board_only, Input::file, Output::pipe_without_reader,
        Sigpipe::at_default, "x\nq\n", false, killed_by(SIGPIPE)},
    {{"output_full_nonblocking_pipe"}, board_only, Input::file, Output::full_nonblocking_pipe,
        Sigpipe::at_default, "x\nq\n", true, exited(1)},
    {{"output_full_and_error_pipe_without_reader"}, board_only, Input::file, Output::full_device,
        Sigpipe::at_default, "x\nq\n", false, killed_by(SIGPIPE), Output::pipe_without_reader},

    // The messages of a bad start go the way of all output, lost or not.
    {{"usage_to_full_output"}, {}, Input::file, Output::full_device, Sigpipe::at_default, "q\n",
        false, exited(1)},
    {{"cannot_read_file_to_full_output"}, {"missing.txt"}, Input::file, Output::full_device,
        Sigpipe::at_default, "q\n", false, exited(1)},

    {{"input_closed_and_output_full"}, board_only, Input::closed, Output::full_device,
        Sigpipe::at_default, "", true, exited(1)},

    // Endless input ends with the first lost echo.
    {{"endless_line_echoed_to_full_output"}, {"-e", "board.txt"}, Input::zero_device,
        Output::full_device, Sigpipe::at_default, "", true, exited(1)},
    {{"endless_line_echoed_to_pipe_without_reader"}, {"-e", "board.txt"}, Input::zero_device,
        Output::pipe_without_reader, Sigpipe::ignored, "", true, exited(1)},
};

class BrokenOutput : public OpenStreams, public ::testing::WithParamInterface<OutputFault> {};

TEST_P(BrokenOutput, IsReportedOnStandardErrorOrByTheStatus)
{
    const OutputFault &test = GetParam();
    const int err = test.error == Output::file ? collect : open_output(test.error);
    const Streams streams{
        open_input(test.in, test.input), open_output(test.out), test.sigpipe, err};

    const Outcome outcome = run_with(sudoku(test.args), streams, dir.path());

    EXPECT_EQ(outcome.err, test.loss_reported ? cannot_write_output() : "");
    EXPECT_EQ(outcome.ending, test.ending);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenOutput, ::testing::ValuesIn(output_faults), CaseName());

// Past a file-size limit the system ends the program by SIGXFSZ, as it
// ends any program that does not catch it. The limit is 1 MiB, so that
// even on a busy machine a run that grows a file for ever reaches it long
// before the time bound.
constexpr std::size_t file_size_limit = std::size_t{1} << 20;

class PastAFileSizeLimit : public OpenStreams {
protected:
    // Runs the program with echo on or off and these streams, within the
    // limit.
    Outcome run_within_limit(Echo echo, const Streams &streams)
    {
        return run_with(sudoku(args_with(echo)), streams, dir.path(),
            {time_bound, output_bound, file_size_limit});
    }

    // Runs it so, where it must grow a file past the limit.
    void expect_ended_by_sigxfsz(const Streams &streams, Echo echo = Echo::on)
    {
        EXPECT_EQ(run_within_limit(echo, streams).ending, killed_by(SIGXFSZ));
    }

    // Standard input the file input, and standard output appended to it.
    Streams appended_to_its_input(const std::string &input)
    {
        const int in = input_file(input);
        return {in, open_in_dir("input", O_WRONLY | O_APPEND | O_CLOEXEC)};
    }
};

// Standard output grows past it with an endless echoed line.
TEST_F(PastAFileSizeLimit, OutputEndsTheProgramBySignal)
{
    expect_ended_by_sigxfsz({open_input(Input::zero_device, ""), output_file()});
    EXPECT_EQ(dir.read("output").size(), file_size_limit);
}

// Standard error, a file already at the limit, grows past it with the
// write message.
TEST_F(PastAFileSizeLimit, ErrorEndsTheProgramBySignal)
{
    const int at_the_limit = open_in_dir("error", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
    ASSERT_EQ(ftruncate(at_the_limit, static_cast<off_t>(file_size_limit)), 0);
    expect_ended_by_sigxfsz(
        {input_file("q\n"), open_output(Output::full_device), Sigpipe::at_default, at_the_limit});
}

// Standard output appended to the file that is standard input hands the
// program its own output to read. With echo, which writes back every line
// it takes, the input never ends once a block of output is written before
// its end is read, as for any file of a block or more: where it holds no
// quit command, only the file-size limit ends the run.
TEST_F(PastAFileSizeLimit, EndsOutputAppendedToItsInputFile)
{
    const std::string input =
        repeated_lines(unknown_command, 2 * buffer_size / (unknown_command.size() + 1));
    ASSERT_GE(input.size(), buffer_size);
    expect_ended_by_sigxfsz(appended_to_its_input(input));
}

// Like any run, one fed its own output ends at a quit command: here one
// after unknown commands that write two blocks, with more lines after it.
TEST_F(PastAFileSizeLimit, EndsOutputAppendedToItsInputFileAtAQuitCommand)
{
    const std::size_t per_line = written_for(unknown_command, Echo::on);
    const std::string input = repeated_lines(unknown_command, 2 * buffer_size / per_line) + "q\n" +
        repeated_lines(unknown_command, 10);

    const Outcome outcome = run_within_limit(Echo::on, appended_to_its_input(input));

    EXPECT_EQ(outcome.ending, exited(0));
    EXPECT_GT(dir.read("input").size(), input.size() + buffer_size)
        << "no block of output was written before the quit command was read";
}

// So it is for a file smaller than a block, whose output passes a block
// before its last line is read.
TEST_F(PastAFileSizeLimit, EndsOutputAppendedToASmallerInputFileWithEcho)
{
    const std::string line = unknown_command + "\n";
    const std::size_t per_line = written_for(unknown_command, Echo::on);
    const std::string input = repeated_lines(unknown_command, buffer_size / per_line + 2);
    ASSERT_LT(input.size(), buffer_size);
    const std::string all_but_the_last_line = input.substr(0, input.size() - line.size());
    ASSERT_GT(
        run(sudoku(args_with(Echo::on)), all_but_the_last_line, Input::file, dir.path()).out.size(),
        buffer_size);
    expect_ended_by_sigxfsz(appended_to_its_input(input));
}

// Without echo it depends on what is read back: the prompts carry no
// newline. A block of p commands writes only prompts, read back as one
// long unknown command, and the run ends; a block of unknown commands
// writes a line for each, which read back writes a line again, and the run
// never ends.
TEST_F(PastAFileSizeLimit, OutputAppendedToItsInputFileWithoutEchoEndsOrNotByWhatIsReadBack)
{
    const std::string prints = repeated_lines("p", buffer_size / 2);
    ASSERT_EQ(prints.size(), buffer_size);
    const Outcome ended = run_within_limit(Echo::off, appended_to_its_input(prints));
    EXPECT_EQ(ended.ending, exited(0));
    EXPECT_GT(dir.read("input").size(), buffer_size);

    expect_ended_by_sigxfsz(appended_to_its_input(repeated_lines(
                                unknown_command, buffer_size / (unknown_command.size() + 1) + 1)),
        Echo::off);
}

// A session of unknown commands four blocks long, so that reading it all
// would take more than one block, and what it writes for each line.
const std::string unknown_line = unknown_command + "\n";
const std::size_t four_blocks_of_lines = 4 * buffer_size / unknown_line.size();
const std::string four_blocks_of_unknown_commands =
    repeated_lines(unknown_command, four_blocks_of_lines);

std::string written_per_line()
{
    return unknown(unknown_command) + prompt();
}

// The lines read from a regular file when the first block of output is
// written: the one in whose message or prompt that block ends, and those
// before it. Asserted to lie inside the first block of input.
std::size_t lines_read_at_the_first_write()
{
    return (buffer_size - prompt().size()) / written_per_line().size() + 1;
}

::testing::AssertionResult first_write_within_first_block()
{
    if (lines_read_at_the_first_write() * unknown_line.size() < buffer_size)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "the first block of output is written past the first block of input";
}

const Named<Output> lost_outputs[] = {{{"full_device"}, Output::full_device},
    {{"closed"}, Output::closed}, {{"pipe_without_reader"}, Output::pipe_without_reader}};

// Input may never end (yes help | sudoku board.txt > /dev/full): once a
// write is lost, not one byte more is read, and what the program did not
// take is left for whoever reads standard input next. From a pipe the
// first prompt is flushed, and fails, before the first read: all of the
// input is left. A regular file is read a block at a time, and the first
// write fails as the byte at the end of the first block of output is
// written, in the message or the prompt after a line: the input after that
// line is left, as stdio sets the file's offset back at the end to what
// the program took. The input is four blocks long, so that reading on
// would take more than one.
class LostOutput : public OpenStreams,
                   public ::testing::WithParamInterface<std::tuple<Named<Input>, Named<Output>>> {};

TEST_P(LostOutput, EndsTheSessionWithoutReadingOn)
{
    const Input in = std::get<0>(GetParam()).value;
    const Output out = std::get<1>(GetParam()).value;
    std::string transcript = prompt();
    for (std::size_t made = 0; made < four_blocks_of_lines; ++made)
        transcript += written_per_line();
    ASSERT_PRED_FORMAT2(same_bytes,
        run(sudoku(board_only), four_blocks_of_unknown_commands, Input::file, dir.path()).out,
        transcript)
        << "a healthy session does not write what this test expects";
    ASSERT_TRUE(first_write_within_first_block());
    const int input = open_input(in, four_blocks_of_unknown_commands);
    const Streams streams{input, open_output(out), Sigpipe::ignored};

    const Outcome outcome = run_with(sudoku(board_only), streams, dir.path());

    const std::size_t lines_read = in == Input::file ? lines_read_at_the_first_write() : 0;
    EXPECT_PRED_FORMAT2(same_bytes, read_to_end(input),
        four_blocks_of_unknown_commands.substr(lines_read * unknown_line.size()));
    EXPECT_EQ(outcome.err, cannot_write_output());
    EXPECT_EQ(outcome.ending, exited(1));
}

INSTANTIATE_TEST_SUITE_P(Outputs, LostOutput,
    ::testing::Combine(::testing::ValuesIn(file_or_pipe), ::testing::ValuesIn(lost_outputs)),
    CaseName());

using InputOffset = OpenStreams;

// When the session ends by a quit command before its input does, what it
// did not read of a regular file is left for whoever reads standard input
// next: the file's offset is set back to just after the last line read,
// whatever stdio's buffer took.
TEST_F(InputOffset, IsJustAfterTheQuitCommand)
{
    const std::string rest = repeated_lines("left for the next reader", 2 * buffer_size / 25);
    const int in = input_file("x\nq\n" + rest);

    const Outcome outcome = run_with(sudoku(board_only), {in, output_file()}, dir.path());

    EXPECT_EQ(outcome.ending, exited(0));
    EXPECT_PRED_FORMAT2(same_bytes, read_to_end(in), rest);
}

// A session ended by a signal cannot set the offset of a file on standard
// input back to its last line: the next reader starts where the last block
// read ended. Killed by SIGPIPE at its first write, which a block of
// output makes, the program has read one block of input.
TEST_F(InputOffset, IsAtTheBlockReadWhenASignalEndsTheSession)
{
    ASSERT_TRUE(first_write_within_first_block());
    const int in = input_file(four_blocks_of_unknown_commands);

    const Outcome outcome =
        run_with(sudoku(board_only), {in, open_output(Output::pipe_without_reader)}, dir.path());

    EXPECT_EQ(outcome.ending, killed_by(SIGPIPE));
    EXPECT_PRED_FORMAT2(
        same_bytes, read_to_end(in), four_blocks_of_unknown_commands.substr(buffer_size));
}

} // namespace
} // namespace sudoku_test
