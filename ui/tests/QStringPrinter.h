#pragma once

#include <QString>
#include <ostream>

// Readable test output for Qt strings. Every file that compares QStrings
// includes this, so that gtest's printer for them is one and the same
// everywhere; otherwise the linker may keep one that prints raw bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
