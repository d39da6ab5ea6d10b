// Standard streams that are broken from the start: input that cannot be
// read, output that cannot be written. A failure must be reported where it
// can be seen, with status 1, after what came before it, and once output
// is lost the program must not read on.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "streams.hpp"

namespace sudoku_test {
namespace {

// The standard stream that a case is about.
enum class Stream { output, error };

constexpr std::array<const char *, 2> names_of(Stream /*stream*/)
{
    return {"output", "error"};
}

// Standard input that fails, with standard output a file that shows what
// came before the failure.
struct InputCase {
    const char *name;
    Source source;
    std::string input;
    std::string out;
    int status;
};

const InputCase input_cases[] = {
    {"healthy_streams", Source::file, "x\nq\n", prompt + unknown("x") + prompt, 0},
    {"input_closed", Source::closed, "", prompt + cannot_read_input, 1},
    {"input_a_directory", Source::directory, "", prompt + cannot_read_input, 1},
    {"input_would_block", Source::drained_nonblocking_pipe, "x\n",
        prompt + unknown("x") + prompt + cannot_read_input, 1},
};

class BrokenInput : public StreamTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(BrokenInput, IsReportedAfterWhatCameBefore)
{
    const InputCase &test = GetParam();
    const Streams streams{open_source(test.source, test.input), output_file(), false};

    const Outcome outcome = run_with(sudoku(board_only), streams, dir.path());

    EXPECT_EQ(dir.read("output"), test.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(test.status));
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenInput, ::testing::ValuesIn(input_cases), ParamName());

// Standard output that cannot be written: whatever the program wrote is
// lost, and only standard error and the status can tell.
struct OutputCase {
    const char *name;
    std::vector<std::string> args; // after argv[0], which is "./sudoku"
    Source source;
    Sink sink;
    bool sigpipe_ignored;
    std::string input;
    std::string err;
    Ending ending;
    bool error_to_pipe_without_reader = false; // else standard error is collected
};

const OutputCase output_cases[] = {
    {"output_full_after_quit", board_only, Source::file, Sink::full_device, false, "x\nq\n",
        cannot_write_output, exited(1)},
    {"output_full_at_end_of_input", board_only, Source::file, Sink::full_device, false, "x",
        cannot_write_output, exited(1)},
    {"output_closed", board_only, Source::file, Sink::closed, false, "x\nq\n", cannot_write_output,
        exited(1)},
    {"output_pipe_without_reader_sigpipe_ignored", board_only, Source::file,
        Sink::pipe_without_reader, true, "x\nq\n", cannot_write_output, exited(1)},
    // With SIGPIPE at its default the system ends the program, on standard
    // error too.
    {"output_pipe_without_reader", board_only, Source::file, Sink::pipe_without_reader, false,
        "x\nq\n", "", killed_by(SIGPIPE)},
    {"output_full_nonblocking_pipe", board_only, Source::file, Sink::full_nonblocking_pipe, false,
        "x\nq\n", cannot_write_output, exited(1)},
    {"output_full_and_error_pipe_without_reader", board_only, Source::file, Sink::full_device,
        false, "x\nq\n", "", killed_by(SIGPIPE), true},

    // The messages of a bad start go the way of all output, lost or not.
    {"usage_to_full_output", {}, Source::file, Sink::full_device, false, "q\n", "", exited(1)},
    {"cannot_read_file_to_full_output", {"missing.txt"}, Source::file, Sink::full_device, false,
        "q\n", "", exited(1)},

    {"input_closed_and_output_full", board_only, Source::closed, Sink::full_device, false, "",
        cannot_write_output, exited(1)},

    // Endless input ends with the first lost echo.
    {"endless_line_echoed_to_full_output", {"-e", "board.txt"}, Source::zero_device,
        Sink::full_device, false, "", cannot_write_output, exited(1)},
    {"endless_line_echoed_to_pipe_without_reader", {"-e", "board.txt"}, Source::zero_device,
        Sink::pipe_without_reader, true, "", cannot_write_output, exited(1)},
};

class BrokenOutput : public StreamTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(BrokenOutput, IsReportedOnStandardErrorOrByTheStatus)
{
    const OutputCase &test = GetParam();
    const Streams streams{open_source(test.source, test.input), open_sink(test.sink),
        test.sigpipe_ignored,
        test.error_to_pipe_without_reader ? open_sink(Sink::pipe_without_reader) : collect};

    const Outcome outcome = run_with(sudoku(test.args), streams, dir.path());

