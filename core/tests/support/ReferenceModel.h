#pragma once

// A small, independent model of the point store, its commands and the array
// file, written from the file format's description rather than from the
// product code. The robustness tests and the fuzz target run the real
// commands and this model side by side and compare the results bit for bit.

#include <locale.h>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace refmodel {

inline constexpr int kCapacity = 100;
inline constexpr std::uint32_t kNoPointColor = 0xFFFFFFFFu;

struct Store {
    std::array<double, kCapacity> x{};
    std::array<double, kCapacity> y{};
    double readX = 0.0;
    double readY = 0.0;
    std::int32_t count = 0;
};

// One call on a series: a cleared series, or one point added.
struct SeriesCall {
    bool clear = false;
    double x = 0.0;
    double y = 0.0;
    std::string label;
    std::uint32_t color = kNoPointColor;
};
using SeriesLog = std::vector<SeriesCall>;

inline SeriesCall ClearCall() {
    SeriesCall call;
    call.clear = true;
    return call;
}

struct State {
    Store store;
    SeriesLog series1;
    SeriesLog series2;
};

enum class Outcome { Done, ConvertError, OpenError };

struct Result {
    Outcome outcome = Outcome::Done;
    std::string message;  // error display text
};

inline constexpr const char* kOpenWarning = "ファイルが開けませんでした。";
inline constexpr const char* kWriteWarning = "ファイルに書き込めませんでした。";
inline constexpr const char* kWarningCaption = "警告";

inline std::string ConvertErrorMessage(std::string_view text) {
    return std::string("'").append(text).append("' は浮動小数点数ではありません");
}

inline std::string OpenErrorMessage(std::string_view name) {
    return std::string("'").append(name).append("' を開けませんでした");
}

// strtod in the "C" locale whatever the process's locale is.
inline double CStrtod(const std::string& text, const char** end) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    char* stop = nullptr;
    const double value = strtod_l(text.c_str(), &stop, c);
    *end = stop;
    return value;
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---- plot and clear ----

inline void AddPoint(SeriesLog& log, double x, double y) { log.push_back(SeriesCall{false, x, y, "", kNoPointColor}); }

inline void Plot(State& s) {
    for (int i = 0; i < kCapacity; ++i) {
        const int n = i + 1;
        s.store.x[static_cast<std::size_t>(i)] = n;
        s.store.y[static_cast<std::size_t>(i)] = 2 * n;
        AddPoint(s.series1, n, n);
        AddPoint(s.series2, n, 2 * n);
    }
    s.store.count = kCapacity;
}

inline void Clear(State& s) {
    s.store.x.fill(0.0);
    s.store.y.fill(0.0);
    s.series1.push_back(ClearCall());
    s.series2.push_back(ClearCall());
}

// ---- writing ----

// Default stream notation for a double: %g with 6 significant digits.
inline std::string FormatValue(double v) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 6);
    return std::string(buf.data(), r.ptr);
}

inline std::string SaveBytes(const Store& st) {
    std::string out = std::to_string(st.count) + "\n";
    for (int i = 0; i < kCapacity; ++i) {
        const auto k = static_cast<std::size_t>(i);
        out += std::to_string(i + 1) + "  " + FormatValue(st.x[k]) + "  " + FormatValue(st.y[k]) + "  \n";
    }
    return out;
}

// ---- reading ----

// Text-mode reading: carriage returns vanish, Ctrl-Z ends the file.
inline std::string TextMode(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        if (c == '\x1A') break;
        if (c != '\r') out += c;
    }
    return out;
}

// The count line's accepted forms as one pattern: spaces, a sign, digits and
// the user's separator with more digits (either run of digits may be empty as
// long as a digit or the separator stands), an exponent mark whose sign and
// digits may be missing, spaces. Groups: 1 sign, 2 integer digits, 3 fraction
// digits, 4 exponent.
inline const std::regex& CountPattern(char separator) {
    static std::map<char, std::regex> patterns;
    auto known = patterns.find(separator);
    if (known != patterns.end()) return known->second;
    std::string sep(1, separator);
    if (!std::isalnum(static_cast<unsigned char>(separator))) sep.insert(0, 1, '\\');
    const std::string pattern =
        " *([+-]?)(?=[0-9]|" + sep + ")([0-9]*)(?:" + sep + "([0-9]*))?(?:[eE]([+-]?[0-9]*))? *";
    return patterns.emplace(separator, std::regex(pattern)).first->second;
}

