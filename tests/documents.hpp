#ifndef SUDOKU_TESTS_DOCUMENTS_HPP
#define SUDOKU_TESTS_DOCUMENTS_HPP

// Reading the project's documents for the facts they state: the README,
// the manual page, and the CI files they describe.
#include <cstddef>
#include <regex>
#include <sstream>
#include <string>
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

} // namespace sudoku_test

#endif
