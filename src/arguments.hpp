#ifndef SUDOKU_ARGUMENTS_HPP
#define SUDOKU_ARGUMENTS_HPP

#include <cstdio>

// Returns only when the command line is valid and the board file is open;
// otherwise it writes a message and ends the process with status 1.
void parse_args(int argc, char *argv[]);

std::FILE *puzzle_file();
bool echo_input();

#endif
