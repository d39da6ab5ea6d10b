// The manual page's facts, against what the program does: its synopsis
// and usage text, each diagnostic's text, stream and status, the status
// messages, the exit statuses, the block size, the kept bytes, the
// fields' positions and the signals that end it. Each is read from the
// page's source and the program run for it; where the page and the
// program part, the test says which fact.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "documents.hpp"
#include "fixtures.hpp"

namespace sudoku_test {
namespace {

// The name the page gives the program, for .Nm.
std::string manual_name()
{
    for (const std::string &line : manual_section("NAME")) {
        if (line.rfind(".Nm ", 0) == 0)
            return line.substr(4);
    }
    return "";
}

// The synopsis as mandoc shows it, for the macros it is written in.
std::string synopsis()
{
    std::vector<std::string> parts;
    for (const std::string &line : manual_section("SYNOPSIS")) {
        const std::vector<std::string> words_of_line = arguments_of(line);
        if (line == ".Nm") {
            parts.push_back(manual_name());
        } else if (line.rfind(".Op Fl ", 0) == 0) {
            parts.push_back("[-" + words_of_line.at(1) + "]");
        } else if (line.rfind(".Ar ", 0) == 0) {
            parts.push_back(words_of_line.at(0));
        } else {
            throw std::invalid_argument("a line of the SYNOPSIS this test cannot read: " + line);
        }
    }
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : " ") + part;
    return text;
}

using Manual = OpenStreams;

// The synopsis names the program as it is installed, and is its usage line.
TEST_F(Manual, SynopsisIsTheUsageLine)
{
    ASSERT_EQ(program_path().substr(program_path().rfind('/') + 1), installed_name);
    EXPECT_EQ(manual_name(), installed_name);
    const Outcome outcome = run(sudoku({}, installed_name), "", Input::file, dir.path());
    const std::string usage_line = outcome.out.substr(0, outcome.out.find('\n') + 1);
    EXPECT_EQ(usage_line, usage(installed_name).substr(0, usage_line.size()));
    // Past the usage text's first word.
    EXPECT_EQ(usage_line.substr(usage_line.find(' ') + 1), synopsis() + "\n");
}

// A diagnostic as the page gives it: its text, the stream it goes to, and
// the status it ends with.
struct Diagnostic {
    std::string text;
    std::string stream;
    int status;
};

bool operator==(const Diagnostic &a, const Diagnostic &b)
{
    return a.text == b.text && a.stream == b.stream && a.status == b.status;
}

std::ostream &operator<<(std::ostream &os, const Diagnostic &diagnostic)
{
    return os << escaped(diagnostic.text) << " to standard " << diagnostic.stream << ", status "
              << diagnostic.status;
}

// The entries of DIAGNOSTICS, in order, each with the page's own names for
// the program and the file: a message's text, the stream it goes to, and
// the status it ends with.
std::vector<Diagnostic> diagnostics_in_the_manual()
{
    const std::regex stream(R"(goes to (?:\S+ )?standard (output|error))");
    const std::regex status(R"((?:exits|status) (\d+))");
    std::vector<Diagnostic> found;
    for (const ManualEntry &entry : diagnostics_entries()) {
        std::smatch match;
        Diagnostic diagnostic{written(entry, {{"prog", "prog"}, {"file", "file"}}), "", -1};
        if (std::regex_search(entry.body, match, stream))
            diagnostic.stream = match[1].str();
        if (std::regex_search(entry.body, match, status))
            diagnostic.status = std::stoi(match[1].str());
        found.push_back(diagnostic);
    }
    return found;
}

// Each diagnostic as the program gives it, named prog as the page names
// it: the usage text, the cannot-read message, and the messages for a
// failed read and a failed write.
TEST_F(Manual, DiagnosticsAreTheProgramsOwn)
{
    const std::string prog = "prog";
    const Outcome usage_text = run(sudoku({}, prog), "", Input::file, dir.path());
    const Outcome cannot_read_file = run(sudoku({"file"}, prog), "", Input::file, dir.path());
    const Outcome failed_read = run_with(
        sudoku(board_only, prog), {open_input(Input::directory, ""), output_file()}, dir.path());
    const std::string read_message = dir.read("output");
    const Outcome failed_write = run_with(sudoku(board_only, prog),
        {input_file("q\n"), open_output(Output::full_device)}, dir.path());
    ASSERT_EQ(read_message.rfind(prompt(), 0), 0U) << "no prompt before the read message";
    const std::vector<Diagnostic> program = {
        {usage_text.out, "output", usage_text.ending.status},
        {cannot_read_file.out, "output", cannot_read_file.ending.status},
        {read_message.substr(prompt().size()), "output", failed_read.ending.status},
        {failed_write.err, "error", failed_write.ending.status},
    };

    EXPECT_EQ(diagnostics_in_the_manual(), program);
}

// The messages for a failed placement or erasure, in the order of their
// codes, as the command loop writes them, which only the probe can make it
// do.
TEST_F(Manual, StatusMessagesAreTheCommandLoopsOwn)
{
    const Command probe{SUDOKU_PROBE, {program_name, "board.txt"}};
    const Outcome outcome =
        run(probe, "a 0 0 1\na 0 0 2\na 0 0 3\ne 0 4\ne 0 5\n", Input::file, dir.path());
    // The line after each call the probe reports is the message for it.
    const std::vector<std::string> written =
        captures_in(outcome.out, R"(\[(?:add|erase)_digit[^\]]*\]\n([^\n]*)\n)");
    ASSERT_EQ(written.size(), 5U) << outcome.out;
    EXPECT_EQ(status_messages(), written);
}

// The manual's message for an unknown command, as the tests read it: its
// text, a blank, the kept bytes of the line and a newline.
TEST_F(Manual, UnknownCommandMessageIsTheProgramsOwn)
{
    const Outcome outcome = run(sudoku(board_only), "x\n", Input::file, dir.path());
    EXPECT_EQ(outcome.out, prompt() + unknown("x") + prompt());
}

// Each situation that EXIT STATUS names, and the status it says: the one
// in the sentence "exits N ..." that names it.
struct Situation {
    const char *named;
    Outcome outcome;
};

TEST_F(Manual, ExitStatusesAreTheProgramsOwn)
{
    const std::string section = joined(manual_section("EXIT STATUS"));
    const Situation situations[] = {
        {"after a quit command", run(sudoku(board_only), "q\n", Input::file, dir.path())},
        {"at the end of input", run(sudoku(board_only), "", Input::file, dir.path())},
        {"the command line is bad", run(sudoku({}), "", Input::file, dir.path())},
        {"the board file cannot be opened", run(sudoku({"missing"}), "", Input::file, dir.path())},
        {"reading standard input",
            run_with(
                sudoku(board_only), {open_input(Input::directory, ""), output_file()}, dir.path())},
        {"writing standard output",
            run_with(sudoku(board_only), {input_file(""), open_output(Output::full_device)},
                dir.path())},
    };
    for (const Situation &situation : situations) {
        const std::size_t at = section.find(situation.named);
        ASSERT_NE(at, std::string::npos) << "EXIT STATUS does not name: " << situation.named;
        const std::vector<std::string> stated =
            captures_in(section.substr(0, at), R"(exits (\d+))");
        if (stated.empty()) {
            ADD_FAILURE() << "no \"exits N\" before: " << situation.named;
            continue;
        }
        EXPECT_EQ(exited(std::stoi(stated.back())), situation.outcome.ending) << situation.named;
    }
}

// Every size in KiB that the page gives is the block the program reads
// and writes in.
TEST(DocumentedSizes, AreTheBlock)
{
    const std::vector<std::string> sizes = captures_in(read_file(MANUAL_FILE), R"((\d+) KiB)");
    for (const std::string &given : sizes)
        EXPECT_EQ(std::stoul(given) * 1024, buffer_size) << given << " KiB";
    EXPECT_FALSE(sizes.empty()) << "the page gives no size in KiB";
}

// The number of bytes kept of a line, as the page gives it and as the
// message for a long unknown line shows it.
TEST_F(Manual, KeptBytesAreTheProgramsCount)
{
    const std::string line(20, 'z');
    const Outcome outcome = run(sudoku(board_only), line + "\n", Input::file, dir.path());
    ASSERT_LT(kept_bytes(), line.size());
    EXPECT_EQ(outcome.out, prompt() + unknown(line) + prompt());
}

// The positions of a command's fields, as the page gives them and as the
// command loop takes them: a line of a digit at each position hands the
// probe the digit of each field's position.
TEST_F(Manual, FieldPositionsAreTheCommandLoops)
{
    const std::string page = read_file(MANUAL_FILE);
    std::smatch placement;
    std::smatch erasure;
    ASSERT_TRUE(std::regex_search(page, placement,
        std::regex(
            R"(\.It Ic a Ar r c d\n(?:[^\n]*\n)*?taken from positions (\d), (\d) and (\d)\.)")));
    ASSERT_TRUE(std::regex_search(page, erasure,
        std::regex(R"(\.It Ic e Ar r c\n(?:[^\n]*\n)*?taken from positions (\d) and (\d)\.)")));
    const Command probe{SUDOKU_PROBE, {program_name, "board.txt"}};
    const Outcome outcome = run(probe, "a1234567\ne1234567\n", Input::file, dir.path());
    // Position p holds the digit p.
    EXPECT_NE(outcome.out.find("[add_digit " + placement[1].str() + " " + placement[2].str() + " " +
                  placement[3].str() + "]"),
        std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("[erase_digit " + erasure[1].str() + " " + erasure[2].str() + "]"),
        std::string::npos)
        << outcome.out;
}

// The signals the page says end the program are those that do: SIGPIPE
// for a pipe with no reader, SIGXFSZ past a file-size limit.
TEST_F(Manual, SignalsAreThoseThatEndTheProgram)
{
    const std::vector<std::string> named_in_the_page =
        captures_in(read_file(MANUAL_FILE), R"(\.Dv (SIG[A-Z]+))");
    const std::set<std::string> in_the_page(named_in_the_page.begin(), named_in_the_page.end());
    const Outcome no_reader = run_with(sudoku(board_only),
        {input_file("x\n"), open_output(Output::pipe_without_reader)}, dir.path());
    const Outcome past_the_limit =
        run_with(sudoku(args_with(Echo::on)), {open_input(Input::zero_device, ""), output_file()},
            dir.path(), {time_bound, output_bound, std::size_t{1} << 20});
    ASSERT_NE(no_reader.ending.signal, 0) << no_reader.ending;
    ASSERT_NE(past_the_limit.ending.signal, 0) << past_the_limit.ending;
    EXPECT_EQ(in_the_page,
        (std::set<std::string>{
            signal_name(no_reader.ending.signal), signal_name(past_the_limit.ending.signal)}));
}

} // namespace
} // namespace sudoku_test
