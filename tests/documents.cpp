/*
 * Looks up facts in the manual's mdoc source and in the CI run script, and returns them as plain
 * strings that tests can compare with real behaviour. The queries get their lines from lines_of
 * and pick them out by prefix or phrase, and arguments_of and roff_text then split and decode the
 * mdoc. For diagnostics, diagnostics_entries parses the section, diagnostic_written picks one
 * entry by a phrase, and written fills in its arguments. A fact that is absent or ambiguous raises
 * runtime_error, while a line that is found but cannot be decoded, or an argument without a value,
 * raises invalid_argument.
 */
#include "documents.hpp"

#include <cctype>
#include <cstddef>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "scratch.hpp"

namespace sudoku_test {
namespace {

// A fact the manual does not give as the tests read it: the failure names
// the manual and what was looked for there.
std::runtime_error not_in_manual(const std::string &what)
{
    return std::runtime_error(std::string("the manual, ") + MANUAL_FILE + ", " + what);
}

std::invalid_argument unreadable(const std::string &what, const std::string &line)
{
    return std::invalid_argument(std::string("the manual, ") + MANUAL_FILE + ", has " + what +
        " that the tests cannot read: " + line);
}

bool starts_with(const std::string &text, const std::string &start)
{
    // Searching backwards from position 0 can match only at index 0, so the rest of the text is
    // not scanned.
    return text.rfind(start, 0) == 0;
}

// The index of the one line of lines that holds sentence.
std::size_t line_holding(const std::vector<std::string> &lines, const std::string &sentence)
{
    // lines.size() stands for "not found yet", which also lets the loop notice a second match and
    // refuse it instead of taking the first.
    std::size_t found = lines.size();
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].find(sentence) == std::string::npos)
            continue;
        if (found != lines.size())
            throw not_in_manual("holds \"" + sentence + "\" more than once");
        found = at;
    }
    if (found == lines.size())
        throw not_in_manual("has no line that holds \"" + sentence + "\"");
    return found;
}

// A delimiter that mdoc sets after a quote, as in .Dq Li "text" ,
bool closing_delimiter(const std::string &word)
{
    return word == "." || word == "," || word == ":" || word == ";" || word == ")" || word == "]" ||
        word == "?" || word == "!";
}

// The text of a .Dq Li line: its one argument, nothing after it but a
// closing delimiter.
std::string quoted_text(const std::string &line)
{
    const std::vector<std::string> parts = arguments_of(line);
    // arguments_of drops the macro, so .Dq Li "a b" , splits into Li, a b and a comma: the text is
    // parts[1], and delimiters start at index 2.
    bool readable = starts_with(line, ".Dq Li ") && parts.size() >= 2;
    for (std::size_t at = 2; readable && at < parts.size(); ++at)
        readable = closing_delimiter(parts[at]);
    if (!readable)
        throw unreadable("a quote", line);
    return roff_text(parts[1]);
}

// Each whole word name in text, that is one not next to a letter, a digit
// or an underscore, replaced by value, which is taken as it is.
std::string with_word_replaced(
    const std::string &text, const std::string &name, const std::string &value)
{
    const auto word_character = [](char c) {
        // The cast matters because isalnum is undefined for a negative char, which a byte above
        // 127 can be.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    std::string replaced;
    std::size_t from = 0;
    // The search runs over the original text, so a value that itself contains name is not replaced
    // again. With name prog, "prog: x, progs" has its first match replaced, as a colon follows,
    // and its second, at 9, kept because an s follows.
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        const bool whole = (at == 0 || !word_character(text[at - 1])) &&
            (end == text.size() || !word_character(text[end]));
        if (!whole)
            continue;
        replaced += text.substr(from, at - from) + value;
        from = end;
    }
    return replaced + text.substr(from);
}

} // namespace

std::vector<std::string> lines_of(const std::string &path)
{
    std::istringstream text(read_file(path));
    std::vector<std::string> found;
    for (std::string line; std::getline(text, line);)
        found.push_back(line);
    return found;
}

std::vector<std::string> words(const std::string &text)
{
    std::istringstream stream(text);
    std::vector<std::string> found;
    for (std::string word; stream >> word;)
        found.push_back(word);
    return found;
}

