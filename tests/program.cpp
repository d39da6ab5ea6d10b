/*
 * Settles which build of the program the tests start and what they expect it to write. The build
 * comes from compile-time paths and one environment variable, and the argument vectors are built
 * on it. The expected texts are looked up by phrases of the documentation, so rewording such a
 * phrase there means changing it here too. Values without parameters are kept in function-local
 * statics, worked out at the first call.
 */
#include "program.hpp"

#include <cstdlib>
#include <stdexcept>

#include "documents.hpp"
#include "scratch.hpp"

namespace sudoku_test {

namespace {

bool sanitized_build_chosen()
{
    const char *chosen = std::getenv("SUDOKU_TESTS_PROGRAM");
    if (chosen == nullptr || *chosen == '\0')
        return false;
    // A misspelt value throws, so it cannot quietly test the ordinary build.
    if (std::string(chosen) != "sanitized") {
        throw std::invalid_argument(
            "SUDOKU_TESTS_PROGRAM is neither empty nor \"sanitized\": " + std::string(chosen));
    }
    if (std::string(SUDOKU_SANITIZED_BINARY).empty()) {
        throw std::runtime_error("SUDOKU_TESTS_PROGRAM is \"sanitized\", and this build has no "
                                 "sanitized program (SUDOKU_PROGRAM_SANITIZER_FLAGS)");
    }
    return true;
}

} // namespace

const std::string &program_path()
{
    // The environment is read at the first call that succeeds; changing the variable later does
    // not switch programs. An initializer that throws leaves the static unset, so the next call
    // tries again.
    static const std::string path =
        sanitized_build_chosen() ? SUDOKU_SANITIZED_BINARY : SUDOKU_BINARY;
    return path;
}

bool program_sanitized()
{
    // True as well when the ordinary binary is itself built with sanitizers, whatever the
    // environment says.
    return SUDOKU_SANITIZED != 0 || sanitized_build_chosen();
}

Command sudoku(const std::vector<std::string> &args, const std::string &argv0)
{
    Command command{program_path(), {argv0}};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    return command;
}

const std::string &prompt()
{
    static const std::string text = quoted_after("then writes the prompt");
    return text;
}

std::size_t kept_bytes()
{
    static const std::size_t count = [] {
        const std::string sentence = "Only the first (\\d+) bytes of a line are kept";
        const std::vector<std::string> given = captures_in(read_file(MANUAL_FILE), sentence);
        // No match and several matches both throw, so the limit is never picked from conflicting
        // sentences.
        if (given.size() != 1) {
            throw std::runtime_error(std::string("the manual, ") + MANUAL_FILE +
                ", does not say \"Only the first N bytes of a line are kept\" once");
        }
        return std::stoul(given.front());
    }();
    return count;
}

std::string kept(const std::string &line)
{
    // A shorter line comes back whole: with a limit of 10, 12 bytes become 10 and 3 stay 3.
    return line.substr(0, kept_bytes());
}

std::string unknown(const std::string &line)
{
    static const std::string text = quoted_after("Any other line, an empty one included, writes");
    // For an empty line the space still stands before the newline.
    return text + " " + kept(line) + "\n";
}

const std::vector<std::string> &status_messages()
{
    static const std::vector<std::string> messages =
        quoted_list_after("When a placement or erasure fails");
    return messages;
}

const std::string &command_letters()
{
    static const std::string letters = manual_command_letters();
    return letters;
}

std::string usage(const std::string &prog)
{
    return diagnostic_written("When the command line is refused", {{"prog", prog}});
}

std::string cannot_read(const std::string &path, const std::string &prog)
{
    return diagnostic_written(
        "When the board file cannot be opened", {{"prog", prog}, {"file", path}});
}

std::string cannot_read_input()
{
    return diagnostic_written("When reading standard input fails", {{"prog", program_name}});
}

std::string cannot_write_output()
{
    return diagnostic_written("When writing standard output fails", {{"prog", program_name}});
}

std::vector<std::string> args_with(Echo echo)
{
    if (echo == Echo::on)
        return {"-e", "board.txt"};
    return board_only;
}

} // namespace sudoku_test
