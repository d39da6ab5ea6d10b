#include "puzzle.hpp"

#include <cstdint>
#include <cstdio>

// This version of the board has fixed answers: nothing is loaded, printed or
// changed, and every placement and erasure succeeds. The tables are in
// place, unused, and so are the checks and printing steps, each with a
// fixed result and called by nothing.
namespace {

[[maybe_unused]] std::int16_t puzzle[10][10];
[[maybe_unused]] bool fixed[10][10];

[[maybe_unused]] int row_contains(int /*row*/, int /*digit*/)
{
    return 0;
}

[[maybe_unused]] int col_contains(int /*col*/, int /*digit*/)
{
    return 0;
}

[[maybe_unused]] int region_contains(int /*row*/, int /*col*/, int /*digit*/)
{
    return 0;
}

[[maybe_unused]] int in_range(int /*value*/)
{
    return 1;
}

[[maybe_unused]] void print_dashes()
{
}

[[maybe_unused]] void print_row(int /*row*/)
{
}

} // namespace

void init_puzzle()
{
}

void configure(std::FILE * /*file*/)
{
}

void print_puzzle()
{
}

int add_digit(int /*row*/, int /*col*/, int /*digit*/)
{
    return 0;
}

int erase_digit(int /*row*/, int /*col*/)
{
    return 0;
}
