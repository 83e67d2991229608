/*
 * Decodes one UTF-8 sequence at a time and encodes code points. A malformed sequence comes back as
 * a fault value with a one-byte step, never as an exception.
 */
#include "base/utf8.h"

namespace lxbase {

Utf8Step decode_utf8_at(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    auto malformed = [](Utf8Fault fault) { return Utf8Step{REPLACEMENT_CHARACTER, 1, fault}; };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, Utf8Fault::NONE};
    size_t extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte's high bits give the number of continuation bytes and its low bits the start
    // of the code point. `min` is the smallest value that needs that length.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        // Continuation bytes 0x80..0xBF and the bytes 0xF8..0xFF end up here.
        return malformed(Utf8Fault::BAD_LEAD_BYTE);
    }
    for (size_t k = 1; k <= extra; ++k) {
        // The end of the text is checked before each byte is read, so a sequence cut off at the
        // end never reads past it. That case and a non-continuation byte both report TRUNCATED.
        if (at + k >= text.size() || (byte(at + k) & 0xC0) != 0x80) return malformed(Utf8Fault::TRUNCATED);
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    // Examples: C0 80 decodes to 0, below min 0x80, so it is overlong; ED A0 80 decodes to 0xD800,
    // a surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return malformed(Utf8Fault::INVALID_SEQUENCE);
    return {cp, extra + 1, Utf8Fault::NONE};
}

const char* describe(Utf8Fault fault) {
    switch (fault) {
        case Utf8Fault::NONE:
            return "valid UTF-8";
        case Utf8Fault::BAD_LEAD_BYTE:
            return "invalid UTF-8 lead byte";
        case Utf8Fault::TRUNCATED:
            return "truncated UTF-8 sequence";
        case Utf8Fault::INVALID_SEQUENCE:
            return "invalid UTF-8 sequence";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

void append_utf8(std::string& out, char32_t code_point) {
    const char32_t cp = code_point;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace lxbase
