#ifndef SUDOKU_HARNESS_NAMES_HPP
#define SUDOKU_HARNESS_NAMES_HPP

// Names for the cases of parameterised tests. GoogleTest prints a
// parameter through an operator<< that argument-dependent lookup finds in
// the parameter's own namespace: for the cases of a test file, the file's
// anonymous namespace within sudoku_test, into which this header brings
// these.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace sudoku_test {

// A case of a table, any struct with a name, prints as its name.
template <class Case, class = decltype(std::declval<const Case &>().name)>
std::ostream &operator<<(std::ostream &os, const Case &test)
{
    return os << test.name;
}

// An enum prints as its name, from the names that names_of(value), found
// beside the enum, gives in the order the enum declares them.
template <class Enum, class = std::enable_if_t<std::is_enum_v<Enum>>,
    class = decltype(names_of(std::declval<Enum>()))>
std::ostream &operator<<(std::ostream &os, Enum value)
{
    return os << names_of(value)[static_cast<std::size_t>(value)];
}

// Names each case of a parameterised test after its parameter as printed,
// in the letters, digits and underscores that a test name may hold: the
// parameter (echoed_line, file) names the case echoed_line_file.
struct ParamName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param> &info) const
    {
        std::string name;
        for (const char c : ::testing::PrintToString(info.param)) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                name += c;
            } else if (!name.empty() && name.back() != '_') {
                name += '_';
            }
        }
        if (!name.empty() && name.back() == '_')
            name.pop_back();
        return name;
    }
};

// Every test file's anonymous namespace is the one this opens, so its
// cases print by these: opening it here is the point, not the slip that
// cert-dcl59-cpp looks for. GoogleTest uses them from inside its
// templates, where clang-tidy does not see the use.
namespace { // NOLINT(cert-dcl59-cpp)
using sudoku_test::operator<<; // NOLINT(misc-unused-using-decls)
} // namespace

} // namespace sudoku_test

#endif
