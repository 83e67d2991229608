// Dungeon palettes (DPL), version 1 (little-endian):
// | offset | size  | field                                                  |
// |--------|-------|--------------------------------------------------------|
// | 0      | 4     | magic "LXDL"                                           |
// | 4      | 2     | version (1)                                            |
// | 6      | 2     | palette count p (at most 16; the game uses 12)         |
// | 8      | 48 p  | palettes: 16 colours each, 3 bytes R, G, B             |
// The last palette ends the file.
#include "lanternox_files/dungeon_bin/dpl.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char DPL_MAGIC[4] = {'L', 'X', 'D', 'L'};
constexpr uint16_t DPL_VERSION = 1;

}  // namespace

std::shared_ptr<Dpl> Dpl::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "DPL");
    read_format_header(r, DPL_MAGIC, DPL_VERSION);
    const uint16_t count = r.u16("palette count");
    if (count > BPL_MAX_PAL) r.fail("palette count", 6, "is above 16");
    auto dpl = std::make_shared<Dpl>();
    dpl->palettes.clear();
    for (size_t p = 0; p < count; ++p) {
        auto rgb = r.bytes_span(DPL_PAL_LEN * 3, "palettes");
        dpl->palettes.emplace_back(rgb.begin(), rgb.end());
    }
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return dpl;
}

std::vector<uint8_t> Dpl::write() const {
    if (palettes.size() > BPL_MAX_PAL) throw Error("DPL cannot be written: more than 16 palettes");
    lxbase::ByteWriter w;
    write_format_header(w, DPL_MAGIC, DPL_VERSION);
    w.u16(static_cast<uint16_t>(palettes.size()));
    for (const Palette& palette : palettes) {
        if (palette.size() != DPL_PAL_LEN * 3) throw Error("DPL cannot be written: a palette is not 16 colours");
        w.bytes(palette);
    }
    return w.take();
}

}  // namespace lanternox_files
