// The example sessions that the README and the manual show are what the
// program writes: each is read from its document, its input made from its
// printf command, and the program run on it.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "program.hpp"

namespace sudoku_test {
namespace {

struct Example {
    std::string input;
    std::vector<std::string> args; // after the program
    std::string output;
};

// What printf makes of a format with no conversion: its escapes \n and \\.
std::string printed(const std::string &format)
{
    std::string text;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] == '\\' && at + 1 < format.size()) {
            ++at;
            text += format[at] == 'n' ? '\n' : format[at];
        } else {
            text += format[at];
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
struct Document {
    const char *name;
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
    {"readme", README_FILE, "    ", "", false},
    {"manual", MANUAL_FILE, "", ".Ed", true},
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

INSTANTIATE_TEST_SUITE_P(Documents, ExampleSession, ::testing::ValuesIn(documents), ParamName());

} // namespace
} // namespace sudoku_test
