#ifndef SUDOKU_TESTS_PROGRAM_HPP
#define SUDOKU_TESTS_PROGRAM_HPP

// The program as the tests know it: how they start it, and the texts it
// writes.
#include <cstddef>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cases.hpp"
#include "documents.hpp"
#include "process.hpp"

namespace sudoku_test {

// The name the tests start the program by, argv[0], as every expected
// message that names the program has it unless it says otherwise.
inline const std::string program_name = "./sudoku";

// The name the program is built and installed by, as its manual and a user
// call it.
inline const std::string installed_name = "sudoku";

// The program with the arguments after argv[0].
inline Command sudoku(const std::vector<std::string> &args, const std::string &argv0 = program_name)
{
    Command command{SUDOKU_BINARY, {argv0}};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    return command;
}

// The size of the program's stdio buffers, 128 KiB, as its manual says: it
// reads its input and writes its output in blocks of that size, unless a
// user sets standard output's buffering. The tests state the size
// themselves: were it taken from the program's own constant, a change to
// that would move the tests along with it.
constexpr std::size_t buffer_size = 131072;

// The texts the program writes, as its manual gives them. The manual is
// the contract, written apart from the program, and users read it: a text
// changed in the program and in the manual needs no change here, and a
// text changed in one of them alone fails the tests.
inline const std::string prompt = quoted_after("then writes the prompt").at(0);

// The board file the tests give: only the probe reads it.
inline const std::string board = "123456789\n";

// The number of bytes the program keeps of a line, as the manual gives it.
inline std::size_t kept_bytes()
{
    static const std::regex count(R"(Only the first (\d+) bytes of a line are kept)");
    static const std::vector<std::string> given = captures_in(read_file(MANUAL_FILE), count);
    if (given.empty())
        throw std::runtime_error("the manual gives no count of the bytes kept of a line");
    return std::stoul(given.front());
}

// What the program keeps of a line: its first kept_bytes().
inline std::string kept(const std::string &line)
{
    return line.substr(0, kept_bytes());
}

// The message for an unknown command: the manual's text, a blank, the kept
// bytes of the line and a newline.
inline std::string unknown(const std::string &line)
{
    static const std::string text =
        quoted_after("Any other line, an empty one included, writes").at(0);
    return text + " " + kept(line) + "\n";
}

// The messages for a failed placement or erasure, in the order of their
// codes, from 1.
inline const std::vector<std::string> status_messages =
    quoted_after("When a placement or erasure fails");

// The letters that name a command; a line that starts with any other byte
// is an unknown command.
inline const std::string command_letters = "paeq";

// The line that stands for an unknown command wherever a test needs many
// of them. A test of its own runs it, so that a new command that would
// take it over fails there, and says so.
inline const std::string unknown_command = "help";

inline std::string usage(const std::string &prog)
{
    return diagnostic_written("When the command line is refused", {{"prog", prog}});
}

inline std::string cannot_read(const std::string &path, const std::string &prog = program_name)
{
    return diagnostic_written(
        "When the board file cannot be opened", {{"prog", prog}, {"file", path}});
}

inline const std::string cannot_read_input =
    diagnostic_written("When reading standard input fails", {{"prog", program_name}});
inline const std::string cannot_write_output =
    diagnostic_written("When writing standard output fails", {{"prog", program_name}});

enum class Echo { off, on };

inline const Named<Echo> echo_off_and_on[] = {{{"echo_off"}, Echo::off}, {{"echo_on"}, Echo::on}};

// The arguments after argv[0] that run a session on board.txt.
inline const std::vector<std::string> board_only = {"board.txt"};

// The same, with echo on or off.
inline std::vector<std::string> args_with(Echo echo)
{
    if (echo == Echo::on)
        return {"-e", "board.txt"};
    return board_only;
}

} // namespace sudoku_test

#endif
