#ifndef SUDOKU_TESTS_DOCUMENTS_HPP
#define SUDOKU_TESTS_DOCUMENTS_HPP

// Reading the project's documents for the facts they state: the README,
// the manual page, and the CI files they describe. What the manual quotes
// is read strictly: a line that a reader here cannot read as mandoc shows
// it is refused, with the line, rather than read wrongly.
#include <string>
#include <utility>
#include <vector>

namespace sudoku_test {

// The lines of the file at path.
std::vector<std::string> lines_of(const std::string &path);

std::vector<std::string> words(const std::string &text);

// The first group that the regular expression pattern captures in each of
// its matches in text, in order.
std::vector<std::string> captures_in(const std::string &text, const std::string &pattern);

// The steps that .ci/run runs, each its command line.
std::vector<std::string> ci_steps();

// The lines of the manual's section named name, its .Sh line left out.
std::vector<std::string> manual_section(const std::string &name);

// Lines of roff joined with blanks, as a paragraph is read: enough to find
// a phrase of its text in.
std::string joined(const std::vector<std::string> &lines);

// The words of an mdoc line after its macro, a quoted one as one word.
std::vector<std::string> arguments_of(const std::string &line);

// Roff as mandoc shows it, for the escapes the page's quoted texts use:
// \& is nothing, \e a backslash and \- a hyphen. Any other escape is
// refused.
std::string roff_text(const std::string &roff);

// The text that the .Dq Li line right after the line of the manual that
// holds sentence quotes.
std::string quoted_after(const std::string &sentence);

// The texts of the list that follows the paragraph of the manual that
// holds sentence: a .Bl -item list whose every item is a .Dq Li line.
std::vector<std::string> quoted_list_after(const std::string &sentence);

// The letters that the manual's list of commands names, .It Ic x each.
std::string manual_command_letters();

// An entry of the manual's DIAGNOSTICS: its .It line, the lines of the
// literal block it shows, if any, and the rest of its text.
struct ManualEntry {
    std::string heading;
    std::vector<std::string> literal;
    std::string body;
};

std::vector<ManualEntry> diagnostics_entries();

// The message that an entry shows, with each word the page marks as an
// argument (.Ar prog, .Ar file) given its value. In a literal block, the
// page names the program prog.
using Arguments = std::vector<std::pair<std::string, std::string>>;

std::string written(const ManualEntry &entry, const Arguments &values);

// The message of the one DIAGNOSTICS entry whose text tells when it is
// written, in a sentence that begins with when.
std::string diagnostic_written(const std::string &when, const Arguments &values);

} // namespace sudoku_test

#endif
