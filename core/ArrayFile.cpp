#include "core/ArrayFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

#include "core/FloatConversion.h"
#include "core/NumberExtractor.h"
#include "core/TextModeStreamBuf.h"

namespace core {

namespace {

// Puts a stream into the classic locale and default notation for a while,
// so that the user's locale never reaches the file.
class ClassicFormat {
public:
    explicit ClassicFormat(std::ostream& out)
        : out_(out),
          locale_(out.imbue(std::locale::classic())),
          flags_(out.flags(std::ios::dec)),
          precision_(out.precision(6)),
          fill_(out.fill(' ')) {
        out.width(0);
    }
    ~ClassicFormat() {
        out_.fill(fill_);
        out_.precision(precision_);
        out_.flags(flags_);
        out_.imbue(locale_);
    }
    ClassicFormat(const ClassicFormat&) = delete;
    ClassicFormat& operator=(const ClassicFormat&) = delete;

private:
    std::ostream& out_;
    std::locale locale_;
    std::ios::fmtflags flags_;
    std::streamsize precision_;
    char fill_;
};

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
    const ClassicFormat classic(out);
    out << store.PointCount << std::endl;
    for (std::size_t i = 0; i < PointStore::Capacity; ++i)
        out << i + 1 << "  " << store.ArrayX[i] << "  " << store.ArrayY[i] << "  " << '\n';
}

void ReadArrayFile(std::istream& raw, PointStore& store, char decimalSeparator) {
    if (!raw.good() || raw.rdbuf() == nullptr) StrToFloat("", decimalSeparator);  // nothing to read
    TextModeStreamBuf text(*raw.rdbuf());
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
