#ifndef SUDOKU_TESTS_TEXTS_HPP
#define SUDOKU_TESTS_TEXTS_HPP

// The texts that the tests give the program and expect from it, and the
// names of the kinds of standard input, in one place.
#include <ostream>
#include <string>
#include <vector>

#include "process.hpp"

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

inline std::string name(Input how)
{
    switch (how) {
    case Input::file:
        return "file";
    case Input::pipe:
        return "pipe";
    case Input::terminal:
        return "terminal";
    }
    return "unknown";
}

inline void PrintTo(Input how, std::ostream *os)
{
    *os << name(how);
}

} // namespace sudoku_test

#endif
