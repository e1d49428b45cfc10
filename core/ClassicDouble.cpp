#include "core/ClassicDouble.h"

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace core {

#ifdef _WIN32
// The C runtime's strtod is not correctly rounded everywhere; from_chars
// is, in no locale. Out of its range, the runtime's C locale tells
// an underflow (its tiny or zero value) from an overflow (infinity).
std::optional<double> ParseClassicDouble(const std::string& number) {
    const char* begin = number.c_str();
    const char* const end = begin + number.size();
    const bool plus = begin != end && *begin == '+';  // from_chars takes no plus sign
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin + (plus ? 1 : 0), end, value);
    if (ptr != end || (error != std::errc() && error != std::errc::result_out_of_range)) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        static const _locale_t classic = _create_locale(LC_ALL, "C");
        value = _strtod_l(number.c_str(), nullptr, classic);
    }
    if (std::isinf(value)) return std::nullopt;
    return value;
}
#else
namespace {

// The C locale as a handle, so that the process's own locale (which a GUI
// toolkit sets from the environment) never changes what "." means.
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t{});
    return classic;
}

}  // namespace

std::optional<double> ParseClassicDouble(const std::string& number) {
    char* end = nullptr;
    const double value = strtod_l(number.c_str(), &end, ClassicLocale());
    if (end == number.c_str() || *end != '\0' || std::isinf(value)) return std::nullopt;
    return value;
}
#endif

}  // namespace core