    EXPECT_EQ(outcome.err, test.err);
    EXPECT_EQ(outcome.ending, test.ending);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenOutput, ::testing::ValuesIn(output_cases), ParamName());

// A file-size limit of 1 MiB, so that even on a busy machine a run that
// grows a file for ever reaches it long before the time limit.
constexpr Bounds file_size_limited{run_limit, std::size_t{1} << 20};

// Runs the program with echo on and these streams, which must grow a file
// past the file-size limit: the harness then reports the death by SIGXFSZ.
void expect_ended_at_the_file_size_limit(const Streams &streams, const std::string &dir)
{
    try {
        run_with(sudoku(args_with(Echo::on)), streams, dir, file_size_limited);
        ADD_FAILURE() << "the program ended before the limit";
    } catch (const RunFailure &failure) {
        EXPECT_STREQ(failure.what(), "the program wrote more than 1 MiB to a file, and was killed");
    }
}

// Past a file-size limit the system ends the program by SIGXFSZ, as it
// ends any program that does not catch it: standard output grows past it
// with an endless echoed line, and standard error, a file already at the
// limit, with the write message.
class PastAFileSizeLimit : public StreamTest, public ::testing::WithParamInterface<Stream> {};

TEST_P(PastAFileSizeLimit, EndsBySignal)
{
    Streams streams{open_source(Source::zero_device, ""), output_file(), false};
    if (GetParam() == Stream::error) {
        const int at_the_limit = open_in_dir("error", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
        ASSERT_EQ(ftruncate(at_the_limit, static_cast<off_t>(file_size_limited.output)), 0);
        streams = {input_file("q\n"), open_sink(Sink::full_device), false, at_the_limit};
    }
    expect_ended_at_the_file_size_limit(streams, dir.path());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, PastAFileSizeLimit, ::testing::Values(Stream::output, Stream::error), ParamName());

// Standard output appended to the file that is standard input hands the
// program its own output to read: past the first block of it, the input
// never ends, and only the file-size limit ends the run.
TEST_F(StreamTest, OutputAppendedToItsInputFileNeverEnds)
{
    const int in = input_file(lines(unknown_command, 2 * block / (unknown_command.size() + 1)));
    const int out = open_in_dir("input", O_WRONLY | O_APPEND | O_CLOEXEC);
    expect_ended_at_the_file_size_limit({in, out, false}, dir.path());
}

// A session of unknown commands four blocks long, so that reading it all
// would take more than one block, and what it writes for each line.
const std::string unknown_line = unknown_command + "\n";
const std::size_t unknown_lines_count = 4 * block / unknown_line.size();
const std::string unknown_lines = lines(unknown_command, unknown_lines_count);
const std::string written_per_line = unknown(unknown_command) + prompt;

// The lines read from a regular file when the first block of output is
// written: the one in whose message or prompt that block ends, and those
// before it. Asserted to lie inside the first block of input.
const std::size_t lines_read_at_the_first_write =
    (block - prompt.size()) / written_per_line.size() + 1;

::testing::AssertionResult first_write_within_first_block()
{
    if (lines_read_at_the_first_write * unknown_line.size() < block)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "the first block of output is written past the first block of input";
}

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
class LostOutput : public StreamTest,
                   public ::testing::WithParamInterface<std::tuple<Source, Sink>> {};

TEST_P(LostOutput, EndsTheSessionWithoutReadingOn)
{
    const auto [source, sink] = GetParam();
    std::string transcript = prompt;
    for (std::size_t made = 0; made < unknown_lines_count; ++made)
        transcript += written_per_line;
    ASSERT_PRED_FORMAT2(
        same_bytes, run(sudoku(board_only), unknown_lines, Input::file, dir.path()).out, transcript)
        << "a healthy session does not write what this test expects";
    ASSERT_TRUE(first_write_within_first_block());
    const int in = open_source(source, unknown_lines);
    const Streams streams{in, open_sink(sink), true};

    const Outcome outcome = run_with(sudoku(board_only), streams, dir.path());

    const std::size_t lines_read = source == Source::file ? lines_read_at_the_first_write : 0;
    EXPECT_PRED_FORMAT2(
        same_bytes, read_to_end(in), unknown_lines.substr(lines_read * unknown_line.size()));
    EXPECT_EQ(outcome.err, cannot_write_output);
    EXPECT_EQ(outcome.ending, exited(1));
}

INSTANTIATE_TEST_SUITE_P(Sinks, LostOutput,
    ::testing::Combine(::testing::Values(Source::file, Source::pipe),
        ::testing::Values(Sink::full_device, Sink::closed, Sink::pipe_without_reader)),
    ParamName());

// A session ended by a signal cannot set the offset of a file on standard
// input back to its last line: the next reader starts where the last block
// read ended. Killed by SIGPIPE at its first write, which a block of
// output makes, the program has read one block of input.
TEST_F(StreamTest, SessionEndedBySignalLeavesTheInputAtTheBlockRead)
{
    ASSERT_TRUE(first_write_within_first_block());
    const int in = input_file(unknown_lines);

    const Outcome outcome =
        run_with(sudoku(board_only), {in, open_sink(Sink::pipe_without_reader), false}, dir.path());

    EXPECT_EQ(outcome.ending, killed_by(SIGPIPE));
    EXPECT_PRED_FORMAT2(same_bytes, read_to_end(in), unknown_lines.substr(block));
}

} // namespace
} // namespace sudoku_test
