/* The work of sudoku in plain C, in one file, with no module boundary for
 * a compiler to stop at: bench/run times it, and counts its calls and
 * instructions, against the program's.
 *
 * It makes the program's stdio calls and decisions but for two things.
 * Its buffers are stdio's own, on purpose: allocated by stdio in the size
 * the file system suggests (4 KiB on most), where the program gives
 * standard input, and standard output unless stdbuf set its buffering,
 * static buffers of 128 KiB before any use (line buffered for a terminal).
 * Standard input is made fully buffered all the same, as the program's
 * is. And it does not count the characters it reads of a line, nor hand a
 * line whose echo was lost back to a seekable standard input, as the
 * program does; bench/README.md counts what that costs the program. The
 * tests check that it writes what the program writes. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The bytes kept of a line. */
#define KEPT_BYTES 8

static int echoing;

static const char *const messages[] = {
    NULL,
    "Bad row index, column index, or digit.",
    "Selected board space is already occupied.",
    "Digit placement violates Sudoku rules.",
    "Selected board space is already empty.",
    "Cannot erase an initialization square.",
};

static int add_digit(int row, int col, int digit)
{
    (void)row, (void)col, (void)digit;
    return 0;
}

static int erase_digit(int row, int col)
{
    (void)row, (void)col;
    return 0;
}

static void print_puzzle(void)
{
}

/* As in the program, the retry after an interrupted read is kept out of
 * the path that every character takes. */
__attribute__((cold)) static int read_interrupted(void)
{
    if (!ferror(stdin) || errno != EINTR)
        return 0;
    clearerr(stdin);
    return 1;
}

static int read_character(void)
{
    int c = getchar();
    while (c == EOF && read_interrupted())
        c = getchar();
    return c;
}

static int readline(char *buffer, size_t max)
{
    const int first = read_character();
    size_t count = 0;
    int c = first;
    while (c != EOF && c != '\n') {
        if (echoing && putchar(c) == EOF)
            return EOF;
        if (count < max)
            buffer[count++] = (char)c;
        c = read_character();
    }
    if (c == '\n' && echoing && putchar('\n') == EOF)
        return EOF;
    buffer[count] = '\0';
    return first == EOF || (c == EOF && ferror(stdin)) ? EOF : '\n';
}

static int field(const char *command, size_t position)
{
    return (signed char)command[position] - '0';
}

static void run_command(const char *command)
{
    int status = 0;
    switch (command[0]) {
    case 'p':
        print_puzzle();
        break;
    case 'a':
        status = add_digit(field(command, 2), field(command, 4), field(command, 6));
        break;
    case 'e':
        status = erase_digit(field(command, 2), field(command, 4));
        break;
    default:
        printf("Unknown command %s\n", command);
        break;
    }
    if (status > 0 && status < 6)
        puts(messages[status]);
}

static int prompt(int flush)
{
    if (ferror(stdout) || printf("command: ") < 0)
        return 0;
    return !flush || fflush(stdout) == 0;
}

static int write_failure(const char *prog)
{
    fprintf(stderr, "%s: Cannot write standard output\n", prog);
    return EXIT_FAILURE;
}

int main(int argc, char **argv)
{
    const char *prog = argc > 0 ? argv[0] : "sudoku";
    echoing = argc == 3 && strcmp(argv[1], "-e") == 0;
    if (argc != 2 && !echoing) {
        /* Each line can be a write of its own: once one is lost, the rest
         * is not written. */
        if (printf("Usage: %s [-e] file\n", prog) >= 0 &&
            puts("\t[-e] Echo input if specified") != EOF)
            puts("\tfile The file with the initial board");
        return EXIT_FAILURE;
    }
    FILE *board = fopen(argv[argc - 1], "r");
    if (board == NULL) {
        printf("%s: Cannot read file %s\n", prog, argv[argc - 1]);
        return EXIT_FAILURE;
    }
    fclose(board);
    print_puzzle();

    setvbuf(stdin, NULL, _IOFBF, BUFSIZ);
    const int flush_prompts = ftell(stdin) == -1;
    char command[KEPT_BYTES + 1] = {0};
    while (prompt(flush_prompts) && readline(command, KEPT_BYTES) != EOF && command[0] != 'q')
        run_command(command);

    if (ferror(stdout))
        return write_failure(prog);
    int status = EXIT_SUCCESS;
    if (ferror(stdin)) {
        printf("%s: Cannot read standard input\n", prog);
        status = EXIT_FAILURE;
    }
    if (fflush(stdout) != 0 || ferror(stdout))
        return write_failure(prog);
    return status;
}
