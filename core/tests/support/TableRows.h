#pragma once

// Readable, stable names for the rows of parameterised tests.

#include <cctype>
#include <string>

namespace testfiles {

// For a parameterised test over table rows that have a `name`: the row's
// number and its name, made of letters, digits and underscores.
template <typename ParamInfo>
std::string RowTestName(const ParamInfo& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* p = info.param.name; *p; ++p)
        name += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
    return name;
}

}  // namespace testfiles
