#ifndef SUDOKU_HARNESS_COMPARE_HPP
#define SUDOKU_HARNESS_COMPARE_HPP

// Comparing outputs that can be large. GoogleTest's EXPECT_EQ on two
// strings of many lines prints both whole, and a line diff whose table
// grows with the product of their line counts: gigabytes of memory and
// megabytes of report when a fault makes every line of a long transcript
// wrong. These keep a failure's report short.
#include <gtest/gtest.h>

#include <string>

namespace sudoku_test {

// For EXPECT_PRED_FORMAT2(same_bytes, actual, expected): on a difference,
// both lengths, the offset of the first differing byte, and a short
// escaped context before it and after it on each side.
::testing::AssertionResult same_bytes(const char *actual_expression,
    const char *expected_expression, const std::string &actual, const std::string &expected);

// A text for a failure message, such as an strace trace: its first lines,
// and how much of it was left out.
std::string excerpt(const std::string &text);

// bytes as a C string literal would write them, quotes included: a byte
// with no escape of its own as three octal digits, which, unlike a hex
// escape, never runs on into the character after it.
std::string escaped(const std::string &bytes);

} // namespace sudoku_test

#endif
