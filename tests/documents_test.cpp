// The README's and CONTRIBUTING.md's facts, against the program and the
// project: every example session the README and the manual show is what
// the program writes, by the program it names; the README's usage line is
// the manual's synopsis, its fields' positions the command loop's, its
// packages those that CI installs for the program and the tests, and its
// test command CI's; CONTRIBUTING.md's lists of packages and of CI's
// checks are those that CI installs and runs, and the seconds it gives the
// fuzzer CI's. And the sample board has the form the documents give a
// board file.
//
// What only reading can check, and so a maintainer must when changing it:
// the manual's accounts of terminals, rlwrap and stdbuf, and of why each
// edge is as it is (CAVEATS, BUGS); CONTRIBUTING.md's descriptions of the
// checks, of what the tests need of a machine, of the hardening's cost, of
// the presets and of the layout;
// bench/README.md's reading of its figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "documents.hpp"
#include "fixtures.hpp"

namespace sudoku_test {
namespace {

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

// The indented lines of the document at path (by default the README) that
// begin with start, without their indent.
std::vector<std::string> indented_lines(
    const std::string &start, const std::string &path = README_FILE)
{
    std::vector<std::string> found;
    for (const std::string &line : lines_of(path)) {
        if (line.rfind("    " + start, 0) == 0)
            found.push_back(line.substr(4));
    }
    return found;
}

// The first of them, or "".
std::string indented_line(const std::string &start, const std::string &path = README_FILE)
{
    const std::vector<std::string> found = indented_lines(start, path);
    return found.empty() ? "" : found.front();
}

// The program that the README's run command starts: the first word of its
// last part, build/program/sudoku.
std::string run_command_program()
{
    const std::string command = indented_line("cmake --preset ");
    const std::size_t last = command.rfind("&& ");
    return last == std::string::npos ? "" : words(command.substr(last + 3)).front();
}

struct Example {
    std::string input;
    std::string program;
    std::vector<std::string> args; // after the program
    std::string output;
};

// The sessions in a document: a line "$ printf '...' | PROGRAM ARGS" after
// indent, then the lines it writes, each after indent, up to a line that
// is end or not indented. In roff a backslash is written \e.
struct Document : Case {
    std::string path;
    std::string indent;
    std::string end;
    bool roff;
    std::string (*program)(); // the program its examples name
};

std::vector<Example> examples_in(const Document &document)
{
    const std::regex command(R"(\$ printf '([^']*)' \| (\S+)((?: \S+)*))");
    std::vector<Example> examples;
    bool in_session = false;
    for (std::string line : lines_of(document.path)) {
        if (document.roff)
            line = roff_text(line);
        const bool indented = line.rfind(document.indent, 0) == 0;
        const std::string rest = indented ? line.substr(document.indent.size()) : line;
        std::smatch found;
        if (!in_session && indented && std::regex_match(rest, found, command)) {
            examples.push_back({printed(found[1]), found[2], words(found[3]), ""});
            in_session = true;
        } else if (in_session && (!indented || line == document.end)) {
            in_session = false;
        } else if (in_session) {
            examples.back().output += rest + "\n";
        }
    }
    return examples;
}

// The README's examples run the program that its run command builds; the
// manual's, the program as installed.
const Document documents[] = {
    {{"readme"}, README_FILE, "    ", "", false, run_command_program},
    {{"manual"}, MANUAL_FILE, "", ".Ed", true, [] { return installed_name; }},
};

class ExampleSessions : public BoardFolder, public ::testing::WithParamInterface<Document> {};

TEST_P(ExampleSessions, AreWhatTheProgramWrites)
{
    const std::vector<Example> examples = examples_in(GetParam());
    const std::string program = GetParam().program();
    ASSERT_FALSE(examples.empty()) << "no example session found in " << GetParam().path;
    ASSERT_NE(program, "") << "no program for the examples of " << GetParam().path;
    for (Example example : examples) {
        EXPECT_EQ(example.program, program);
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
}

INSTANTIATE_TEST_SUITE_P(Documents, ExampleSessions, ::testing::ValuesIn(documents), CaseName());

// The README's usage line is the usage text's, for the program as
// installed.
TEST(Readme, UsageIsTheProgramsOwn)
{
    const ScratchDir dir;
    const std::string usage_line = run(sudoku({}, installed_name), "", Input::file, dir.path()).out;
    const std::string shown = indented_line("sudoku ");
    ASSERT_NE(shown, "") << "no usage line in the README";
    EXPECT_EQ("Usage: " + shown + "\n", usage_line.substr(0, usage_line.find('\n') + 1));
}

// The run command starts the program the program preset builds, on the
// sample board, which is in the tree; the test command is a step of CI, or
// what a step runs in a folder of its own.
TEST(Readme, CommandsAreTheProjects)
{
    const std::string run_command = indented_line("cmake --preset ");
    EXPECT_EQ(run_command,
        "cmake --preset program && cmake --build --preset program && " + run_command_program() +
            " samples/board.txt");
    EXPECT_EQ(run_command_program(), "build/program/sudoku");
    EXPECT_NO_THROW(read_file(std::string(SOURCE_DIR) + "/samples/board.txt"));
    const std::vector<std::string> steps = ci_steps();
    const std::string test_command = indented_line("cmake --workflow ");
    ASSERT_NE(test_command, "") << "no test command in the README";
    const auto runs_it = [&](const std::string &step) {
        return step == test_command || step == ".ci/in-any-folder " + test_command;
    };
    EXPECT_NE(std::find_if(steps.begin(), steps.end(), runs_it), steps.end())
        << "the test command, " << test_command << ", is not a step of " << CI_RUN;
}

// The positions of the fields in the README's table of commands are the
// manual's, which Manual.FieldPositionsAreTheCommandLoops holds to the
// command loop.
TEST(Readme, FieldPositionsAreTheManuals)
{
    const std::string readme = read_file(README_FILE);
    const std::string page = read_file(MANUAL_FILE);
    const std::regex placement_in_readme(
        R"(\| `a r c d` \| r, c and d at positions (\d), (\d) and (\d) \|)");
    const std::regex erasure_in_readme(R"(\| `e r c` \| r and c at positions (\d) and (\d) \|)");
    const std::regex placement_in_page(R"(taken from positions (\d), (\d) and (\d)\.)");
    const std::regex erasure_in_page(R"(taken from positions (\d) and (\d)\.)");
    for (const auto &[in_readme, in_page] :
        {std::pair{placement_in_readme, placement_in_page}, {erasure_in_readme, erasure_in_page}}) {
        std::smatch readme_positions;
        std::smatch page_positions;
        ASSERT_TRUE(std::regex_search(readme, readme_positions, in_readme));
        ASSERT_TRUE(std::regex_search(page, page_positions, in_page));
        EXPECT_EQ(std::vector<std::string>(readme_positions.begin() + 1, readme_positions.end()),
            std::vector<std::string>(page_positions.begin() + 1, page_positions.end()));
    }
}

// The README's account of an unknown command: the count of bytes kept is
// the manual's, a NUL byte among them ends the text, and its example is
// what the program writes.
TEST(Readme, UnknownCommandIsWhatTheProgramWrites)
{
    std::smatch found;
    const std::string readme = joined(lines_of(README_FILE));
    ASSERT_TRUE(std::regex_search(readme, found,
        std::regex(
            R"(first (\d+) bytes, up to a NUL byte among them: `([^`]+)` writes `([^`]+)`)")))
        << "the README gives no example of an unknown command";
    EXPECT_EQ(kept(found[2].str()).size(), std::stoul(found[1].str()));
    const ScratchDir dir;
    dir.write("board.txt", board);
    const std::string cut_at_a_nul("he\0lp", 5);
    const Outcome outcome = run(
        sudoku(board_only), found[2].str() + "\n" + cut_at_a_nul + "\n", Input::file, dir.path());
    EXPECT_EQ(outcome.out, prompt() + found[3].str() + "\n" + prompt() + unknown("he") + prompt());
}

// The seconds that CONTRIBUTING.md says CI gives each fuzzing campaign are
// those of CI's step.
TEST(Contributing, FuzzSecondsAreCis)
{
    const std::regex stated(R"(CI gives each (\d+) seconds)");
    std::smatch found;
    const std::string page = read_file(CONTRIBUTING_FILE);
    ASSERT_TRUE(std::regex_search(page, found, stated)) << "CONTRIBUTING.md gives no seconds";
    const std::vector<std::string> steps = ci_steps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), "fuzz/run " + found[1].str()), steps.end())
        << "CI runs no fuzz/run " << found[1];
}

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

