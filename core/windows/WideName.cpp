/*
 * Converts names between UTF-8 and UTF-16 through the Win32 converters; each direction calls once
 * to measure and again to fill a string of that size.
 */
#include "core/windows/WideName.h"

#include <windows.h>

namespace core::windows {

std::optional<std::wstring> WideName(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    if (utf8.find('\0') != std::string::npos || utf8.size() > 0x7FFFFFFF) return std::nullopt;
    const int size = static_cast<int>(utf8.size());
    // The explicit length, instead of -1, keeps a terminating NUL out of the count: the two bytes
    // of "é" give 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8Name(const std::wstring& wide) {
    if (wide.empty() || wide.size() > 0x7FFFFFFF) return {};
    const int size = static_cast<int>(wide.size());
    // Without WC_ERR_INVALID_CHARS an unpaired surrogate becomes U+FFFD instead of failing the
    // call.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace core::windows
