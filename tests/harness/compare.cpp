/*
 * Turns a mismatch between two byte strings into a short report. same_bytes() finds the first
 * differing offset, then cuts a window around it from each side and passes the pieces through
 * escaped(), so that control characters show. excerpt() is separate and shortens a single text by
 * lines and by bytes.
 */
#include "compare.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace sudoku_test {
namespace {

// How much of each side a difference is shown with.
constexpr std::size_t context_before = 40;
constexpr std::size_t context_after = 60;

// How much of a text excerpt() keeps.
constexpr std::size_t excerpt_lines = 20;
constexpr std::size_t excerpt_bytes = 2000;

// Where one string is the start of the other, the result is the shorter length: "abc" and "abcd"
// give 3. after() relies on this, as the offset is at most the size of either side.
std::size_t first_difference(const std::string &a, const std::string &b)
{
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t at = 0;
    while (at < shorter && a[at] == b[at])
        ++at;
    return at;
}

// What follows offset at on one side, or a note that the side ends there.
std::string after(const std::string &side, std::size_t at)
{
    if (at == side.size())
        return "(its end)";
    std::string shown = escaped(side.substr(at, context_after));
    if (at + context_after < side.size())
        shown += "...";
    return shown;
}

} // namespace

::testing::AssertionResult same_bytes(const char *actual_expression,
    const char *expected_expression, const std::string &actual, const std::string &expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const std::size_t at = first_difference(actual, expected);
    // Tested before subtracting, because the sizes are unsigned: a difference at 100 starts the
    // window at 60, one at 10 starts it at 0.
    const std::size_t start = at > context_before ? at - context_before : 0;
    const std::size_t width =
        std::max(std::string(actual_expression).size(), std::string(expected_expression).size());
    // Pads both labels to width + 2, so that the two sides line up: beside "actual", "want:" gets
    // three spaces and "actual:" gets one.
    const auto label = [width](const char *expression) {
        const std::string text = std::string(expression) + ":";
        return text + std::string(width + 2 - text.size(), ' ');
    };
    return ::testing::AssertionFailure()
        << actual_expression << " is " << actual.size() << " bytes, " << expected_expression << " "
        << expected.size() << " bytes; they differ first at byte " << at << ".\n"
        << "  Before it, both: " << (start > 0 ? "..." : "")
        << escaped(actual.substr(start, at - start)) << "\n"
        << "  From it, " << label(actual_expression) << after(actual, at) << "\n"
        << "  From it, " << label(expected_expression) << after(expected, at);
}

std::string excerpt(const std::string &text)
{
    std::size_t end = 0;
    for (std::size_t line = 0; line < excerpt_lines && end < text.size(); ++line) {
        const std::size_t newline = text.find('\n', end);
        end = newline == std::string::npos ? text.size() : newline + 1;
    }
    // The byte limit comes last and may cut within a line: one line of 5000 bytes keeps 2000 and
    // reports 3000 left out.
    end = std::min(end, excerpt_bytes);
    if (end >= text.size())
        return text;
    return text.substr(0, end) + "... (" + std::to_string(text.size() - end) +
        " more bytes left out)\n";
}

std::string escaped(const std::string &bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        // A plain char may be signed, which would make 0xff negative; as unsigned it is 255 and is
        // written as \377.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\%03o", static_cast<unsigned int>(byte));
            text += code;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

} // namespace sudoku_test
