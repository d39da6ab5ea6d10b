// The probe: a puzzle module of the tests' own, linked with the real command
// loop, so that the loop's side of every call shows in its output: each call is reported with its
// arguments, and placements and erasures answer with a status the command chose (the digit for a
// placement, the column for an erasure). Whether the board file is open is told at configure, where
// it must be, and at each print, where it must not, by the one descriptor configure was handed.
#include "puzzle.hpp"

#include <cstdio>
#include <fcntl.h>

namespace {

int board_fd = -1;

const char *board_file_state()
{
    return fcntl(board_fd, F_GETFD) == -1 ? "closed" : "open";
}

} // namespace

void init_puzzle()
{
    std::puts("[init_puzzle]");
}

void configure(std::FILE *file)
{
    char first_line[64] = {};
    if (std::fgets(first_line, sizeof first_line, file) == nullptr)
        first_line[0] = '\0';
    board_fd = fileno(file);
    std::printf("[configure: board file %s: %s]\n", board_file_state(), first_line);
}

void print_puzzle()
{
    std::printf("[print_puzzle: board file %s]\n", board_file_state());
}

int add_digit(int row, int col, int digit)
{
    std::printf("[add_digit %d %d %d]\n", row, col, digit);
    return digit;
}

int erase_digit(int row, int col)
{
    std::printf("[erase_digit %d %d]\n", row, col);
    return col;
}