std::vector<std::string> captures_in(const std::string &text, const std::string &pattern)
{
    const std::regex compiled(pattern);
    std::vector<std::string> captured;
    // The iterators refer to text and to compiled without copying them, so the pattern must be a
    // named object that outlives the loop.
    for (auto found = std::sregex_iterator(text.begin(), text.end(), compiled);
        found != std::sregex_iterator(); ++found)
        captured.push_back((*found)[1].str());
    return captured;
}

std::vector<std::string> ci_steps()
{
    std::vector<std::string> steps;
    for (const std::string &line : lines_of(CI_RUN)) {
        if (starts_with(line, "step "))
            steps.push_back(line.substr(5));
    }
    return steps;
}

std::vector<std::string> manual_section(const std::string &name)
{
    std::vector<std::string> section;
    bool in_section = false;
    for (const std::string &line : lines_of(MANUAL_FILE)) {
        // Every .Sh line opens or closes the section, so it ends at the next heading. The .Ss
        // lines inside stay in the result, which manual_command_letters relies on. A name that
        // matches no heading gives an empty result, not an exception.
        if (starts_with(line, ".Sh ")) {
            in_section = line == ".Sh " + name;
        } else if (in_section) {
            section.push_back(line);
        }
    }
    return section;
}

std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

std::vector<std::string> arguments_of(const std::string &line)
{
    static const std::regex word(R"re("([^"]*)"|(\S+))re");
    std::vector<std::string> found;
    // For a line without a blank, find gives npos, and adding 1 wraps to 0, so the whole line is
    // split.
    const std::string rest = line.substr(line.find(' ') + 1);
    for (auto at = std::sregex_iterator(rest.begin(), rest.end(), word);
        at != std::sregex_iterator(); ++at)
        found.push_back((*at)[1].matched ? (*at)[1].str() : (*at)[2].str());
    return found;
}

std::string roff_text(const std::string &roff)
{
    std::string text;
    for (std::size_t at = 0; at < roff.size(); ++at) {
        if (roff[at] != '\\') {
            text += roff[at];
            continue;
        }
        // Steps onto the escape's letter so that it is not copied as text as well. A backslash at
        // the very end becomes '\0', which is refused below like an unknown escape.
        const char escape = at + 1 < roff.size() ? roff[++at] : '\0';
        if (escape == 'e') {
            text += '\\';
        } else if (escape == '-') {
            text += '-';
        } else if (escape != '&') {
            throw unreadable("an escape", roff);
        }
    }
    return text;
}

std::string quoted_after(const std::string &sentence)
{
    const std::vector<std::string> lines = lines_of(MANUAL_FILE);
    const std::size_t at = line_holding(lines, sentence) + 1;
    // The bounds test must come first, since the sentence may be on the last line. Only .Dq is
    // checked here; quoted_text then insists on the Li.
    if (at == lines.size() || !starts_with(lines[at], ".Dq "))
        throw not_in_manual("quotes no text right after \"" + sentence + "\"");
    return quoted_text(lines[at]);
}

std::vector<std::string> quoted_list_after(const std::string &sentence)
{
    const std::vector<std::string> lines = lines_of(MANUAL_FILE);
    std::size_t at = line_holding(lines, sentence) + 1;
    // The rest of the paragraph is text, up to the list.
    while (at < lines.size() && !starts_with(lines[at], "."))
        ++at;
    if (at == lines.size() || !starts_with(lines[at], ".Bl -item"))
        throw not_in_manual("gives no list right after the paragraph of \"" + sentence + "\"");
    std::vector<std::string> quoted;
    // Each pass takes two lines, .It and its quote. If the file ends before .El, at reaches
    // lines.size() and the check after the loop refuses the list, even if some items were read.
    for (++at; at < lines.size() && lines[at] != ".El"; ++at) {
        if (lines[at] != ".It")
            throw unreadable("an item", lines[at]);
        if (++at == lines.size())
            break;
        quoted.push_back(quoted_text(lines[at]));
    }
    if (at == lines.size() || quoted.empty())
        throw not_in_manual("lists no text after \"" + sentence + "\"");
    return quoted;
}

std::string manual_command_letters()
{
    const std::vector<std::string> description = manual_section("DESCRIPTION");
    std::size_t at = 0;
    // If the subsection or its list is missing, at runs to the end, the loops below do nothing,
    // and the empty result is refused.
    while (at < description.size() && description[at] != ".Ss Commands")
        ++at;
    while (at < description.size() && !starts_with(description[at], ".Bl "))
        ++at;
    std::string letters;
    for (++at; at < description.size() && description[at] != ".El"; ++at) {
        if (!starts_with(description[at], ".It "))
            continue;
        const std::vector<std::string> parts = arguments_of(description[at]);
        // Further arguments are allowed: .It Ic a Ar r splits into Ic, a, Ar and r, and adds the
        // letter a.
        if (parts.size() < 2 || parts[0] != "Ic" || parts[1].size() != 1)
            throw unreadable("a command", description[at]);
        letters += parts[1];
    }
    if (letters.empty())
        throw not_in_manual("lists no command under .Ss Commands");
    return letters;
}

std::vector<ManualEntry> diagnostics_entries()
{
    std::vector<ManualEntry> entries;
    std::vector<std::string> body;
    bool literal = false;
    for (const std::string &line : manual_section("DIAGNOSTICS")) {
        if (starts_with(line, ".It ")) {
            // An entry's body is complete only when the next .It or the end of the section is
            // reached, so it is stored then. Text before the first .It is dropped by the clear.
            if (!entries.empty())
                entries.back().body = joined(body);
            entries.push_back({line, {}, ""});
            body.clear();
        } else if (starts_with(line, ".Bd -literal")) {
            literal = true;
        } else if (line == ".Ed") {
            literal = false;
        } else if (literal && !entries.empty()) {
            entries.back().literal.push_back(line);
        } else if (line != ".El") {
            body.push_back(line);
        }
    }
    if (!entries.empty())
        entries.back().body = joined(body);
    return entries;
}

std::string written(const ManualEntry &entry, const Arguments &values)
{
    const auto value_of = [&](const std::string &name) {
        for (const auto &[argument, value] : values) {
            if (argument == name)
                return value;
        }
        throw std::invalid_argument("no value given for the manual's " + name);
    };
    std::string text;
    // A literal block takes precedence over the heading. It needs a value for prog even if no line
    // mentions it, because value_of is called for each line.
    if (!entry.literal.empty()) {
        for (const std::string &line : entry.literal)
            text += with_word_replaced(roff_text(line), "prog", value_of("prog")) + "\n";
        return text;
    }
    // A heading of Ar, Li and Ns alone: an argument, a literal, and no
    // blank between the two around an Ns.
    const std::vector<std::string> parts = arguments_of(entry.heading);
    // Says whether a blank goes before the next word. With prog as sudoku and file as x, .It Ar
    // prog Ns Li ": cannot open" Ar file gives "sudoku: cannot open x": Ns clears the flag before
    // the colon, and the literal sets it again before x.
    bool blank = false;
    for (std::size_t at = 0; at < parts.size(); ++at) {
        if (parts[at] == "Ns") {
            blank = false;
            continue;
        }
        if ((parts[at] != "Ar" && parts[at] != "Li") || at + 1 == parts.size())
            throw unreadable("a heading", entry.heading);
        const std::string word =
            parts[at] == "Ar" ? value_of(parts[at + 1]) : roff_text(parts[at + 1]);
        // Skips the operand, so that one spelled Ns, Ar or Li is not taken for a macro.
        ++at;
        text += (blank ? " " : "") + word;
        blank = true;
    }
    return text + "\n";
}

std::string diagnostic_written(const std::string &when, const Arguments &values)
{
    const ManualEntry *found = nullptr;
    // Parsed once, on the first call, and never changed, so found can point into it.
    static const std::vector<ManualEntry> entries = diagnostics_entries();
    for (const ManualEntry &entry : entries) {
        if (entry.body.find(when) == std::string::npos)
            continue;
        if (found != nullptr)
            throw not_in_manual("has more than one DIAGNOSTICS entry for \"" + when + "\"");
        found = &entry;
    }
    if (found == nullptr)
        throw not_in_manual("has no DIAGNOSTICS entry for \"" + when + "\"");
    return written(*found, values);
}

} // namespace sudoku_test
