/*
 * Checks core::StrToFloat against a table of texts, each with a decimal separator and either the
 * expected number or nothing. One test body serves all rows: a row with a number compares value
 * and sign, and a row without one requires EConvertError with the rejected text quoted in its
 * message. A new form to check needs just a new row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/Exceptions.h"
#include "core/FloatConversion.h"

namespace {

struct Case {
    std::string text;
    // The one character taken as the decimal separator: "1.5" is refused when this is a comma, and
    // "1,5" when it is a point.
    char separator;
    std::optional<double> value;  // nothing: EConvertError
};

// Also the row's test name: escaped, so that a tab or a line end shows.
void PrintTo(const Case& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.text) << " with '" << c.separator << '\'';
}

class StrToFloatForms : public ::testing::TestWithParam<Case> {};

TEST_P(StrToFloatForms, AcceptsExactlyTheNumberForms) {
    const Case& c = GetParam();
    // Asks whether a number is expected, not whether it is nonzero, so rows that expect 0.0 take
    // this branch too.
    if (c.value) {
        const double value = core::StrToFloat(c.text, c.separator);
        // Compared without tolerance: "12.9" must give the very double that the literal 12.9
        // stands for.
        EXPECT_EQ(value, *c.value);
        // -0.0 equals 0.0 in the comparison above, so the sign is checked on its own; the row "-."
        // expects -0.0.
        EXPECT_EQ(std::signbit(value), std::signbit(*c.value));
    } else {
        try {
            core::StrToFloat(c.text, c.separator);
            // Reached when the call returns normally, so accepting a bad text fails the test.
            FAIL() << "no error";
        } catch (const core::EConvertError& e) {
            // The text is quoted as it was passed in, with its spaces and control characters.
            EXPECT_EQ(std::string(e.what()), "'" + c.text + "' は浮動小数点数ではありません");
        }
    }
}

// Spaces around a number are allowed, but not inside it, and a tab or line end is refused
// anywhere. A lone separator counts as 0, while a lone sign is no number. An exponent mark without
// digits is accepted and changes nothing, so "1e+" is 1; digits or a separator must come before
// it, so "e5" fails and ".e5" is 0. With a comma, "-,25e1" is -0.25 times 10, or -2.5. Too small a
// value becomes 0, as "1e-400" does, but one too large, as "1e309", is an error.
INSTANTIATE_TEST_SUITE_P(Table,
                         StrToFloatForms,
                         ::testing::Values(Case{"0", '.', 0.0},
                                           Case{"42", '.', 42.0},
                                           Case{"+42", '.', 42.0},
                                           Case{"-42", '.', -42.0},
                                           Case{"12.9", '.', 12.9},
                                           Case{"12.", '.', 12.0},
                                           Case{".5", '.', 0.5},
                                           Case{"-.5", '.', -0.5},
                                           Case{".", '.', 0.0},
                                           Case{"-.", '.', -0.0},
                                           Case{"  7  ", '.', 7.0},
                                           Case{"1e3", '.', 1000.0},
                                           Case{"1E+3", '.', 1000.0},
                                           Case{"25e-1", '.', 2.5},
                                           Case{"1e", '.', 1.0},
                                           Case{"1e+", '.', 1.0},
                                           Case{"1E-", '.', 1.0},
                                           Case{".e5", '.', 0.0},
                                           Case{"1.5e2 ", '.', 150.0},
                                           Case{"0001.50", '.', 1.5},
                                           Case{"1e-400", '.', 0.0},
                                           Case{"1.7976931348623157e308", '.', 1.7976931348623157e308},
                                           Case{"1,5", ',', 1.5},
                                           Case{",", ',', 0.0},
                                           Case{"-,25e1", ',', -2.5},
                                           // Not numbers.
                                           Case{"", '.', std::nullopt},
                                           Case{" ", '.', std::nullopt},
                                           Case{"-", '.', std::nullopt},
                                           Case{"+", '.', std::nullopt},
                                           Case{"+-1", '.', std::nullopt},
                                           Case{"--1", '.', std::nullopt},
                                           Case{"e5", '.', std::nullopt},
                                           Case{"-e5", '.', std::nullopt},
                                           Case{"1e5e", '.', std::nullopt},
                                           Case{"1e5.5", '.', std::nullopt},
                                           Case{"1.2.3", '.', std::nullopt},
                                           Case{"..", '.', std::nullopt},
                                           Case{"1 2", '.', std::nullopt},
                                           Case{"- 1", '.', std::nullopt},
                                           Case{"1e 2", '.', std::nullopt},
                                           Case{"\t1", '.', std::nullopt},
                                           Case{"1\n", '.', std::nullopt},
                                           Case{"1x", '.', std::nullopt},
                                           Case{"0x10", '.', std::nullopt},
                                           Case{"inf", '.', std::nullopt},
                                           Case{"nan", '.', std::nullopt},
                                           Case{"1e309", '.', std::nullopt},
                                           Case{"-1e309", '.', std::nullopt},
                                           Case{"1,5", '.', std::nullopt},
                                           Case{"1.5", ',', std::nullopt}));

}  // namespace
