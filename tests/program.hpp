#ifndef SUDOKU_TESTS_PROGRAM_HPP
#define SUDOKU_TESTS_PROGRAM_HPP

// The texts that the tests give the program and expect from it, the folder
// with the board file, and the names of test parameters, in one place.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/process.hpp"

namespace sudoku_test {

// The program's argument vector: argv[0] is "./sudoku", as every expected
// message that names the program has it, then args.
inline std::vector<std::string> sudoku_argv(const std::vector<std::string> &args)
{
    std::vector<std::string> argv{"./sudoku"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

inline const std::string prompt = "command: ";

// The board file the tests give: only the stand-in puzzle module reads it.
inline const std::string board = "123456789\n";

inline std::string unknown(const std::string &line)
{
    return "Unknown command " + line + "\n";
}

inline std::string usage(const std::string &prog)
{
    return "Usage: " + prog +
        " [-e] file\n"
        "\t[-e] Echo input if specified\n"
        "\tfile The file with the initial board\n";
}

enum class Echo { off, on };

inline void PrintTo(Echo echo, std::ostream *os)
{
    *os << (echo == Echo::on ? "echo_on" : "echo_off");
}

// The arguments after argv[0] that run a session on board.txt, with echo
// on or off.
inline std::vector<std::string> args_with(Echo echo)
{
    if (echo == Echo::on)
        return {"-e", "board.txt"};
    return {"board.txt"};
}

// A fresh folder for a test's runs, holding the board file board.txt.
class BoardFolder : public ::testing::Test {
protected:
    BoardFolder() { dir.write("board.txt", board); }

    ScratchDir dir;
};

inline void PrintTo(Input how, std::ostream *os)
{
    switch (how) {
    case Input::file:
        *os << "file";
        return;
    case Input::pipe:
        *os << "pipe";
        return;
    case Input::terminal:
        *os << "terminal";
        return;
    }
}

// Prints a case of a parameterised test, any struct with a name, as its name,
// which then names its test. A test file brings it in with
// "using sudoku_test::operator<<;" in the namespace of its cases, where
// GoogleTest looks for a printer.
template <class Case, class = decltype(std::declval<const Case &>().name)>
std::ostream &operator<<(std::ostream &os, const Case &test)
{
    return os << test.name;
}

// Names each case of a parameterised test after its parameter as GoogleTest
// prints it (through the PrintTo beside the parameter's type), in the
// letters, digits and underscores that a test name may hold: the parameter
// (echoed_line, file) names the case echoed_line_file.
struct ParamName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param> &info) const
    {
        std::string name;
        for (const char c : ::testing::PrintToString(info.param)) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                name += c;
            } else if (!name.empty() && name.back() != '_') {
                name += '_';
            }
        }
        if (!name.empty() && name.back() == '_')
            name.pop_back();
        return name;
    }
};

} // namespace sudoku_test

#endif
