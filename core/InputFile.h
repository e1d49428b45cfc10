#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>

namespace core {

// Opens a file by name for reading; nullptr when it cannot or may not be
// read. An I/O error while reading puts the stream into its bad state.
using FileOpener = std::function<std::unique_ptr<std::istream>(const std::string& name)>;

// A regular file opened for reading. Anything else that a name can stand
// for (a FIFO, a socket, a device, a folder) is refused at once: opening and
// reading those can wait forever or never end.
std::unique_ptr<std::istream> OpenInputFile(const std::string& name);

}  // namespace core
