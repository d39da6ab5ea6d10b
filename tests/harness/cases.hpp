#ifndef SUDOKU_HARNESS_CASES_HPP
#define SUDOKU_HARNESS_CASES_HPP

// The cases of parameterised tests. A table's row type derives from Case,
// so that each row carries its own name: GoogleTest names the test after
// it (CaseName) and prints the row as it, where a test fails.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

namespace sudoku_test {

struct Case {
    const char *name; // letters, digits and underscores, as a test's name may hold
};

// Found for every row type, through its base.
inline std::ostream &operator<<(std::ostream &os, const Case &test)
{
    return os << test.name;
}

// A value of another type as a case, such as a kind of standard input.
template <class Value> struct Named : Case {
    Value value;
};

// For INSTANTIATE_TEST_SUITE_P: a case's name, or for a pair of cases
// (::testing::Combine) their names joined, so that (echoed_line, file)
// names echoed_line_file.
struct CaseName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param> &info) const
    {
        return name_of(info.param);
    }

private:
    static std::string name_of(const Case &test) { return test.name; }

    template <class First, class Second>
    static std::string name_of(const std::tuple<First, Second> &pair)
    {
        return name_of(std::get<0>(pair)) + "_" + name_of(std::get<1>(pair));
    }
};

} // namespace sudoku_test

#endif
