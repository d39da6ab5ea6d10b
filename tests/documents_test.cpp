// The example sessions that the README and the manual show are what the
// program writes: each is read from its document, its input made from its
// printf command, and the program run on it. The sample board has the form
// the documents give a board file. And the README's lists of packages and
// of CI's checks are those that CI installs and runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures.hpp"

namespace sudoku_test {
namespace {

struct Example {
    std::string input;
    std::vector<std::string> args; // after the program
    std::string output;
};

// What printf makes of a format with no conversion and no escape but \n
// and \\. Any other escape, or a %, is refused: an example that uses one
// fails here rather than being read wrongly.
std::string printed(const std::string &format)
{
    std::string text;
    for (std::size_t at = 0; at < format.size(); ++at) {
        const char c = format[at];
        if (c == '%')
            throw std::invalid_argument("a printf conversion in an example: " + format);
        if (c != '\\') {
            text += c;
            continue;
        }
        ++at;
        if (at < format.size() && format[at] == 'n') {
            text += '\n';
        } else if (at < format.size() && format[at] == '\\') {
            text += '\\';
        } else {
            throw std::invalid_argument(
                "a printf escape other than \\n or \\\\ in an example: " + format);
        }
    }
    return text;
}

std::vector<std::string> words(const std::string &text)
{
    std::istringstream stream(text);
    std::vector<std::string> found;
    for (std::string word; stream >> word;)
        found.push_back(word);
    return found;
}

// The first session in document: a line "$ printf '...' | PROGRAM ARGS"
// after indent, then the lines it writes, each after indent, up to a line
// that is end or not indented. In roff a backslash is written \e.
struct Document : Case {
    std::string path;
    std::string indent;
    std::string end;
    bool roff;
};

Example example_in(const Document &document)
{
    std::istringstream text(read_file(document.path));
    const std::regex command(R"(\$ printf '([^']*)' \| \S+((?: \S+)*))");
    Example example;
    bool in_session = false;
    for (std::string line; std::getline(text, line);) {
        if (document.roff)
            line = std::regex_replace(line, std::regex(R"(\\e)"), "\\");
        const bool indented = line.rfind(document.indent, 0) == 0;
        const std::string rest = indented ? line.substr(document.indent.size()) : line;
        std::smatch found;
        if (!in_session) {
            if (indented && std::regex_match(rest, found, command)) {
                example.input = printed(found[1]);
                example.args = words(found[2]);
                in_session = true;
            }
        } else if (!indented || line == document.end) {
            break;
        } else {
            example.output += rest + "\n";
        }
    }
    return example;
}

const Document documents[] = {
    {{"readme"}, README_FILE, "    ", "", false},
    {{"manual"}, MANUAL_FILE, "", ".Ed", true},
};

class ExampleSession : public BoardFolder, public ::testing::WithParamInterface<Document> {};

TEST_P(ExampleSession, IsWhatTheProgramWrites)
{
    Example example = example_in(GetParam());
    ASSERT_FALSE(example.output.empty()) << "no example session found in " << GetParam().path;
    ASSERT_FALSE(example.args.empty());
    // The board file the example names, by its last path component, in
    // the test's folder.
    std::string &board_file = example.args.back();
    board_file = board_file.substr(board_file.rfind('/') + 1);
    dir.write(board_file, board);

    const Outcome outcome = run(sudoku(example.args), example.input, Input::pipe, dir.path());

    EXPECT_PRED_FORMAT2(same_bytes, outcome.out, example.output);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.ending, exited(0));
}

INSTANTIATE_TEST_SUITE_P(Documents, ExampleSession, ::testing::ValuesIn(documents), CaseName());

// The bundled sample has the form of a board file: 9 lines of 9 digits, 0
// for an empty square.
TEST(SampleBoard, HasTheFormOfABoard)
{
    const std::string content = read_file(SAMPLE_BOARD);
    ASSERT_EQ(content.size(), 90U) << content;
    for (std::size_t row = 0; row < 9; ++row) {
        const std::string line = content.substr(10 * row, 10);
        EXPECT_EQ(line.find_first_not_of("0123456789"), 9U) << line;
        EXPECT_EQ(line.back(), '\n') << line;
    }
}

// The lines of the file at path.
std::vector<std::string> lines_of(const std::string &path)
{
    std::istringstream text(read_file(path));
    std::vector<std::string> found;
    for (std::string line; std::getline(text, line);)
        found.push_back(line);
    return found;
}

// The text between the first pair of backquotes in text, or "".
std::string first_quoted(const std::string &text)
{
    const std::size_t start = text.find('`');
    const std::size_t end = start == std::string::npos ? start : text.find('`', start + 1);
    return end == std::string::npos ? "" : text.substr(start + 1, end - start - 1);
}

// The last cell of each row of the README's table whose header is header.
std::vector<std::string> last_cells_of_table(const std::string &header)
{
    std::vector<std::string> cells;
    bool in_table = false;
    for (const std::string &line : lines_of(README_FILE)) {
        if (line == header) {
            in_table = true;
        } else if (in_table && line.rfind("|", 0) != 0) {
            break;
        } else if (in_table && line.rfind("|---", 0) != 0) {
            const std::size_t last = line.rfind('|', line.size() - 2);
            cells.push_back(line.substr(last + 1));
        }
    }
    return cells;
}

// The lists of packages in .ci/packages, a part's to a line.
std::vector<std::string> package_lists()
{
    std::vector<std::string> lists;
    for (const std::string &line : lines_of(CI_PACKAGES)) {
        const std::size_t colon = line.find(": ");
        if (!line.empty() && line[0] != '#' && colon != std::string::npos)
            lists.push_back(line.substr(colon + 2));
    }
    return lists;
}

TEST(Readme, ListsThePackagesThatCiInstalls)
{
    const std::vector<std::string> lists = package_lists();
    ASSERT_GE(lists.size(), 3U) << "no packages found in " << CI_PACKAGES;
    std::vector<std::string> tabled;
    for (const std::string &cell : last_cells_of_table("| For | Needs | `apt-get install` |"))
        tabled.push_back(first_quoted(cell));
    EXPECT_EQ(tabled, lists) << "the README's table of packages against " << CI_PACKAGES;

    // The line of all of them: each once, in the order of the table.
    std::vector<std::string> install_all{"apt-get", "install"};
    for (const std::string &list : lists) {
        for (const std::string &package : words(list)) {
            if (std::find(install_all.begin(), install_all.end(), package) == install_all.end())
                install_all.push_back(package);
        }
    }
    const std::vector<std::string> readme = lines_of(README_FILE);
    const auto all = std::find_if(readme.begin(), readme.end(),
        [](const std::string &line) { return line.rfind("    apt-get install ", 0) == 0; });
    ASSERT_NE(all, readme.end()) << "no line of all the packages in the README";
    EXPECT_EQ(words(*all), install_all);
}

// A step of CI as the README's table and .ci/run name it: a preset's
// workflow by its whole command, a script by its path, without the
// arguments that the table shows in brackets or CI gives.
std::string check_named_by(const std::string &command)
{
    const std::vector<std::string> parts = words(command);
    if (parts.empty() || parts.front() == "cmake")
        return command;
    return parts.front();
}

TEST(Readme, ListsTheChecksThatCiRunsInItsOrder)
{
    std::vector<std::string> run;
    for (const std::string &line : lines_of(CI_RUN)) {
        if (line.rfind("step ", 0) == 0)
            run.push_back(check_named_by(line.substr(5)));
    }
    ASSERT_GE(run.size(), 3U) << "no steps found in " << CI_RUN;
    std::vector<std::string> tabled;
    for (const std::string &cell : last_cells_of_table("| Check | Command |"))
        tabled.push_back(check_named_by(first_quoted(cell)));
    EXPECT_EQ(tabled, run) << "the README's table of checks against " << CI_RUN;
}

} // namespace
} // namespace sudoku_test
