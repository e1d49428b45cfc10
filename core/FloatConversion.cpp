#include "core/FloatConversion.h"

#include <cstddef>

#include "core/ClassicDouble.h"
#include "core/Exceptions.h"

namespace core {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void NotANumber(const std::string& text) {
    throw EConvertError("'" + text + "' は浮動小数点数ではありません");
}

}  // namespace

double StrToFloat(const std::string& text, char decimalSeparator) {
    // Accepted: spaces, sign, digits [separator digits] (not both digit runs
    // empty unless the separator stands), [E|e [sign] digits], spaces.
    std::size_t p = 0;
    const std::size_t n = text.size();
    auto skipSpaces = [&] {
        while (p < n && text[p] == ' ') ++p;
    };
    auto takeDigits = [&](std::string& into) {
        const std::size_t start = p;
        while (p < n && IsDigit(text[p])) into += text[p++];
        return p - start;
    };

    std::string number;
    skipSpaces();
    if (p < n && (text[p] == '+' || text[p] == '-')) number += text[p++];
    std::size_t digits = takeDigits(number);
    bool separator = false;
    if (p < n && text[p] == decimalSeparator) {
        separator = true;
        ++p;
        number += '.';
        digits += takeDigits(number);
    }
    if (digits == 0 && !separator) NotANumber(text);
    if (digits == 0) number += '0';  // a lone separator is zero
    if (p < n && (text[p] == 'E' || text[p] == 'e')) {
        ++p;
        std::string exponent = "e";
        if (p < n && (text[p] == '+' || text[p] == '-')) exponent += text[p++];
        // A mark without digits adds nothing.
        if (takeDigits(exponent) > 0) number += exponent;
    }
    skipSpaces();
    if (p != n) NotANumber(text);

    const auto value = ParseClassicDouble(number);
    if (!value) NotANumber(text);  // out of range
    return *value;
}

}  // namespace core
