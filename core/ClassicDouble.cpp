#include "core/ClassicDouble.h"

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace core {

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

}  // namespace core
