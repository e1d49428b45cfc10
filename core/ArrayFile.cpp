#include "core/ArrayFile.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>

#include "core/FloatConversion.h"
#include "core/NumberExtractor.h"
#include "core/TextModeStreamBuf.h"

namespace core {

namespace {

// Appends a number as C's printf writes it with "%d" or "%g" (six
// significant digits, the shorter notation), which is what std::to_chars
// writes, in no locale: the user's never reaches the file.
template <typename Number>
void AppendNumber(std::string& text, Number value) {
    char digits[32];  // "-1.23457e-308" at most
    std::to_chars_result written;
    if constexpr (std::is_floating_point_v<Number>)
        written = std::to_chars(std::begin(digits), std::end(digits), value, std::chars_format::general, 6);
    else
        written = std::to_chars(std::begin(digits), std::end(digits), value);
    text.append(std::begin(digits), written.ptr);
}

// The count line's text: at most 9 characters of the first line, as a
// buffer of 10 characters holds them. A longer line fails the stream.
std::string ReadCountText(std::istream& in) {
    char buffer[10] = {};
    in.getline(buffer, sizeof buffer);
    return std::string(buffer);  // the buffer is a C string: it ends at a NUL
}

// The count as stored: truncated toward zero, at most the capacity, and the
// smallest 32-bit value for anything below it.
std::int32_t CountFromValue(double value) {
    const double whole = std::trunc(value);
    if (whole >= static_cast<double>(PointStore::Capacity)) return PointStore::Capacity;
    if (whole < static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

}  // namespace

void WriteArrayFile(std::ostream& out, const PointStore& store) {
    std::string text;
    text.reserve(32 * (PointStore::Capacity + 1));
    AppendNumber(text, store.PointCount);
    text += '\n';
    for (std::size_t i = 0; i < PointStore::Capacity; ++i) {
        AppendNumber(text, i + 1);
        text += "  ";
        AppendNumber(text, store.ArrayX[i]);
        text += "  ";
        AppendNumber(text, store.ArrayY[i]);
        text += "  \n";
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void ReadArrayFile(std::istream& raw, PointStore& store, char decimalSeparator) {
    if (!raw.good() || raw.rdbuf() == nullptr) StrToFloat("", decimalSeparator);  // nothing to read
    TextModeStreamBuf text(raw);
    std::istream in(&text);

    PointStore read = store;
    const std::string countText = ReadCountText(in);
    read.PointCount = CountFromValue(StrToFloat(countText, decimalSeparator));

    NumberExtractor numbers(text, !in.good());
    for (std::int32_t i = 0; i < read.PointCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        numbers.Next();  // the record number, not compared with the index
        if (const auto x = numbers.Next()) read.ReadX = *x;
        if (const auto y = numbers.Next()) read.ReadY = *y;
        read.ArrayX[k] = read.ReadX;
        read.ArrayY[k] = read.ReadY;
    }
    store = read;
}

}  // namespace core
