#pragma once

#include <optional>
#include <string>

namespace core {

// Converts a number that is already known to have the form
// [sign] digits [. digits] [e [sign] digits], with "." as the decimal point
// whatever the process's locale. A value too large for a double gives nothing;
// one too small rounds to zero.
std::optional<double> ParseClassicDouble(const std::string& number);

}  // namespace core
