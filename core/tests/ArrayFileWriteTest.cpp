/*
 * Checks the text that core::WriteArrayFile makes from a PointStore: a count line, then a hundred
 * records of index, X and Y with two spaces after each number. A store is filled by plotting or by
 * hand and written to a string stream, and the text is compared with golden files, literal strings
 * or the output of snprintf. The stream's own locale and formatting must neither show in the text
 * nor be changed by the write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>

#include "core/ArrayFile.h"
#include "core/PlotCommands.h"
#include "core/PointStore.h"
#include "core/tests/support/Fakes.h"
#include "core/tests/support/TestFiles.h"

namespace {

std::string Saved(const core::PointStore& store, std::ostringstream out = std::ostringstream()) {
    core::WriteArrayFile(out, store);
    return out.str();
}

// The chart is there just so that Plot has something to draw on. In the returned store record 1
// holds X 1 and Y 2, record 100 holds X 100 and Y 200.
core::PointStore Plotted() {
    core::PointStore store;
    fakes::FakeChart chart;
    core::PlotCommands(store, chart).Plot();
    return store;
}

// A locale that writes numbers as much unlike the file as it can.
struct GermanLikePunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the number 3, not the digit: 12345 is grouped as 12.345.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ArrayFileWrite, AfterPlotMatchesTheGoldenFile) {
    EXPECT_EQ(Saved(Plotted()), testfiles::FixtureBytes("saved-after-plot.txt"));
}

TEST(ArrayFileWrite, FreshStoreMatchesTheGoldenFile) {
    EXPECT_EQ(Saved(core::PointStore{}), testfiles::FixtureBytes("saved-fresh.txt"));
}

TEST(ArrayFileWrite, IgnoresTheStreamsLocaleAndFormatAndRestoresThem) {
    core::PointStore store = Plotted();
    // Under the stream settings below this value would come out as +1.234,50 if the writer let
    // them through.
    store.ArrayX[0] = 1234.5;
    store.PointCount = 12345;
    std::ostringstream out;
    // The locale takes ownership of the facet and deletes it, since its reference count starts at
    // 0.
    out.imbue(std::locale(std::locale::classic(), new GermanLikePunct));
    out << std::fixed << std::showpos << std::setprecision(2) << std::setw(9) << std::setfill('*');
    const std::ios::fmtflags flags = out.flags();

    core::WriteArrayFile(out, store);

    const std::string text = out.str();
    // The count line fills positions 0 to 5, so the search from 6 finds the end of record 1.
    EXPECT_EQ(text.substr(0, text.find('\n', 6) + 1), "12345\n1  1234.5  2  \n");
    EXPECT_EQ(out.flags(), flags);
    EXPECT_EQ(out.precision(), 2);
    EXPECT_EQ(out.fill(), '*');
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(out.getloc()).decimal_point(), ',');
}

TEST(ArrayFileWrite, ValuesUseSixSignificantDigitsInTheShorterNotation) {
    struct Case {
        double value;
        const char* written;
    };
    // The exponent after rounding to six digits picks the notation: plain from -4 to 5, otherwise
    // scientific. 123456 has exponent 5 and stays plain, while 999999.5 rounds up to 1.00000e+06
    // and is written 1e+06.
    const Case cases[] = {
        {100.0, "100"},
        {0.5, "0.5"},
        {1.0 / 3.0, "0.333333"},
        {0.0, "0"},
        {-2.25, "-2.25"},
        {1234567.0, "1.23457e+06"},
        {123456.0, "123456"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-1e300, "-1e+300"},
        {2.0000004, "2"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        {-0.0, "-0"},
        {999999.5, "1e+06"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (const Case& c : cases) {
        core::PointStore store;
        store.ArrayY[99] = c.value;
        const std::string text = Saved(store);
        // Starting at size - 2 steps over the final line end, so the one found closes record 99
        // and record 100, which holds ArrayY[99], follows it.
        const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
        EXPECT_EQ(last, std::string("100  0  ") + c.written + "  \n") << c.value;
    }
}

// Every record as C's printf writes "%zu  %g  %g  \n": values of any bit
// pattern, NaN and infinities among them.
TEST(ArrayFileWrite, RecordsAreWhatPrintfWritesForThem) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 200; ++round) {
        core::PointStore store;
        for (std::size_t i = 0; i < core::PointStore::Capacity; ++i) {
            store.ArrayX[i] = std::bit_cast<double>(random());
            // These quotients are exact in a double and can fall halfway between two six-digit
            // results, as 999999 / 2 = 499999.5 does, so the rounding of ties is compared too.
            store.ArrayY[i] = static_cast<double>(static_cast<std::int64_t>(random() % 2'000'001) - 1'000'000) /
                              static_cast<double>(std::uint64_t{1} << (random() % 40));
        }
        std::string expected = "0\n";
        for (std::size_t i = 0; i < core::PointStore::Capacity; ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "%zu  %g  %g  \n", i + 1, store.ArrayX[i], store.ArrayY[i]);
#ifdef _WIN32
            // Windows' C runtime drops a NaN's sign, which the file keeps there as well.
            if (std::isnan(store.ArrayX[i]) && std::signbit(store.ArrayX[i]))
                std::snprintf(line, sizeof line, "%zu  -nan  %g  \n", i + 1, store.ArrayY[i]);
#endif
            expected += line;
        }
        ASSERT_EQ(Saved(store), expected) << round;
    }
}

TEST(ArrayFileWrite, AlwaysWritesAHundredRecordsWhateverTheCount) {
    for (const std::int32_t count : {std::numeric_limits<std::int32_t>::min(), -3, 0, 37, 100}) {
        core::PointStore store;
        store.PointCount = count;
        const std::string text = Saved(store);
        EXPECT_EQ(text.substr(0, text.find('\n')), std::to_string(count));
        // One line end for the count and one for each of the 100 records; a negative count does
        // not shorten the file.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 101) << count;
    }
}

}  // namespace
