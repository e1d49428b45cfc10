// The file a load reads, through the system's own read call: every byte of
// a file many read blocks long comes back, in order, and a load of such a
// file gives every value.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <string>

#include "core/ArrayFile.h"
#include "core/InputFile.h"
#include "core/PointStore.h"
#include "core/tests/support/TestFiles.h"

namespace {

using testfiles::TempFolder;
using testfiles::WriteBytes;

// Every byte value in turn, line ends and end-of-file marks among them.
std::string AllByteValues(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return bytes;
}

TEST(InputFile, GivesBackEveryByteOfFilesOfAnySize) {
    TempFolder folder;
    const std::string path = (folder / "bytes.bin").string();
    constexpr std::array<std::size_t, 11> sizes = {0, 1, 4095, 4096, 4097, 16383, 16384, 16385, 65536, 100001, 1000000};
    for (const std::size_t size : sizes) {
        const std::string bytes = AllByteValues(size);
        WriteBytes(path, bytes);
        const auto in = core::OpenInputFile(path);
        ASSERT_TRUE(in) << size;
        const std::string read{std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>()};
        EXPECT_FALSE(in->bad()) << size;
        ASSERT_EQ(read.size(), bytes.size()) << "a file of " << size << " bytes";
        EXPECT_TRUE(read == bytes) << "a file of " << size << " bytes came back changed";
    }
}

// `value` spelt with `zeros` zeros after the point and an exponent that
// makes up for them: losing any one byte of it changes the value.
std::string SpeltOut(int value, std::size_t zeros) {
    const std::string digits = std::to_string(value);
    return "0." + std::string(zeros, '0') + digits + "e" + std::to_string(zeros + digits.size());
}

// The 100 records of a plot, each number a few thousand bytes long and
// every separator a single character, so that the file spans many read
// blocks and every byte of it counts.
TEST(InputFile, ALoadOfAFileOfManyBlocksGivesEveryValue) {
    TempFolder folder;
    const std::string path = (folder / "x-y.txt").string();
    std::string file = "100\n";
    for (int i = 1; i <= core::PointStore::Capacity; ++i)
        file += std::to_string(i) + " " + SpeltOut(i, 1000 + static_cast<std::size_t>(i)) + " " +
                SpeltOut(2 * i, 3000 - static_cast<std::size_t>(i)) + "\n";
    ASSERT_GT(file.size(), 300000u);
    WriteBytes(path, file);

    const auto in = core::OpenInputFile(path);
    ASSERT_TRUE(in);
    core::PointStore store;
    core::ReadArrayFile(*in, store, '.');
    EXPECT_FALSE(in->bad());
    EXPECT_EQ(store.PointCount, 100);
    for (int i = 1; i <= core::PointStore::Capacity; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        EXPECT_EQ(store.ArrayX[k], i) << "record " << i;
        EXPECT_EQ(store.ArrayY[k], 2 * i) << "record " << i;
    }
}

}  // namespace
