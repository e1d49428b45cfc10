/*
 * Checks how core::ReadArrayFile fills a PointStore from a stream: a count line first, then
 * records of three numbers, the second going to ArrayX and the third to ArrayY. Most tests pass
 * text through Read, which starts from the Marked store, so an entry left alone can be told from
 * one that was written. ReadX and ReadY run through many of the expectations: they hold the last
 * numbers read, and an entry whose record is missing or unreadable takes its values from them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "core/ArrayFile.h"
#include "core/Exceptions.h"
#include "core/PointStore.h"
#include "core/tests/support/TestFiles.h"

namespace {

// What a count below the 32-bit range becomes: "-3e9" and "-1e300" both end here.
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// Records "i+1  i+1  2(i+1)" for every index, as after a plot.
std::string PlotRecords() { return testfiles::RecordsOfPlot(100); }

// A store whose every value differs from what a file gives.
core::PointStore Marked() {
    core::PointStore store;
    for (std::size_t i = 0; i < store.ArrayX.size(); ++i) {
        // X runs from -1000 down and Y from -2000 down, so a swapped array or a shifted index
        // shows as well.
        store.ArrayX[i] = -1000.0 - static_cast<double>(i);
        store.ArrayY[i] = -2000.0 - static_cast<double>(i);
    }
    // Quarters are exact in binary, so the tests can compare them with plain equality.
    store.ReadX = 0.25;
    store.ReadY = 0.75;
    store.PointCount = 55;
    return store;
}

// The store is taken and returned by value, so every call works on its own copy. When the reader
// throws, that copy is lost; a test that inspects the store after an error calls ReadArrayFile
// itself.
core::PointStore Read(const std::string& bytes, core::PointStore store = Marked(), char separator = '.') {
    std::istringstream in(bytes);
    core::ReadArrayFile(in, store, separator);
    return store;
}

// ---- the count line ----

struct CountCase {
    // Without its line end, which the test adds.
    std::string line;
    char separator;
    std::optional<std::int32_t> count;  // nothing: the conversion error
    bool recordsRead = true;            // false: the count line failed the stream
};

// Also the row's test name: escaped, so that a tab shows.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.line) << " with '" << c.separator << '\'';
}

class CountLine : public ::testing::TestWithParam<CountCase> {};

// Each row's line stands before 100 good records, so whatever differs between rows comes from the
// count line alone.
TEST_P(CountLine, GivesItsCountOrTheConversionErrorWithNothingChanged) {
    const CountCase& c = GetParam();
    const std::string file = c.line + "\n" + PlotRecords();
    if (!c.count) {
        core::PointStore store = Marked();
        std::istringstream in(file);
        try {
            core::ReadArrayFile(in, store, c.separator);
            FAIL() << "no error";
        } catch (const core::EConvertError& e) {
            // The message quotes no more than the first nine characters of the line:
            // "abcdefghijkl" appears as 'abcdefghi'.
            EXPECT_EQ(std::string(e.what()), "'" + c.line.substr(0, 9) + "' は浮動小数点数ではありません");
        }
        EXPECT_EQ(store, Marked());
        return;
    }
    const core::PointStore store = Read(file, Marked(), c.separator);
    EXPECT_EQ(store.PointCount, *c.count);
    const core::PointStore before = Marked();
    for (std::int32_t i = 0; i < 100; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // For "12.9" the count is 12: entries 0 to 11 are filled and 12 to 99 keep their marks. A
        // negative count makes this true from index 0, so no entry may change.
        if (i >= *c.count) {
            EXPECT_EQ(store.ArrayX[k], before.ArrayX[k]) << "index " << i << " is not touched";
        } else if (c.recordsRead) {
            // Index 11 holds the record "12  12  24", hence X 12 and Y 24.
            EXPECT_EQ(store.ArrayX[k], i + 1);
            EXPECT_EQ(store.ArrayY[k], 2 * (i + 1));
        } else {
            // The failed stream yields no number, so every counted entry gets the scratch values
            // from before the read, 0.25 and 0.75.
            EXPECT_EQ(store.ArrayX[k], before.ReadX);
            EXPECT_EQ(store.ArrayY[k], before.ReadY);
        }
    }
}

// The rows fix these rules: the fraction is cut towards zero, a count above 100 becomes 100, and
// blanks around the number are allowed but tabs are not. An exponent without digits counts as
// zero, so "4e+" is 4. In a line too long for the buffer the first nine characters still count:
// seven blanks and "100" leave "10", so the count is 10 and the records are not read.
INSTANTIATE_TEST_SUITE_P(Table,
                         CountLine,
                         ::testing::Values(CountCase{"100", '.', 100},
                                           CountCase{"12.9", '.', 12},
                                           CountCase{"-12.9", '.', -12},
                                           CountCase{".", '.', 0},
                                           CountCase{"-3", '.', -3},
                                           CountCase{"0", '.', 0},
                                           CountCase{" 5 ", '.', 5},
                                           CountCase{"   +7.  ", '.', 7},
                                           CountCase{"\t5", '.', std::nullopt},
                                           CountCase{"5\t", '.', std::nullopt},
                                           CountCase{"5a", '.', std::nullopt},
                                           CountCase{"x", '.', std::nullopt},
                                           CountCase{"", '.', std::nullopt},
                                           CountCase{"   ", '.', std::nullopt},
                                           CountCase{"-", '.', std::nullopt},
                                           CountCase{"+", '.', std::nullopt},
                                           CountCase{"1e", '.', 1},
                                           CountCase{"2E1", '.', 20},
                                           CountCase{"5e-1", '.', 0},
                                           CountCase{"4e+", '.', 4},
                                           CountCase{"e5", '.', std::nullopt},
                                           CountCase{"1 2", '.', std::nullopt},
                                           // Nine characters fit the buffer; a tenth fails the stream after them.
                                           CountCase{"      100", '.', 100},
                                           CountCase{"       100", '.', 10, false},
                                           CountCase{"1000000000", '.', 100, false},
                                           CountCase{"4.5000000001", '.', 4, false},
                                           CountCase{"abcdefghijkl", '.', std::nullopt},
                                           CountCase{"101", '.', 100},
                                           CountCase{"2147483647", '.', 100, false},
                                           CountCase{"3e9", '.', 100},
                                           CountCase{"-2.1e9", '.', -2100000000},
                                           CountCase{"-3e9", '.', Int32Min},
                                           CountCase{"-1e300", '.', Int32Min},
                                           CountCase{"1e309", '.', std::nullopt},
                                           CountCase{"-1e999", '.', std::nullopt},
                                           CountCase{"1e-999", '.', 0},
                                           // The user's separator, not the file's ".", marks the count's fraction.
                                           CountCase{"12,9", ',', 12},
                                           CountCase{",", ',', 0},
                                           CountCase{"12,9", '.', std::nullopt},
                                           CountCase{"12.9", ',', std::nullopt}));

// ---- text mode ----

TEST(ArrayFileRead, CarriageReturnsVanishWhereverTheyStand) {
    std::string crlf;
    for (const char c : "3\n" + PlotRecords()) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const core::PointStore fromLf = Read("3\n" + PlotRecords());
    EXPECT_EQ(Read(crlf), fromLf);
    // A carriage return does not separate numbers: "1\r0" is read as 10 and "2\r0" as 20.
    EXPECT_EQ(Read("\r3\r\r\n1  1\r0  2\r0\n2  2  4\n3  3  6\n"), Read("3\n1  10  20\n2  2  4\n3  3  6\n"));
    // Equal stores alone would also result if neither form read any record; this shows that the
    // third one arrived.
    EXPECT_EQ(fromLf.ArrayX[2], 3.0);
}

// The literals are split after \x1A because a hex escape takes in every hex digit that follows,
// here the 0.
TEST(ArrayFileRead, CtrlZEndsTheFile) {
    // Within a record: the number before it is the last thing read.
    const core::PointStore store = Read("4\n1  10  20\n2  30  4\x1A"
                                        "0\n3  50  60\n4  70  80\n");
    // The count stays 4 although the data ends in record 2. Its Y is 4, not 40, and entries 2 and
    // 3 repeat 30 and 4.
    EXPECT_EQ(store.PointCount, 4);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(store.ArrayX[k], 30.0) << k;
        EXPECT_EQ(store.ArrayY[k], 4.0) << k;
    }
    // Within the count line: the line ends there, and so does the file.
    const core::PointStore early = Read("1\x1A"
                                        "00\n1  5  6\n");
    EXPECT_EQ(early.PointCount, 1);
    // No record is left after the count, so entry 0 takes the scratch value, not the 5 behind the
    // end mark.
    EXPECT_EQ(early.ArrayX[0], Marked().ReadX);
    // At the start: an empty file.
    EXPECT_THROW(Read("\x1A"
                      "100\n" +
                      PlotRecords()),
                 core::EConvertError);
}

// ---- records ----

TEST(ArrayFileRead, ShortFileFillsTheRestWithItsLastRecord) {
    const core::PointStore store = Read(testfiles::FixtureBytes("short-60-of-100.txt"));
    EXPECT_EQ(store.PointCount, 100);
    EXPECT_EQ(store.ArrayX[0], 0.0);
    // 73.75, and 3481 for Y; both are exact in binary.
    EXPECT_EQ(store.ArrayX[59], 59 * 1.25);
    EXPECT_EQ(store.ArrayY[59], 59.0 * 59.0);
    for (std::size_t k = 60; k < 100; ++k) {
        EXPECT_EQ(store.ArrayX[k], 59 * 1.25) << k;
        EXPECT_EQ(store.ArrayY[k], 59.0 * 59.0) << k;
    }
    // The last record stays in the scratch values, from where a later read without records would
    // take it.
    EXPECT_EQ(store.ReadX, 59 * 1.25);
    EXPECT_EQ(store.ReadY, 59.0 * 59.0);
}

TEST(ArrayFileRead, WithoutAnyRecordTheEarlierScratchValuesFillTheEntries) {
    const core::PointStore store = Read("3\n");
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(store.ArrayX[k], 0.25);
        EXPECT_EQ(store.ArrayY[k], 0.75);
    }
    // Index 3 is the first beyond the count and keeps its mark.
    EXPECT_EQ(store.ArrayX[3], Marked().ArrayX[3]);
    EXPECT_EQ(Read("2").ArrayX[1], 0.25);  // a count line without its line end
}

TEST(ArrayFileRead, CountOfZeroOrLessReadsNoRecord) {
    const std::pair<const char*, std::int32_t> cases[] = {{"0", 0}, {"-3", -3}, {"-2e9", -2000000000}};
    for (const auto& [line, count] : cases) {
        core::PointStore expected = Marked();
        // The count is the only change allowed, and it is stored as given, even when negative.
        expected.PointCount = count;
        EXPECT_EQ(Read(std::string(line) + "\n" + PlotRecords()), expected) << line;
    }
}

TEST(ArrayFileRead, RecordNumbersAreReadButNotCompared) {
    // The numbers 7 and -1e3 do not match their positions. The second must also be consumed whole:
    // a leftover "e3" would fail the stream and 4.5 would never arrive.
    const core::PointStore store = Read("2\n7  1.5  2.5\n-1e3  3.5  4.5\n");
    EXPECT_EQ(store.ArrayX[0], 1.5);
    EXPECT_EQ(store.ArrayY[1], 4.5);
}

// A failed extraction stores nothing, and every later one fails too.
TEST(ArrayFileRead, AFailedExtractionStoresNothingAndStopsTheReading) {
    struct Case {
        const char* records;
        // When reading stops in the first record, entry 1 repeats entry 0.
        double x0, y0, x1, y1;  // entries 0 and 1 of a count of 2
    };
    const double rx = 0.25, ry = 0.75;  // the scratch values before
    // In "1  2  abc" X becomes 2, while Y fails and keeps 0.75. In "1  2.5.5  7" the text splits
    // into 2.5 and .5, the 7 serves as the next record's number, and the data ends there, so entry
    // 1 repeats 2.5 and 0.5.
    const Case cases[] = {
        {"1  2  abc\n2  3  4\n", 2, ry, 2, ry},
        {"1  x  5\n2  3  4\n", rx, ry, rx, ry},
        {"1  2  3e\n2  5  6\n", 2, ry, 2, ry},
        {"1  2  3e+\n2  5  6\n", 2, ry, 2, ry},
        {"1  .  3\n2  5  6\n", rx, ry, rx, ry},
        {"1  -  3\n2  5  6\n", rx, ry, rx, ry},
        {"1  1e999  3\n2  5  6\n", rx, ry, rx, ry},
        // A number followed by other characters ends before them.
        {"1  2.5.5  7\n", 2.5, 0.5, 2.5, 0.5},
        {"1  0x10  7\n2  5  6\n", 0, ry, 0, ry},
        {"1  1e3x  2\n", 1000, ry, 1000, ry},
        // Forms that are numbers.
        {"1  .5  5.\n2  -0  +1e-2\n", 0.5, 5, -0.0, 0.01},
        {"1\t2\v3\f\n\n\n2 4 5", 2, 3, 4, 5},
        {"1  1e-400  7E2\n2  00012  -.25\n", 0, 700, 12, -0.25},
    };
    for (const Case& c : cases) {
        const core::PointStore store = Read(std::string("2\n") + c.records);
        EXPECT_EQ(store.ArrayX[0], c.x0) << c.records;
        EXPECT_EQ(store.ArrayY[0], c.y0) << c.records;
        EXPECT_EQ(store.ArrayX[1], c.x1) << c.records;
        EXPECT_EQ(store.ArrayY[1], c.y1) << c.records;
    }
}

TEST(ArrayFileRead, AFailedStreamReadsNothing) {
    std::istringstream in("100\n" + PlotRecords());
    // The bytes are a valid file, so the error can come only from the stream's state.
    in.setstate(std::ios::failbit);
    core::PointStore store = Marked();
    EXPECT_THROW(core::ReadArrayFile(in, store, '.'), core::EConvertError);
    EXPECT_EQ(store, Marked());
}

// ---- reading only what is needed ----

TEST(ArrayFileRead, EndlessZerosEndAtOnceWithTheEmptyText) {
    // The device never ends and holds no line end, so a search for one without a limit would not
    // return.
    std::ifstream zeros("/dev/zero", std::ios::binary);
    // An unopened stream has its failbit set and would raise the same kind of error, so the test
    // must stop here instead of passing for the wrong reason.
    ASSERT_TRUE(zeros.is_open());
    core::PointStore store = Marked();
    try {
        core::ReadArrayFile(zeros, store, '.');
        FAIL() << "no error";
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'' は浮動小数点数ではありません");
    }
    EXPECT_EQ(store, Marked());
}

TEST(ArrayFileRead, ReadsOnlyTheRecordsTheCountAsksFor) {
    // After the second record come nines without end or blank, so an attempt at a third record
    // would never finish. The stream does not own this buffer, which therefore has to be declared
    // before it.
    testfiles::GeneratedBytes endless("2\n1  5  6\n2  7  8\n", '9', testfiles::GeneratedBytes::Endless);
    std::istream in(&endless);
    core::PointStore store = Marked();
    core::ReadArrayFile(in, store, '.');
    EXPECT_EQ(store.ArrayX[1], 7.0);
    EXPECT_EQ(store.ArrayY[1], 8.0);
}

}  // namespace
