#pragma once

#include <optional>
#include <string>

namespace core::windows {

// A UTF-8 name as the wide Win32 calls take it; nothing when it is not
// valid UTF-8 (or holds a NUL), which no file can be named.
std::optional<std::wstring> WideName(const std::string& utf8);

// Back from a wide name, for the parts of a name found on disk.
std::string Utf8Name(const std::wstring& wide);

}  // namespace core::windows
