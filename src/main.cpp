#include <array>
#include <cerrno>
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

// A signal that interrupts a read (a stop and continue while a socket with a
// receive timeout is read, say) is no failure of the input, and stdio loses
// nothing by it. Clears the error so that the read can be tried again.
// Marked cold so that the compiler keeps it out of the per-character path.
[[gnu::cold]] bool read_interrupted()
{
    if (std::ferror(stdin) == 0 || errno != EINTR)
        return false;
    std::clearerr(stdin);
    return true;
}

// errno is looked at only when a read gives EOF, so that a character costs
// no more than its getchar.
int read_character()
{
    int c = std::getchar();
    while (c == EOF && read_interrupted())
        c = std::getchar();
    return c;
}

// Echoes the whole line while echo is on, but stores only its first max
// characters and a NUL. Returns EOF when the input ended before the line's
// first character, or when a read failed: a last line without a newline
// still runs, but a line cut short by a read error does not.
int readline(char *buffer, std::size_t max)
{
    const int first = read_character();
    std::size_t count = 0;
    int c = first;
    while (c != EOF && c != '\n') {
        if (echo_input())
            std::putchar(c);
        if (count < max)
            buffer[count++] = static_cast<char>(c);
        c = read_character();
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

// A field is unchecked: a letter gives whatever value its code makes, as on
// a signed char platform, and a position past the end of a short line gives
// what an earlier, longer line left there (a zero byte before the first).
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

// Flushes what is still buffered and tells whether all output so far was
// written. The error flag is sticky, and a failed flush sets it too, so one
// look catches a failure of any earlier call.
bool output_written()
{
    std::fflush(stdout);
    return std::ferror(stdout) == 0;
}

// Whoever feeds us through a terminal or a pipe waits for the prompt before
// sending the next line, so it must be flushed; a regular file never makes
// us wait, and batch runs from one pay no write per prompt. Returns false
// when the flushed prompt, or anything before it, could not be written:
// input that may never end (yes | sudoku board > /dev/full) is then not
// worth reading on.
bool prompt(bool flush)
{
    std::printf("command: ");
    return !flush || output_written();
}

// The read message is written before the output is checked, so that losing
// it counts as a write error too.
int exit_status(const char *prog)
{
    int status = EXIT_SUCCESS;
    if (std::ferror(stdin) != 0) {
        std::printf("%s: Cannot read standard input\n", prog);
        status = EXIT_FAILURE;
    }
    if (!output_written()) {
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
    bool output_ok = prompt(input_can_wait);

    char command[command_length + 1] = {};
    while (output_ok && readline(command, command_length) != EOF && command[0] != 'q') {
        run_command(command);
        output_ok = prompt(input_can_wait);
    }
    return exit_status(argv[0]);
}
