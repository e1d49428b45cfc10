#pragma once

#include <string>

namespace core {

// The count line's text-to-float conversion; throws EConvertError.
double StrToFloat(const std::string& text, char decimalSeparator);

}  // namespace core
