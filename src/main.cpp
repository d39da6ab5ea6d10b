#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#if __has_include(<stdio_ext.h>)
#include <stdio_ext.h>
#endif

#include "arguments.hpp"
#include "puzzle.hpp"

namespace {

// Standard input's buffer, and standard output's where we choose it: reads
// and writes of files go in blocks of this size, not of the file system's.
constexpr std::size_t buffer_size = SUDOKU_BUFFER_SIZE;
char input_buffer[buffer_size];
char output_buffer[buffer_size];

constexpr const char *prompt = "command: ";

// The bytes kept of a line: the rest of it is dropped without a message.
constexpr std::size_t kept_bytes = 8;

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

// A signal that interrupts a read is no failure of the input, and stdio
// loses nothing by it: the error is cleared so that the read can be tried
// again. Rare, so kept off the path that every character takes.
[[gnu::cold]] bool read_interrupted()
{
    if (std::ferror(stdin) == 0 || errno != EINTR)
        return false;
    std::clearerr(stdin);
    return true;
}

int read_character()
{
    int c = std::getchar();
    while (c == EOF && read_interrupted())
        c = std::getchar();
    return c;
}

// Writes c back while echo is on; false when that write was lost.
bool echo(int c)
{
    return !echo_input() || std::putchar(c) != EOF;
}

// A line whose echo was lost does not run, so none of it is taken: where
// standard input can seek, its offset goes back to the line's start, for
// the next reader to get the line whole. Flushing standard input, which
// POSIX defines, sets the offset to what was taken and drops what was read
// ahead; the seek then gives back the taken characters of the line,
// however many blocks ago it began. Neither reads, as fseek may. On input
// that cannot seek, both do nothing.
void hand_back(std::size_t taken)
{
    // cppcheck-suppress fflushOnInputStream
    if (std::fflush(stdin) == 0)
        lseek(STDIN_FILENO, -static_cast<off_t>(taken), SEEK_CUR);
}

// Echoes the whole line while echo is on, but stores only its first max
// characters and a NUL. Returns EOF when the input ended before the line's
// first character, when a read failed, or when the echo was lost: a last
// line without a newline still runs, but a line cut short by a failure does
// not. A lost echo ends the session at once, so not one more character is
// read, the line is handed back, and the buffer is not looked at again.
int readline(char *buffer, std::size_t max)
{
    const int first = read_character();
    std::size_t length = 0; // characters read of the line, stored or dropped
    int c = first;
    while (c != EOF && c != '\n') {
        if (!echo(c)) {
            hand_back(length + 1);
            return EOF;
        }
        if (length < max)
            buffer[length] = static_cast<char>(c);
        ++length;
        c = read_character();
    }
    if (c == '\n' && !echo('\n')) {
        hand_back(length + 1);
        return EOF;
    }
    buffer[length < max ? length : max] = '\0';
    const bool read_failed = c == EOF && std::ferror(stdin) != 0;
    return first == EOF || read_failed ? EOF : '\n';
}

void print_error(int code)
{
    if (code > 0 && static_cast<std::size_t>(code) < status_messages.size())
        std::puts(status_messages[static_cast<std::size_t>(code)]);
}

// A field is unchecked: a letter gives whatever value its code makes, as on
// a signed char platform. Just past the end of a short line lies its own
// terminating zero byte (-48); further on, what an earlier, longer line
// left there, or a zero byte before the first line.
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
    print_error(status);
}

// Returns false once output was lost, by the command before it (the error
// flag is sticky) or by the prompt itself. Nothing is written or read after
// that: what reached standard output stays a prefix of the whole, and input
// that may never end (yes | sudoku board > /dev/full) is not read on.
bool write_prompt(bool flush)
{
    if (std::ferror(stdout) != 0 || std::printf("%s", prompt) < 0)
        return false;
    return !flush || std::fflush(stdout) == 0;
}

#if __has_include(<stdio_ext.h>)
// stdbuf -oL, -o0 and -o SIZE set a buffering before main, which leaves
// the stream a buffer or the mark of line buffering.
bool output_buffering_chosen()
{
    return __fbufsize(stdout) != 0 || __flbf(stdout) != 0;
}
#else
// Without <stdio_ext.h> a choice made before main cannot be seen, so
// standard output keeps the buffer stdio gives it.
bool output_buffering_chosen()
{
    return true;
}
#endif

// Buffers of our own, so that nothing is allocated for them: a failed
// allocation would leave a terminal's standard input line buffered, and
// stdio writes out line-buffered standard output inside each read of a
// line-buffered input, in getchar, where no result can be looked at. Fully
// buffered input is read without that; a terminal still hands over a line
// per read. A terminal on standard output is line buffered, as stdio would
// have it, but in our buffer rather than one of the terminal's block size
// (1 KiB), which a long line would leave in pieces before its newline. A
// user's choice stands.
void use_own_buffers()
{
    std::setvbuf(stdin, input_buffer, _IOFBF, sizeof input_buffer);
    if (output_buffering_chosen())
        return;
    const int mode = isatty(STDOUT_FILENO) != 0 ? _IOLBF : _IOFBF;
    std::setvbuf(stdout, output_buffer, mode, sizeof output_buffer);
}

int write_failure(const char *prog)
{
    std::fprintf(stderr, "%s: Cannot write standard output\n", prog);
    return EXIT_FAILURE;
}

// Reports a failed read or a lost write, if there was one, and gives the
// exit status. After a lost write nothing more goes to standard output.
// Otherwise the read message is written before the last flush, so that
// losing it counts as a lost write too: lost by the flush, or by printf
// itself, which writes a line-buffered output at once.
int report_stream_failures(const char *prog)
{
    if (std::ferror(stdout) != 0)
        return write_failure(prog);
    int status = EXIT_SUCCESS;
    if (std::ferror(stdin) != 0) {
        std::printf("%s: Cannot read standard input\n", prog);
        status = EXIT_FAILURE;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        return write_failure(prog);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    use_own_buffers();
    parse_args(argc, argv);
    init_puzzle();
    configure(puzzle_file());
    std::fclose(puzzle_file());
    print_puzzle();

    // Whoever feeds us through a terminal or a pipe waits for each prompt
    // before sending the next line. Input that can seek (a regular file, or
    // a device such as /dev/null) has an offset and never keeps us waiting,
    // so a batch run pays no write per prompt.
    const bool flush_prompts = std::ftell(stdin) == -1;

    char command[kept_bytes + 1] = {};
    while (write_prompt(flush_prompts) && readline(command, kept_bytes) != EOF && command[0] != 'q')
        run_command(command);
    return report_stream_failures(argv[0]);
}
