#pragma once

#include <stdexcept>
#include <string>

namespace lxbase {

// Base of every failure our libraries raise. It records the call stack at the throw site so
// error reports can show where a failure started, not only where it was caught.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);
    const std::string& backtrace() const { return trace; }

private:
    std::string trace;
};

// A game file, ROM image or import file that does not decode: truncated, hostile or simply
// not of the expected kind. `kind` names the format ("BMA", "NDS", "PNG" ...).
class FormatError : public Error {
public:
    FormatError(std::string kind, const std::string& message);
    const std::string& kind() const { return format_kind; }

private:
    std::string format_kind;
};

// A readable rendering of the current call stack, innermost frame first.
std::string capture_backtrace(int skip_frames = 0);

}  // namespace lxbase
