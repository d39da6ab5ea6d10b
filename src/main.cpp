#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "arguments.hpp"
#include "puzzle.hpp"

namespace {

// Longer lines are cut to this many characters without a message.
constexpr std::size_t command_length = 8;

// Fields are single characters at fixed places in the line, "a r c d".
constexpr std::size_t row_position = 2;
constexpr std::size_t col_position = 4;
constexpr std::size_t digit_position = 6;

constexpr std::array<const char *, 6> status_messages = {
    nullptr, // success
    "Bad row index, column index, or digit.",
    "Selected board space is already occupied.",
    "Digit placement violates Sudoku rules.",
    "Selected board space is already empty.",
    "Cannot erase an initialization square.",
};

// Echoes the whole line while echo is on, but stores only its first max
// characters and a NUL. Returns EOF when the input ended before the line's
// first character, or when a read failed: a last line without a newline
// still runs, but a line cut short by a read error does not.
int readline(char *buffer, std::size_t max)
{
    const int first = std::getchar();
    std::size_t count = 0;
    int c = first;
    while (c != EOF && c != '\n') {
        if (echo_input())
            std::putchar(c);
        if (count < max)
            buffer[count++] = static_cast<char>(c);
        c = std::getchar();
    }
    if (echo_input() && c == '\n')
        std::putchar('\n');
    buffer[count] = '\0';
    const bool read_failed = c == EOF && std::ferror(stdin) != 0;
    return first == EOF || read_failed ? EOF : '\n';
}

void print_error(int code)
{
    if (code > 0 && static_cast<std::size_t>(code) < status_messages.size())
        std::puts(status_messages[static_cast<std::size_t>(code)]);
}

// A field is unchecked: a letter or a missing character gives whatever
// value its code makes, as on a signed char platform.
int field(const char *command, std::size_t position)
{
    return static_cast<signed char>(command[position]) - '0';
}

void run_command(const char *command)
{
    int status = 0;
    switch (command[0]) {
    case 'p':
        print_puzzle();
        break;
    case 'a':
        status = add_digit(field(command, row_position), field(command, col_position),
            field(command, digit_position));
        break;
    case 'e':
        status = erase_digit(field(command, row_position), field(command, col_position));
        break;
    default:
        std::printf("Unknown command %s\n", command);
        break;
    }
    if (status != 0)
        print_error(status);
}

// Whoever feeds us through a terminal or a pipe waits for the prompt before
// sending the next line, so it must be flushed; a regular file never makes
// us wait, and batch runs from one pay no write per prompt.
void prompt(bool flush)
{
    std::printf("command: ");
    if (flush)
        std::fflush(stdout);
}

// Both error flags are sticky, so one look at the end catches a failure
// from any earlier call; the flush makes what is still buffered count too.
int exit_status(const char *prog)
{
    int status = EXIT_SUCCESS;
    if (std::ferror(stdin) != 0) {
        std::printf("%s: Cannot read standard input\n", prog);
        status = EXIT_FAILURE;
    }
    if (std::fflush(stdout) == EOF || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "%s: Cannot write standard output\n", prog);
        status = EXIT_FAILURE;
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    parse_args(argc, argv);
    init_puzzle();
    configure(puzzle_file());
    std::fclose(puzzle_file());
    print_puzzle();

    // Only a seekable input (a regular file, /dev/null) has an offset.
    const bool input_can_wait = std::ftell(stdin) == -1;
    prompt(input_can_wait);

    char command[command_length + 1] = {};
    while (readline(command, command_length) != EOF && command[0] != 'q') {
        run_command(command);
        prompt(input_can_wait);
    }
    return exit_status(argv[0]);
}
