#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lanternox_files {

// Converts between the UTF-8 the editor keeps texts in and the byte encoding of a game's string
// files. The static data names the encoding of each edition.
class StringCodec {
public:
    enum class Kind { UTF8, CP1252, LATIN1 };

    // The codec of an encoding name ("cp1252", "windows-1252", "latin-1", "iso-8859-1", "utf-8";
    // case and "-"/"_" do not matter). Throws lanternox_files::Error for other names.
    static const StringCodec& for_name(std::string_view encoding);
    static bool is_supported(std::string_view encoding);

    Kind kind() const { return codec_kind; }
    const char* name() const;

    // UTF-8 to the encoding. Throws StringCodecError for invalid UTF-8 or a character the
    // encoding cannot hold, naming the character.
    std::vector<uint8_t> encode(std::string_view utf8) const;
    // The encoding to UTF-8. Throws StringCodecError for bytes the encoding does not define.
    std::string decode(std::span<const uint8_t> bytes) const;

private:
    explicit StringCodec(Kind kind) : codec_kind(kind) {}
    Kind codec_kind;
};

}  // namespace lanternox_files
