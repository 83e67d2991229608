/*
 * Every Error captures and demangles the call stack in its constructor, so a FormatError carries
 * the place it was thrown. FormatError puts its format kind in front of the message.
 */
#include "base/error.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "base/demangle.h"

namespace lxbase {

namespace {

// backtrace_symbols gives "binary(mangled+0x1f) [0xaddr]"; demangle the middle part.
std::string demangle_frame(const char* frame) {
    std::string text(frame);
    auto open = text.find('(');
    // The search for '+' starts after '(' so that a '+' in the binary's path is not taken. An
    // empty name, as in "bin(+0x1f)", is returned untouched.
    auto plus = text.find('+', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return text;
    std::string mangled = text.substr(open + 1, plus - open - 1);
    return text.substr(0, open + 1) + demangle(mangled.c_str()) + text.substr(plus);
}

}  // namespace

std::string capture_backtrace(int skip_frames) {
    // At most 64 frames are kept; the outer frames of deeper stacks are dropped.
    void* frames[64];
    int count = ::backtrace(frames, 64);
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    std::string out;
    if (!symbols) return out;
    // The +1 skips capture_backtrace's own frame. Error passes 1 so that its constructor is
    // skipped as well.
    for (int i = skip_frames + 1; i < count; ++i) {
        out += "  at ";
        out += demangle_frame(symbols.get()[i]);
        out += '\n';
    }
    return out;
}

Error::Error(const std::string& message) : std::runtime_error(message), trace(capture_backtrace(1)) {}

FormatError::FormatError(std::string kind, const std::string& message)
    : Error(kind + ": " + message), format_kind(std::move(kind)) {}

}  // namespace lxbase
