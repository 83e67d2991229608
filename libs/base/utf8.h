#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one UTF-8 coder of the program. Decoding reports a malformed sequence instead of deciding
// what to do with it, so each caller keeps its own rule: one refuses the text, another shows
// U+FFFD in its place.
namespace lxbase {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

enum class Utf8Fault {
    NONE,
    BAD_LEAD_BYTE,     // a continuation byte or 0xF8..0xFF where a sequence should begin
    TRUNCATED,         // the sequence ends early: input runs out or a byte is no continuation byte
    INVALID_SEQUENCE,  // overlong, a surrogate, or past U+10FFFF
};

struct Utf8Step {
    char32_t code_point;  // REPLACEMENT_CHARACTER when `fault` is not NONE
    size_t length;        // bytes used; 1 for a malformed sequence, so decoding resumes at the next byte
    Utf8Fault fault;
};

// Decodes the code point that starts at `text[at]`; `at` must be less than `text.size()`.
Utf8Step decode_utf8_at(std::string_view text, size_t at);

// A short English description of a fault, for error messages ("truncated UTF-8 sequence").
const char* describe(Utf8Fault fault);

// Appends the UTF-8 form of `code_point`, which must be at most U+10FFFF.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace lxbase
