// Dungeon background chunk map (DBG), version 1 (little-endian):
// | offset | size | field                                                    |
// |--------|------|----------------------------------------------------------|
// | 0      | 4    | magic "LXDG"                                             |
// | 4      | 2    | version (1)                                              |
// | 6      | 1    | width in chunks (32)                                     |
// | 7      | 1    | height in chunks (32)                                    |
// | 8      | 2048 | 1024 u16 chunk numbers, row after row; 0 is no chunk     |
// The file is exactly 2056 bytes.
#include "lanternox_files/dungeon_bin/dbg.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"

namespace lanternox_files {

namespace {

constexpr char DBG_MAGIC[4] = {'L', 'X', 'D', 'G'};
constexpr uint16_t DBG_VERSION = 1;

}  // namespace

void Dbg::place_chunk(size_t x, size_t y, uint16_t chunk_idx) {
    if (x >= DBG_WIDTH_AND_HEIGHT || y >= DBG_WIDTH_AND_HEIGHT ||
        mappings.size() != DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT) {
        throw Error("DBG: cell (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the background");
    }
    mappings[y * DBG_WIDTH_AND_HEIGHT + x] = chunk_idx;
}

lximage::Image Dbg::to_image(const Dpc& dpc, const Dpci& dpci, const std::vector<Palette>& palettes) const {
    constexpr int SIDE = static_cast<int>(DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX;
    auto image = lximage::Image::new_indexed(SIDE, SIDE, joined_colour_table(palettes));
    for (size_t i = 0; i < mappings.size() && i < DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT; ++i) {
        const uint16_t chunk = mappings[i];
        if (chunk == 0 || chunk >= dpc.chunks.size()) continue;
        dpc.draw_chunk(chunk, dpci, image, static_cast<int>(i % DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX,
                       static_cast<int>(i / DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX);
    }
    return image;
}

std::shared_ptr<Dbg> Dbg::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "DBG");
    read_format_header(r, DBG_MAGIC, DBG_VERSION);
    const uint8_t width = r.u8("width");
    const uint8_t height = r.u8("height");
    if (width != DBG_WIDTH_AND_HEIGHT || height != DBG_WIDTH_AND_HEIGHT) r.fail("size", 6, "is not 32 x 32 chunks");
    auto dbg = std::make_shared<Dbg>();
    for (auto& chunk : dbg->mappings) chunk = r.u16("mappings");
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return dbg;
}

std::vector<uint8_t> Dbg::write() const {
    if (mappings.size() != DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT) {
        throw Error("DBG cannot be written: it must hold 32 x 32 chunk numbers");
    }
    lxbase::ByteWriter w;
    write_format_header(w, DBG_MAGIC, DBG_VERSION);
    w.u8(DBG_WIDTH_AND_HEIGHT);
    w.u8(DBG_WIDTH_AND_HEIGHT);
    for (uint16_t chunk : mappings) w.u16(chunk);
    return w.take();
}

}  // namespace lanternox_files
