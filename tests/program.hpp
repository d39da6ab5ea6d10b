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

// The build of the program that the tests run: the one built beside them,
// or where the environment's SUDOKU_TESTS_PROGRAM is "sanitized", as the
// memory test preset has it, the second build of it, under a sanitizer.
const std::string &program_path();

// Whether that build is under a sanitizer, whose allocator replaces glibc's
// and whose runtime catches the signals of a crash.
bool program_sanitized();

// The program with the arguments after argv[0].
Command sudoku(const std::vector<std::string> &args, const std::string &argv0 = program_name);

// The size of the program's stdio buffers, 128 KiB, as its manual says: it
// reads its input and writes its output in blocks of that size, unless a
// user sets standard output's buffering. The tests state the size
// themselves: were it taken from the program's own constant, a change to
// that would move the tests along with it.
constexpr std::size_t buffer_size = 131072;

// The board file the tests give: only the probe reads it.
inline const std::string board = "123456789\n";

// The texts the program writes, as its manual gives them. The manual is
// the contract, written apart from the program, and users read it: a text
// changed in the program and in the manual needs no change here, and a
// text changed in one of them alone fails the tests. Each is read from the
// manual when a test first asks for it, so that a sentence of the manual
// that is missing or reworded fails the tests that need it, saying which,
// and no other.
const std::string &prompt();

// The number of bytes the program keeps of a line, and what it keeps of
// line: its first kept_bytes().
std::size_t kept_bytes();
std::string kept(const std::string &line);

// The message for an unknown command: the manual's text, a blank, the kept
// bytes of the line and a newline.
std::string unknown(const std::string &line);

// The messages for a failed placement or erasure, in the order of their
// codes, from 1.
const std::vector<std::string> &status_messages();

// The letters that name a command; a line that starts with any other byte
// is an unknown command.
const std::string &command_letters();

std::string usage(const std::string &prog);
std::string cannot_read(const std::string &path, const std::string &prog = program_name);
std::string cannot_read_input();
std::string cannot_write_output();

// The line that stands for an unknown command wherever a test needs many
// of them. A test of its own runs it, so that a new command that would
// take it over fails there, and says so.
inline const std::string unknown_command = "help";

enum class Echo { off, on };

inline const Named<Echo> echo_off_and_on[] = {{{"echo_off"}, Echo::off}, {{"echo_on"}, Echo::on}};

// The arguments after argv[0] that run a session on board.txt.
inline const std::vector<std::string> board_only = {"board.txt"};

// The same, with echo on or off.
std::vector<std::string> args_with(Echo echo);

} // namespace sudoku_test

#endif
