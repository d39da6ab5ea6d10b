#ifndef SUDOKU_TESTS_DOCUMENTS_HPP
#define SUDOKU_TESTS_DOCUMENTS_HPP

// Reading the project's documents for the facts they state: the README,
// the manual page, and the CI files they describe; and the texts that the
// manual says the program writes, which the tests expect.
#include <cstddef>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scratch.hpp"

namespace sudoku_test {

// The lines of the file at path.
inline std::vector<std::string> lines_of(const std::string &path)
{
    std::istringstream text(read_file(path));
    std::vector<std::string> found;
    for (std::string line; std::getline(text, line);)
        found.push_back(line);
    return found;
}

inline std::vector<std::string> words(const std::string &text)
{
    std::istringstream stream(text);
    std::vector<std::string> found;
    for (std::string word; stream >> word;)
        found.push_back(word);
    return found;
}

// The first group that pattern captures in each of its matches in text, in
// order.
inline std::vector<std::string> captures_in(const std::string &text, const std::regex &pattern)
{
    std::vector<std::string> captured;
    for (auto found = std::sregex_iterator(text.begin(), text.end(), pattern);
        found != std::sregex_iterator(); ++found)
        captured.push_back((*found)[1].str());
    return captured;
}

// The steps that .ci/run runs, each its command line.
inline std::vector<std::string> ci_steps()
{
    std::vector<std::string> steps;
    for (const std::string &line : lines_of(CI_RUN)) {
        if (line.rfind("step ", 0) == 0)
            steps.push_back(line.substr(5));
    }
    return steps;
}

// The lines of the manual's section named name, its .Sh line left out.
inline std::vector<std::string> manual_section(const std::string &name)
{
    std::vector<std::string> section;
    bool in_section = false;
    for (const std::string &line : lines_of(MANUAL_FILE)) {
        if (line.rfind(".Sh ", 0) == 0) {
            in_section = line == ".Sh " + name;
        } else if (in_section) {
            section.push_back(line);
        }
    }
    return section;
}

// Lines of roff joined with blanks, as a paragraph is read: enough to find
// a phrase of its text in.
inline std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

// The words of an mdoc line after its macro, a quoted one as one word.
inline std::vector<std::string> arguments_of(const std::string &line)
{
    std::vector<std::string> found;
    const std::regex word(R"re("([^"]*)"|(\S+))re");
    const std::string rest = line.substr(line.find(' ') + 1);
    for (auto at = std::sregex_iterator(rest.begin(), rest.end(), word);
        at != std::sregex_iterator(); ++at)
        found.push_back((*at)[1].matched ? (*at)[1].str() : (*at)[2].str());
    return found;
}

// Roff as mandoc shows it, for the escapes the page's quoted texts use:
// \& is nothing, \e a backslash and \- a hyphen. Any other escape is
// refused, so that a text is never read wrongly.
inline std::string roff_text(const std::string &roff)
{
    std::string text;
    for (std::size_t at = 0; at < roff.size(); ++at) {
        if (roff[at] != '\\') {
            text += roff[at];
            continue;
        }
        const char escape = at + 1 < roff.size() ? roff[++at] : '\0';
        if (escape == 'e') {
            text += '\\';
        } else if (escape == '-') {
            text += '-';
        } else if (escape != '&') {
            throw std::invalid_argument("a roff escape this test cannot read: " + roff);
        }
    }
    return text;
}

// The texts of the first .Dq Li line, or list of them, after the line of
// the manual that holds sentence.
inline std::vector<std::string> quoted_after(const std::string &sentence)
{
    std::vector<std::string> quoted;
    bool after = false;
    for (const std::string &line : lines_of(MANUAL_FILE)) {
        if (!after) {
            after = line.find(sentence) != std::string::npos;
        } else if (line.rfind(".Dq Li ", 0) == 0) {
            quoted.push_back(roff_text(arguments_of(line).at(1)));
        } else if (!quoted.empty() && line != ".It") {
            break;
        }
    }
    if (quoted.empty())
        throw std::runtime_error("the manual quotes no text after \"" + sentence + "\"");
    return quoted;
}

// An entry of the manual's DIAGNOSTICS: its .It line, the lines of the
// literal block it shows, if any, and the rest of its text.
struct ManualEntry {
    std::string heading;
    std::vector<std::string> literal;
    std::string body;
};

inline std::vector<ManualEntry> diagnostics_entries()
{
    std::vector<ManualEntry> entries;
    std::vector<std::string> body;
    bool literal = false;
    for (const std::string &line : manual_section("DIAGNOSTICS")) {
        if (line.rfind(".It ", 0) == 0) {
            if (!entries.empty())
                entries.back().body = joined(body);
            entries.push_back({line, {}, ""});
            body.clear();
        } else if (line.rfind(".Bd -literal", 0) == 0) {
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

// The message that an entry shows, with each word the page marks as an
// argument (.Ar prog, .Ar file) given its value. In a literal block, the
// page names the program prog.
using Arguments = std::vector<std::pair<std::string, std::string>>;

inline std::string written(const ManualEntry &entry, const Arguments &values)
{
    const auto value_of = [&](const std::string &name) {
        for (const auto &[argument, value] : values) {
            if (argument == name)
                return value;
        }
        throw std::invalid_argument("no value given for the manual's " + name);
    };
    std::string text;
    if (!entry.literal.empty()) {
        const std::regex prog(R"(\bprog\b)");
        for (const std::string &line : entry.literal)
            text += std::regex_replace(line, prog, value_of("prog")) + "\n";
        return text;
    }
    const std::vector<std::string> parts = arguments_of(entry.heading);
    bool blank = false;
    for (std::size_t at = 0; at < parts.size(); ++at) {
        if (parts[at] == "Ns") {
            blank = false;
            continue;
        }
        std::string word = parts[at];
        if (word == "Ar" && at + 1 < parts.size()) {
            word = value_of(parts[++at]);
        } else if (word == "Li" && at + 1 < parts.size()) {
            word = roff_text(parts[++at]);
        }
        text += (blank ? " " : "") + word;
        blank = true;
    }
    return text + "\n";
}

// The message of the DIAGNOSTICS entry whose text tells when it is
// written, in a sentence that begins with when.
inline std::string diagnostic_written(const std::string &when, const Arguments &values)
{
    static const std::vector<ManualEntry> entries = diagnostics_entries();
    for (const ManualEntry &entry : entries) {
        if (entry.body.find(when) != std::string::npos)
            return written(entry, values);
    }
    throw std::runtime_error("the manual's DIAGNOSTICS has no entry for \"" + when + "\"");
}

} // namespace sudoku_test

#endif
