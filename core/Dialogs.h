#pragma once

#include <cstdint>
#include <string>

namespace core {

// A modal file dialog: Execute shows it and tells whether the user confirmed.
// FileName is the chosen name in the system's 8-bit encoding, kept between uses.
class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    virtual bool Execute() = 0;
    virtual std::string FileName() const = 0;
};

// Identifies the window that owns a message box; it owns nothing.
using WindowHandle = std::uintptr_t;

inline constexpr unsigned MB_OK = 0x0;

// A modal message box; texts are UTF-8. Returns the button the user pressed.
class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    virtual int MessageBoxA(WindowHandle owner,
                            const std::string& text,
                            const std::string& caption,
                            unsigned flags) = 0;
};

// The user's locale setting, as far as the count line's conversion needs it.
class IUserLocale {
public:
    virtual ~IUserLocale() = default;
    virtual char DecimalSeparator() const = 0;
};

}  // namespace core
