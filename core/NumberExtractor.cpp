#include "core/NumberExtractor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/ClassicDouble.h"

namespace core {

namespace {

using Traits = std::streambuf::traits_type;

// More significant digits than any double needs to be rounded correctly
// (767); the digits beyond are summed up in one sticky digit.
constexpr std::size_t KeptDigits = 800;
// Far beyond where any kept mantissa overflows or underflows.
constexpr std::int64_t ExponentLimit = 100000;
// Exponent digits are summed up to here: more than any count of mantissa
// digits that a file can hold could make up for.
constexpr std::int64_t ExponentDigitsLimit = 100'000'000'000'000'000;
// A number of at most this many significant digits whose point stands within
// this distance of them is far inside the range of normal doubles: no
// overflow, no underflow, and std::from_chars rounds it as strtod does.
constexpr std::size_t ShortDigits = 19;
constexpr std::int64_t ShortShiftLimit = 300;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// The scanned number, reduced to 0.<digits> x 10^exponent.
class Mantissa {
public:
    void AddDigit(char digit, bool afterPoint) {
        if (count_ == 0 && digit == '0') {
            if (afterPoint) --pointShift_;  // a leading zero after the point
            return;
        }
        if (!afterPoint) ++pointShift_;
        if (count_ < KeptDigits) {
            digits_[count_++] = digit;
        } else if (digit != '0') {
            sticky_ = true;
        }
    }

    // The value, or nothing when it is too large for a double.
    std::optional<double> Value(char sign, std::int64_t exponent) const {
        const bool negative = sign == '-';
        if (count_ == 0) return negative ? -0.0 : 0.0;
        const auto total = std::clamp<std::int64_t>(pointShift_ + exponent, -ExponentLimit, ExponentLimit);
        if (!sticky_ && count_ <= ShortDigits && total >= -ShortShiftLimit && total <= ShortShiftLimit)
            return Short(negative, total);
        return ParseClassicDouble(Number(negative, total));
    }

private:
    // Digits followed by their own exponent, read by from_chars; the sign
    // only flips the correctly rounded value.
    double Short(bool negative, std::int64_t total) const {
        std::array<char, ShortDigits + 8> text{};
        char* end = std::copy_n(digits_.data(), count_, text.data());
        *end++ = 'e';
        end = std::to_chars(end, text.data() + text.size(), total - static_cast<std::int64_t>(count_)).ptr;
        double value = 0;
        std::from_chars(text.data(), end, value);
        return negative ? -value : value;
    }

    std::string Number(bool negative, std::int64_t total) const {
        std::string number(negative ? "-0." : "+0.");
        number.append(digits_.data(), count_);
        if (sticky_) number += '1';
        return number + "e" + std::to_string(total);
    }

    std::array<char, KeptDigits> digits_;  // significant digits, the first one not 0
    std::size_t count_ = 0;
    bool sticky_ = false;          // a digit beyond the kept ones was not 0
    std::int64_t pointShift_ = 0;  // where the point stands, from the first digit
};

}  // namespace

NumberExtractor::NumberExtractor(std::streambuf& source, bool failed) : source_(source), failed_(failed) {}

std::optional<double> NumberExtractor::Fail() {
    failed_ = true;
    return std::nullopt;
}

std::optional<double> NumberExtractor::Next() {
    if (failed_) return std::nullopt;
    int c = source_.sgetc();
    while (c != Traits::eof() && IsSpace(c)) c = source_.snextc();
    if (c == Traits::eof()) return Fail();

    char sign = 0;
    if (c == '+' || c == '-') {
        sign = static_cast<char>(c);
        c = source_.snextc();
    }
    Mantissa mantissa;
    bool anyDigit = false;
    bool point = false;
    bool exponentMark = false;
    bool exponentNegative = false;
    bool anyExponentDigit = false;
    std::int64_t exponent = 0;
    while (c != Traits::eof()) {
        if (IsDigit(c)) {
            if (exponentMark) {
                anyExponentDigit = true;
                exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), ExponentDigitsLimit);
            } else {
                anyDigit = true;
                mantissa.AddDigit(static_cast<char>(c), point);
            }
        } else if (c == '.' && !point && !exponentMark) {
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponentMark && anyDigit) {
            exponentMark = true;
            c = source_.snextc();
            if (c == '+' || c == '-') {
                exponentNegative = c == '-';
            } else {
                continue;  // look at this character again
            }
        } else {
            break;
        }
        c = source_.snextc();
    }
    // No digit at all, or a mark without exponent digits: no number.
    if (!anyDigit || (exponentMark && !anyExponentDigit)) return Fail();
    const auto value = mantissa.Value(sign, exponentNegative ? -exponent : exponent);
    if (!value) return Fail();  // out of range
    return value;
}

}  // namespace core
