#ifndef SUDOKU_TESTS_PROGRAM_HPP
#define SUDOKU_TESTS_PROGRAM_HPP

// The program as the tests know it: how they start it, and the texts it
// writes.
#include <cstddef>
#include <string>
#include <vector>

#include "cases.hpp"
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

inline const std::string prompt = "command: ";

// The board file the tests give: only the probe reads it.
inline const std::string board = "123456789\n";

inline std::string unknown(const std::string &line)
{
    return "Unknown command " + line + "\n";
}

// The letters that name a command; a line that starts with any other byte
// is an unknown command.
inline const std::string command_letters = "paeq";

// The line that stands for an unknown command wherever a test needs many
// of them. A test of its own runs it, so that a new command that would
// take it over fails there, and says so.
inline const std::string unknown_command = "help";

inline std::string usage(const std::string &prog)
{
    return "Usage: " + prog +
        " [-e] file\n"
        "\t[-e] Echo input if specified\n"
        "\tfile The file with the initial board\n";
}

inline std::string cannot_read(const std::string &path, const std::string &prog = program_name)
{
    return prog + ": Cannot read file " + path + "\n";
}

inline const std::string cannot_read_input = "./sudoku: Cannot read standard input\n";
inline const std::string cannot_write_output = "./sudoku: Cannot write standard output\n";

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
