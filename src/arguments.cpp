#include "arguments.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int echoing = 0;
std::FILE *sudoku_file = nullptr;

// An empty argument vector leaves no name as invoked to show.
constexpr const char *default_program_name = "sudoku";

// Each line can be a write of its own (to a terminal, or under stdbuf):
// once one is lost, the rest is not written.
void usage(const char *prog)
{
    if (std::printf("Usage: %s [-e] file\n", prog) < 0 ||
        std::puts("\t[-e] Echo input if specified") == EOF)
        return;
    std::puts("\tfile The file with the initial board");
}

void file_error(const char *prog, const char *path)
{
    std::printf("%s: Cannot read file %s\n", prog, path);
}

} // namespace

void parse_args(int argc, char *argv[])
{
    const char *prog = argc > 0 ? argv[0] : default_program_name;

    echoing = argc == 3 && std::strcmp(argv[1], "-e") == 0 ? 1 : 0;
    if (argc != 2 && echoing == 0) {
        usage(prog);
        std::exit(EXIT_FAILURE);
    }

    const char *path = argv[argc - 1];
    sudoku_file = std::fopen(path, "r");
    if (sudoku_file == nullptr) {
        file_error(prog, path);
        std::exit(EXIT_FAILURE);
    }
}

std::FILE *puzzle_file()
{
    return sudoku_file;
}

bool echo_input()
{
    return echoing == 1;
}
