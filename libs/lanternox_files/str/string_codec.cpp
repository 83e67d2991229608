/*
 * Converts text between the program's UTF-8 strings and the byte encodings a string file may use:
 * UTF-8, Windows-1252 and Latin-1. for_name hands out one shared codec per encoding, chosen by a
 * normalized name. encode and decode then convert whole strings and throw StringCodecError with
 * the byte position of the first character or byte that cannot be converted. UTF-8 text is checked
 * but passed through unchanged.
 */
#include "lanternox_files/str/string_codec.h"

#include <array>
#include <cstdio>

#include "base/utf8.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/str/string_codec_error.h"

namespace lanternox_files {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; 0 marks the five bytes it leaves undefined.
constexpr std::array<char32_t, 32> CP1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Formats a code point as U+ with at least four uppercase hex digits, e.g. 0xE9 gives U+00E9.
std::string hex_code(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// Reads one code point at `at` and moves past it. Refuses truncated and overlong sequences,
// surrogates and values past U+10FFFF.
char32_t next_code_point(std::string_view text, size_t& at) {
    const lxbase::Utf8Step step = lxbase::decode_utf8_at(text, at);
    if (step.fault != lxbase::Utf8Fault::NONE) throw StringCodecError(lxbase::describe(step.fault), at);
    at += step.length;
    return step.code_point;
}

// Views the string's chars as unsigned bytes without copying, so encode can slice the original
// input.
std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Lowercases ASCII letters and drops hyphens and underscores, so "UTF-8", "utf_8" and "utf8" all
// give the same key.
std::string normalized(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
}

}  // namespace

const StringCodec& StringCodec::for_name(std::string_view encoding) {
    // Function-local statics give every caller the same three codec objects, so the returned
    // reference stays valid for the rest of the program.
    static const StringCodec utf8(Kind::UTF8), cp1252(Kind::CP1252), latin1(Kind::LATIN1);
    std::string key = normalized(encoding);
    if (key == "utf8") return utf8;
    if (key == "cp1252" || key == "windows1252") return cp1252;
    if (key == "latin1" || key == "iso88591") return latin1;
    throw Error("The string encoding '" + std::string(encoding) + "' is not supported.");
}

bool StringCodec::is_supported(std::string_view encoding) {
    try {
        for_name(encoding);
        return true;
    } catch (const Error&) {
        return false;
    }
}

const char* StringCodec::name() const {
    switch (codec_kind) {
        case Kind::UTF8:
            return "utf-8";
        case Kind::CP1252:
            return "cp1252";
        case Kind::LATIN1:
            return "latin-1";
    }
    return "?";
}

std::vector<uint8_t> StringCodec::encode(std::string_view utf8) const {
    std::span<const uint8_t> text = as_bytes(utf8);
    std::vector<uint8_t> out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = at;
        char32_t cp = next_code_point(utf8, at);
        if (codec_kind == Kind::UTF8) {
            // next_code_point has moved `at` past the sequence it read, so start..at covers
            // exactly its validated bytes, which UTF-8 output copies unchanged.
            out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(start),
                       text.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }
        int byte = -1;
        // ASCII and U+00A0..U+00FF map to the same byte in both single-byte encodings; Latin-1
        // also keeps U+0080..U+009F, which cp1252 uses for other characters. E.g. U+00E9 gives
        // byte 0xE9.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF) || (codec_kind == Kind::LATIN1 && cp <= 0xFF)) {
            byte = static_cast<int>(cp);
        } else if (codec_kind == Kind::CP1252) {
            // Reverse lookup in the table: U+20AC at index 0 gives byte 0x80. The undefined slots
            // hold 0 and never match, because code point 0 was already taken by the branch above.
            for (size_t i = 0; i < CP1252_HIGH.size(); ++i) {
                if (CP1252_HIGH[i] == cp) byte = static_cast<int>(0x80 + i);
            }
        }
        if (byte < 0) {
            std::string character;
            lxbase::append_utf8(character, cp);
            throw StringCodecError(
                "the character '" + character + "' (" + hex_code(cp) + ") cannot be written in " + name(), start);
        }
        out.push_back(static_cast<uint8_t>(byte));
    }
    return out;
}

std::string StringCodec::decode(std::span<const uint8_t> bytes) const {
    std::string out;
    out.reserve(bytes.size());
    if (codec_kind == Kind::UTF8) {
        size_t at = 0;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        while (at < text.size()) next_code_point(text, at);
        out.assign(text);
        return out;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t byte = bytes[i];
        char32_t cp = byte;
        // Only cp1252 remaps 0x80..0x9F; for Latin-1 each byte is its own code point, so decoding
        // never fails.
        if (codec_kind == Kind::CP1252 && byte >= 0x80 && byte < 0xA0) {
            cp = CP1252_HIGH[byte - 0x80];
            if (cp == 0) throw StringCodecError("a byte that cp1252 does not define", i);
        }
        lxbase::append_utf8(out, cp);
    }
    return out;
}

}  // namespace lanternox_files
