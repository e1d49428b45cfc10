#pragma once

#include <optional>
#include <streambuf>

namespace core {

// Takes doubles from a stream buffer one at a time, exactly as formatted
// extraction of a double (`std::istream >> double`) does in the classic
// locale: leading white space is skipped, then the longest run of sign,
// digits, one ".", and an exponent after a digit is taken; the run must form
// a finite number. Unlike the stream, it keeps only a bounded part of a run,
// so a number millions of digits long is read in constant memory.
// Once an extraction fails, every later one fails as well.
class NumberExtractor {
public:
    // `failed`: the stream had already failed, so nothing more is extracted.
    NumberExtractor(std::streambuf& source, bool failed);

    std::optional<double> Next();
    bool Failed() const { return failed_; }

private:
    std::optional<double> Fail();

    std::streambuf& source_;
    bool failed_;
};

}  // namespace core