// The text between the first pair of quote characters in text, by default
// backquotes, or "".
std::string first_quoted(const std::string &text, char quote = '`')
{
    const std::size_t start = text.find(quote);
    const std::size_t end = start == std::string::npos ? start : text.find(quote, start + 1);
    return end == std::string::npos ? "" : text.substr(start + 1, end - start - 1);
}

// The rows of the table whose header is header in the document at path,
// each its line.
std::vector<std::string> table_rows(const std::string &header, const std::string &path)
{
    std::vector<std::string> rows;
    bool in_table = false;
    for (const std::string &line : lines_of(path)) {
        if (line == header) {
            in_table = true;
        } else if (in_table && line.rfind('|', 0) != 0) {
            break;
        } else if (in_table && line.rfind("|---", 0) != 0) {
            rows.push_back(line);
        }
    }
    return rows;
}

// The last cell of each row of CONTRIBUTING.md's table whose header is
// header.
std::vector<std::string> last_cells_of_table(const std::string &header)
{
    std::vector<std::string> cells;
    for (const std::string &row : table_rows(header, CONTRIBUTING_FILE))
        cells.push_back(row.substr(row.rfind('|', row.size() - 2) + 1));
    return cells;
}

// The README's table of commands names the manual's, by their letters,
// in its order: a command the program gains is not the README's until it
// says so.
TEST(Readme, CommandsAreTheManuals)
{
    std::string letters;
    for (const std::string &row : table_rows("| Command | Fields | What it does |", README_FILE))
        letters += first_quoted(row).substr(0, 1);
    EXPECT_EQ(letters, command_letters());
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

// A user's two lines of packages, the program's and the tests', before
// the run and the test command.
TEST(Readme, InstallsThePackagesThatCiInstallsForTheProgramAndTheTests)
{
    const std::vector<std::string> lists = package_lists();
    ASSERT_GE(lists.size(), 2U) << "no packages found in " << CI_PACKAGES;
    std::vector<std::string> installed;
    const std::string install = "sudo apt-get install ";
    for (const std::string &line : indented_lines(install))
        installed.push_back(line.substr(install.size()));
    EXPECT_EQ(installed, std::vector<std::string>(lists.begin(), lists.begin() + 2))
        << "the README's lines of packages against the first two of " << CI_PACKAGES;
}

TEST(Contributing, ListsThePackagesThatCiInstalls)
{
    const std::vector<std::string> lists = package_lists();
    ASSERT_GE(lists.size(), 3U) << "no packages found in " << CI_PACKAGES;
    std::vector<std::string> tabled;
    for (const std::string &cell : last_cells_of_table("| For | Needs | `apt-get install` |"))
        tabled.push_back(first_quoted(cell));
    EXPECT_EQ(tabled, lists) << "CONTRIBUTING.md's table of packages against " << CI_PACKAGES;

    // The line of all of them: each once, in the order of the table.
    std::vector<std::string> install_all{"apt-get", "install"};
    for (const std::string &list : lists) {
        for (const std::string &package : words(list)) {
            if (std::find(install_all.begin(), install_all.end(), package) == install_all.end())
                install_all.push_back(package);
        }
    }
    EXPECT_EQ(words(indented_line("apt-get install ", CONTRIBUTING_FILE)), install_all);
}

// CONTRIBUTING.md's table of where a test goes names every suite of the
// tree, each once.
TEST(Contributing, WhereATestGoesNamesEverySuite)
{
    std::vector<std::string> named;
    for (const std::string &cell : last_cells_of_table("| Behaviour | Suite |")) {
        for (const std::string &suite : captures_in(cell, R"(`(tests/[\w/]+_test\.cpp)`)"))
            named.push_back(suite);
    }
    std::vector<std::string> suites;
    for (const auto &file :
        std::filesystem::recursive_directory_iterator(std::string(SOURCE_DIR) + "/tests")) {
        const std::string path = file.path().string();
        if (path.size() > 9 && path.compare(path.size() - 9, 9, "_test.cpp") == 0)
            suites.push_back(path.substr(std::string(SOURCE_DIR).size() + 1));
    }
    ASSERT_FALSE(suites.empty()) << "no suite found under " << SOURCE_DIR << "/tests";
    std::sort(named.begin(), named.end());
    std::sort(suites.begin(), suites.end());
    EXPECT_EQ(named, suites) << "CONTRIBUTING.md's suites against the tree's";
}

// A step of CI as CONTRIBUTING.md's table and .ci/run name it: a preset's
// workflow by its whole command, a script by its path, without the
// arguments that the table shows in brackets or CI gives.
std::string check_named_by(const std::string &command)
{
    const std::vector<std::string> parts = words(command);
    if (parts.empty() || parts.front() == "cmake")
        return command;
    return parts.front();
}

TEST(Contributing, ListsTheChecksThatCiRunsInItsOrder)
{
    std::vector<std::string> run;
    for (const std::string &step : ci_steps())
        run.push_back(check_named_by(step));
    ASSERT_GE(run.size(), 3U) << "no steps found in " << CI_RUN;
    std::vector<std::string> tabled;
    for (const std::string &cell : last_cells_of_table("| Check | Command |"))
        tabled.push_back(check_named_by(first_quoted(cell)));
    EXPECT_EQ(tabled, run) << "CONTRIBUTING.md's table of checks against " << CI_RUN;
}

const std::string this_test_binary = "/proc/self/exe";

// The full names of the tests that a test binary lists, this one by
// default, with GoogleTest's filter if one is given.
std::vector<std::string> tests_listed(
    const std::string &filter, const std::string &binary = this_test_binary)
{
    const ScratchDir dir;
    Command listing{binary, {"sudoku_tests", "--gtest_list_tests"}};
    if (!filter.empty())
        listing.argv.push_back("--gtest_filter=" + filter);
    std::istringstream listed(run(listing, "", Input::file, dir.path()).out);
    std::vector<std::string> names;
    std::string suite;
    for (std::string line; std::getline(listed, line);) {
        if (line.rfind("  ", 0) == 0) {
            names.push_back(suite + words(line).front());
        } else if (!line.empty()) {
            suite = words(line).front();
        }
    }
    return names;
}

// CONTRIBUTING.md's two ways to run a few tests, CTest's regular
// expression (searched for in a test's name, which is GoogleTest's) and
// GoogleTest's filter, select the same tests.
TEST(Contributing, OneTestCommandsSelectTheSameTests)
{
    const std::string pattern =
        first_quoted(indented_line("ctest --preset default -R ", CONTRIBUTING_FILE), '\'');
    const std::string filter =
        first_quoted(indented_line("build/default/tests/sudoku_tests ", CONTRIBUTING_FILE), '\'');
    ASSERT_NE(pattern, "") << "no ctest -R command in CONTRIBUTING.md";
    ASSERT_NE(filter, "") << "no --gtest_filter command in CONTRIBUTING.md";
    std::vector<std::string> matched;
    for (const std::string &name : tests_listed("")) {
        if (std::regex_search(name, std::regex(pattern)))
            matched.push_back(name);
    }
    ASSERT_FALSE(matched.empty()) << pattern << " selects no test";
    EXPECT_EQ(matched, tests_listed(filter));
}

// The names of the tests of both test binaries.
std::vector<std::string> every_test()
{
    std::vector<std::string> names = tests_listed("");
    const std::vector<std::string> harness = tests_listed("", HARNESS_TESTS);
    names.insert(names.end(), harness.begin(), harness.end());
    return names;
}

// What CONTRIBUTING.md says of CTest's -R: a suite's name alone may select
// a test of another suite, as its example shows, and anchored, as in
// -R '^Suite\.', it selects every test of its suite and no other, for each
// suite of both test binaries, a table's with its instantiation's name.
TEST(Contributing, AnchoredSuiteNameSelectsThatSuiteAlone)
{
    const std::string page = joined(lines_of(CONTRIBUTING_FILE));
    std::smatch unanchored;
    ASSERT_TRUE(std::regex_search(
        page, unanchored, std::regex(R"(\(`-R (\w+)` selects `([\w./]+)` too\))")))
        << "CONTRIBUTING.md gives no example of -R selecting another suite's test";
    const std::vector<std::string> anchored = captures_in(page, R"(`-R '\^([\w/]+)\\\.'`)");
    ASSERT_GE(anchored.size(), 2U) << "CONTRIBUTING.md shows no anchored -R";
    const std::vector<std::string> names = every_test();
    EXPECT_NE(std::find(names.begin(), names.end(), unanchored[2].str()), names.end());
    EXPECT_NE(unanchored[2].str().find(unanchored[1].str()), std::string::npos);
    EXPECT_NE(unanchored[2].str().rfind(unanchored[1].str() + ".", 0), 0U);

    std::set<std::string> suites(anchored.begin(), anchored.end());
    for (const std::string &name : names)
        suites.insert(name.substr(0, name.find('.')));
    for (const std::string &suite : suites) {
        const std::regex pattern("^" + suite + "\\.");
        std::vector<std::string> selected;
        std::vector<std::string> of_the_suite;
        for (const std::string &name : names) {
            if (std::regex_search(name, pattern))
                selected.push_back(name);
            if (name.substr(0, name.find('.')) == suite)
                of_the_suite.push_back(name);
        }
        EXPECT_FALSE(of_the_suite.empty()) << "no suite " << suite;
        EXPECT_EQ(selected, of_the_suite) << "-R '^" << suite << "\\.'";
    }
}

// No suite's name, past the name of its instantiation, is part of
// another's, so that a suite's name never selects another suite.
TEST(Contributing, NoSuiteNameIsPartOfAnother)
{
    std::set<std::string> suites;
    for (const std::string &name : every_test()) {
        const std::string suite = name.substr(0, name.find('.'));
        suites.insert(suite.substr(suite.find('/') + 1));
    }
    ASSERT_GT(suites.size(), 2U);
    for (const std::string &suite : suites) {
        for (const std::string &other : suites) {
            EXPECT_TRUE(suite == other || other.find(suite) == std::string::npos)
                << suite << " is part of " << other;
        }
    }
}

} // namespace
} // namespace sudoku_test
