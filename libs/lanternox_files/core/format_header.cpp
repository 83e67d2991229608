/*
 * Reads and checks, or writes, the magic and version that open our formats, through the shared
 * byte reader and writer.
 */
#include "lanternox_files/core/format_header.h"

#include <cstring>
#include <string>

namespace lanternox_files {

void read_format_header(lxbase::ByteReader& r, const char (&magic)[4], uint16_t version) {
    auto read_magic = r.bytes_span(4, "magic");
    // The magic sits at offset 0 and the version right after it at offset 4; these are the
    // positions the failures report.
    if (std::memcmp(read_magic.data(), magic, 4) != 0) r.fail("magic", 0, "is not " + std::string(magic, 4));
    const uint16_t read_version = r.u16("version");
    if (read_version != version) r.fail("version", 4, "is unsupported (" + std::to_string(read_version) + ")");
}

void write_format_header(lxbase::ByteWriter& w, const char (&magic)[4], uint16_t version) {
    for (char c : magic) w.u8(static_cast<uint8_t>(c));
    w.u16(version);
}

}  // namespace lanternox_files
