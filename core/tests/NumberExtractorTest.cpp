/*
 * Holds core::NumberExtractor to the behaviour of the standard stream's extraction of doubles. The
 * same text goes through both, four extractions each, and the results must agree bit for bit,
 * including where they stop giving numbers. Two further tests cover an extractor that starts out
 * failed and numbers of ten million digits, whose expected values are written out by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/NumberExtractor.h"
#include "core/tests/support/TestFiles.h"

namespace {

using Numbers = std::vector<std::optional<double>>;

// Up to `n` extractions, as the standard stream does them in the classic locale.
Numbers ByStream(const std::string& text, int n) {
    std::istringstream in(text);
    // Keeps the reference independent of the global locale, which could bring another decimal
    // point or digit grouping.
    in.imbue(std::locale::classic());
    Numbers numbers;
    for (int i = 0; i < n; ++i) {
        double value = 0.0;
        if (in >> value) {
            numbers.emplace_back(value);
        } else {
            // A failed extraction leaves failbit set, so the remaining ones yield nothing either:
            // "1,5 2" gives 1 and then three empty entries.
            numbers.emplace_back(std::nullopt);
        }
    }
    return numbers;
}

// Goes on calling Next() after a failure, so that the comparison also covers what follows one. The
// extractor reads from the buffer inside `in`, which must outlive it.
Numbers ByExtractor(const std::string& text, int n) {
    std::istringstream in(text);
    core::NumberExtractor extractor(*in.rdbuf(), false);
    Numbers numbers;
    for (int i = 0; i < n; ++i) numbers.push_back(extractor.Next());
    return numbers;
}

bool SameBits(const Numbers& a, const Numbers& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].has_value() != b[i].has_value()) return false;
        // Comparing bytes tells -0 from 0 and shows a difference in the last bit.
        if (a[i] && std::memcmp(&*a[i], &*b[i], sizeof(double)) != 0) return false;
    }
    return true;
}

std::string Show(const Numbers& numbers) {
    std::ostringstream out;
    // 17 significant digits tell any two doubles apart, so a mismatch in the last bit is visible
    // in the message.
    out.precision(17);
    for (const auto& n : numbers) {
        if (n) {
            out << *n << ' ';
        } else {
            out << "(none) ";
        }
    }
    return out.str();
}

TEST(NumberExtractor, TakesTheSameNumbersAsTheStandardStream) {
    // Long enough to push a deciding digit far out. 9007199254740993 lies halfway between two
    // doubles and rounds to the even one, ...992; a 1 after 800 zeros lifts it above the middle,
    // and the result is ...994.
    const std::string zeros800(800, '0');
    const std::vector<std::string> texts = {
        "1 2 3",
        "  -0 +5 -7.25",
        "\t\n\v\f\r 7",
        "1.5.5 2",
        "1e5e5",
        "1e+ 2",
        "1e- 2",
        "1e-3x 4",
        "1E3 2e+2 3e-2",
        ".5 5. 6",
        ". 1",
        "+. 1",
        "- 1",
        "-e5",
        "e5",
        "0e5 7",
        "00012 000 -000.000",
        "0.000000000000000000000000000000000000001234",
        "123456789012345678901234567890",
        "1e400",
        "-1e400",
        "1e-400 2",
        "4.9e-324 2.4703282292062327e-324 2.4703282292062328e-324",
        "1.7976931348623157e308 1.7976931348623158e308 1.797693134862315807e308",
        "9007199254740993 9007199254740993.0000000001",
        // Short numbers near the ends of the range, where overflow and underflow begin.
        "1e299 1e300 1e301 1e308",
        "1e309 5",
        "1e350 5",
        "-1e350 5",
        "1e-299 1e-300 1e-301 1e-320",
        "1e-350 2e-324 3e-324",
        "1234567890123456789e-318 1234567890123456789e-319 1234567890123456789e281 1234567890123456789e289",
        "12345678901234567890e-300 12345678901234567890e290",
        // Halfway between two doubles, and a digit beyond the kept ones above it.
        "9007199254740993." + zeros800 + " 9007199254740993." + zeros800 + "1",
        "9007199254740993" + zeros800 + "e-800",
        "0." + zeros800 + "5",
        "1" + zeros800 + " 2",
        "0x10 5",
        "inf 5",
        "nan 5",
        "1,5 2",
        "+-1",
        "12abc",
        "1e0000000000000000000000000000003",
        "1e99999999999999999999",
        "-1e-99999999999999999999",
        "",
        "   ",
    };
    for (const std::string& text : texts) {
        const Numbers expected = ByStream(text, 4);
        const Numbers actual = ByExtractor(text, 4);
        EXPECT_TRUE(SameBits(actual, expected))
            << "\"" << text.substr(0, 60) << "\": " << Show(actual) << "!= " << Show(expected);
    }
}

TEST(NumberExtractor, AnAlreadyFailedStreamGivesNothing) {
    std::istringstream in("1 2 3");
    core::NumberExtractor extractor(*in.rdbuf(), true);
    // Digits are waiting in the buffer, but the failure passed in comes first.
    EXPECT_FALSE(extractor.Next());
    EXPECT_TRUE(extractor.Failed());
}

// Numbers of ten million digits, produced on the fly.
TEST(NumberExtractor, VeryLongNumbersAreRoundedLikeShortOnes) {
    constexpr std::size_t TenMillion = 10'000'000;
    {
        testfiles::GeneratedBytes text("0.", '0', TenMillion, "25 7");
        core::NumberExtractor extractor(text, false);
        // An empty result would not equal 0.0, so this also shows that underflow is no failure,
        // and the 7 behind it can still be read.
        EXPECT_EQ(extractor.Next(), 0.0);  // far below the smallest double
        EXPECT_EQ(extractor.Next(), 7.0);
    }
    {
        testfiles::GeneratedBytes text("2.5", '0', TenMillion, "1 7");
        core::NumberExtractor extractor(text, false);
        // The final 1 is far too small to move the result off 2.5, but it has to be consumed, or
        // the next number would not be 7.
        EXPECT_EQ(extractor.Next(), 2.5);
        EXPECT_EQ(extractor.Next(), 7.0);
    }
    {
        testfiles::GeneratedBytes text("1", '3', TenMillion, "e-10000000 7");
        core::NumberExtractor extractor(text, false);
        // The exponent cancels the ten million digits after the leading 1, leaving 1.333...;
        // neither part may overflow on its own.
        EXPECT_EQ(extractor.Next(), 1.3333333333333333);
    }
    {
        testfiles::GeneratedBytes text("", '9', TenMillion, " 7");
        core::NumberExtractor extractor(text, false);
        EXPECT_FALSE(extractor.Next());  // out of range
        // The failure lasts: the 7 that follows is not given out.
        EXPECT_FALSE(extractor.Next());
    }
}

}  // namespace
