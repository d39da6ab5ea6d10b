#ifndef SUDOKU_PUZZLE_HPP
#define SUDOKU_PUZZLE_HPP

#include <cstdio>

void init_puzzle();

// Takes the open board file; the caller keeps it and closes it.
void configure(std::FILE *file);

void print_puzzle();

// Both return a puzzle status code: 0 on success, 1 to 5 for a failure.
int add_digit(int row, int col, int digit);
int erase_digit(int row, int col);

#endif
