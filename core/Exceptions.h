#pragma once

#include <stdexcept>
#include <string>

namespace core {

// Errors that leave a command and reach the application's error display.
// Messages are UTF-8.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text-to-float conversion found no number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The load command could not open its file.
class EFileOpenError : public Exception {
public:
    using Exception::Exception;
};

// The load command could not read its file to the end.
class EFileReadError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace core