// from_chars says "out of range" for both ends: the power of ten of the first
// significant digit tells an overflow (an error) from an underflow (a zero).
inline bool Overflows(const std::string& integer, const std::string& fraction, std::string_view exponent) {
    const std::string digits = integer + fraction;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return false;  // zero is never out of range
    const long long power = static_cast<long long>(integer.size()) - static_cast<long long>(first) - 1;
    if (exponent.empty() || exponent == "+" || exponent == "-") return power > 0;
    long long e = 0;
    const char* from = exponent.data() + (exponent.front() == '+' ? 1 : 0);
    if (std::from_chars(from, exponent.data() + exponent.size(), e).ec != std::errc{})
        return exponent.front() != '-';  // an exponent beyond any double's range
    return e > -power;
}

inline std::optional<double> CountTextToFloat(std::string_view text, char separator) {
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(text.begin(), text.end(), m, CountPattern(separator))) return std::nullopt;
    const bool negative = m.str(1) == "-";
    const std::string integer = m.str(2);
    const std::string fraction = m.str(3);
    const std::string exponent = m.str(4);
    // from_chars takes no "+" and no lone point.
    std::string number = (negative ? "-" : "") + (integer.empty() ? "0" : integer) + "." + fraction;
    if (exponent.find_first_of("0123456789") != std::string::npos) number += "e" + exponent;
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        if (Overflows(integer, fraction, exponent)) return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    return value;
}

inline std::int32_t CountFromValue(double v) {
    const double t = std::trunc(v);
    if (t > 2147483647.0) return kCapacity;
    if (t < -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    const auto n = static_cast<std::int32_t>(t);
    return n > kCapacity ? kCapacity : n;
}

// Formatted extraction of doubles in the classic locale, over text already
// passed through text mode. Once an extraction fails every later one fails.
class Extractor {
public:
    Extractor(std::string text, std::size_t pos, bool failed) : text_(std::move(text)), pos_(pos), failed_(failed) {}

    std::optional<double> Next() {
        if (failed_) return std::nullopt;
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return Fail();
        std::string field;
        bool mantissa = false;
        if (text_[pos_] == '+' || text_[pos_] == '-') field += text_[pos_++];
        while (pos_ < text_.size() && text_[pos_] == '0') {  // leading zeros count once
            if (!mantissa) field += '0';
            mantissa = true;
            ++pos_;
        }
        bool dot = false;
        bool exponent = false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (IsDigit(c)) {
                field += c;
                mantissa = true;
            } else if (c == '.' && !dot && !exponent) {
                field += '.';
                dot = true;
            } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
                field += 'e';
                exponent = true;
                if (pos_ + 1 < text_.size() && (text_[pos_ + 1] == '+' || text_[pos_ + 1] == '-')) {
                    field += text_[pos_ + 1];
                    ++pos_;
                }
            } else {
                break;
            }
            ++pos_;
        }
        const char* end = nullptr;
        const double value = CStrtod(field, &end);
        if (field.empty() || end != field.c_str() + field.size()) return Fail();
        if (std::isinf(value)) return Fail();  // out of range
        return value;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
    std::optional<double> Fail() {
        failed_ = true;
        return std::nullopt;
    }

    std::string text_;
    std::size_t pos_;
    bool failed_;
};

// The load command on a file the command could open, holding `raw`.
inline Result LoadBytes(State& s, std::string_view raw, char separator) {
    const std::string text = TextMode(raw);
    // Count line: a buffer of 10 characters holds at most 9 and the terminator.
    std::string countText;
    std::size_t pos = 0;
    bool failed = false;
    if (text.empty()) {
        failed = true;
    } else {
        while (pos < text.size() && text[pos] != '\n' && countText.size() < 9) countText += text[pos++];
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
        } else if (pos < text.size()) {
            failed = true;  // the line did not fit
        }
    }
    countText = countText.substr(0, countText.find('\0'));  // the buffer is a C string
    const auto value = CountTextToFloat(countText, separator);
    if (!value) return {Outcome::ConvertError, ConvertErrorMessage(countText)};
    Store& st = s.store;
    st.count = CountFromValue(*value);

    Extractor in(text, pos, failed);
    for (int i = 0; i < st.count; ++i) {
        (void)in.Next();  // record number
        if (auto v = in.Next()) st.readX = *v;
        if (auto v = in.Next()) st.readY = *v;
        st.x[static_cast<std::size_t>(i)] = st.readX;
        st.y[static_cast<std::size_t>(i)] = st.readY;
    }
    for (int i = 0; i < st.count; ++i) {
        AddPoint(s.series1, i, st.x[static_cast<std::size_t>(i)]);
        AddPoint(s.series2, i, st.y[static_cast<std::size_t>(i)]);
    }
    return {};
}

// The load command on a confirmed name: `file` is empty when the command
// cannot open its file.
inline Result Load(State& s, const std::string& name, const std::optional<std::string>& file, char separator) {
    if (!file) return {Outcome::OpenError, OpenErrorMessage(name)};
    return LoadBytes(s, *file, separator);
}

}  // namespace refmodel
