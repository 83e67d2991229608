// Background picture, version 1 (little-endian):
// | offset | size   | field                                                         |
// |--------|--------|---------------------------------------------------------------|
// | 0      | 4      | magic "LXBP"                                                  |
// | 4      | 2      | version (1)                                                   |
// | 6      | 2      | tile count t (0..1024)                                        |
// | 8      | 768    | 16 palettes of 16 colours, 3 bytes R, G, B each               |
// | 776    | 32 t   | tiles, 4 bits a pixel, low nibble first                       |
// |        | 1536   | tile map: 32 x 24 words, row by row (bits 0-9 tile, 10 mirror |
// |        |        | x, 11 mirror y, 12-15 palette)                                |
// The tile map ends the file.
#include "lanternox_files/bgp/bgp_handler.h"

#include <cstring>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/tiled_image/tile_io.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

constexpr char BGP_MAGIC[4] = {'L', 'X', 'B', 'P'};
constexpr uint16_t BGP_VERSION = 1;
// 16 colours × 3 bytes = 48 bytes a palette, and 16 palettes make the 768 bytes of the layout.
constexpr size_t PAL_BYTES = BPL_IMG_PAL_LEN * 3;
constexpr size_t ENTRIES = size_t{BGP_WIDTH_TILES} * BGP_HEIGHT_TILES;

}  // namespace

namespace FileType {
// The shared handler instance behind FileType::BGP.
const BgpHandler BGP;
}

std::shared_ptr<Model> BgpHandler::deserialize_model(std::span<const uint8_t> data, const HandlerOptions&) const {
    lxbase::ByteReader r(data, "BGP");
    read_format_header(r, BGP_MAGIC, BGP_VERSION);
    auto bgp = std::make_shared<Bgp>();
    // The tile count sits at offset 6, ahead of the palettes, so it is read and checked first.
    const uint16_t tile_count = r.u16("tile count");
    if (tile_count > MAX_TILES) r.fail("tile count", 6, "is above 1024");
    // Each palette takes 48 bytes in file order.
    for (auto& palette : bgp->palettes) palette = r.vec(PAL_BYTES, "palettes");
    // Called for its check of tile_count against the bytes that remain, at 32 bytes a tile, before
    // reserve allocates.
    r.checked_count(tile_count, PACKED_TILE_SIZE, "tile count");
    bgp->tiles.reserve(tile_count);
    for (size_t i = 0; i < tile_count; ++i) bgp->tiles.push_back(read_packed_tile(r, "tiles"));
    // from_int splits each word into tile index, mirror bits and palette number.
    for (auto& entry : bgp->tilemap) entry = TilemapEntry::from_int(r.u16("tile map"));
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return bgp;
}

std::vector<uint8_t> BgpHandler::serialize_model(const Model& model, const HandlerOptions&) const {
    const auto& bgp = dynamic_cast<const Bgp&>(model);
    // These checks run before anything is written, so a bad model produces no bytes at all.
    if (bgp.palettes.size() != BPL_MAX_PAL || bgp.tiles.size() > MAX_TILES || bgp.tilemap.size() != ENTRIES) {
        throw Error("BGP cannot be written: it needs 16 palettes, at most 1024 tiles and 32 x 24 entries");
    }
    // Exact capacity: 8 header bytes + 768 palette bytes + 32 per tile + 1536 tile map bytes. For
    // example, 100 tiles give 8 + 768 + 3200 + 1536 = 5512 bytes.
    lxbase::ByteWriter w(8 + BPL_MAX_PAL * PAL_BYTES + bgp.tiles.size() * PACKED_TILE_SIZE + ENTRIES * 2);
    write_format_header(w, BGP_MAGIC, BGP_VERSION);
    w.u16(static_cast<uint16_t>(bgp.tiles.size()));
    for (const auto& palette : bgp.palettes) {
        if (palette.size() != PAL_BYTES) throw Error("BGP cannot be written: a palette is not of 16 colours");
        w.bytes(palette);
    }
    for (const auto& tile : bgp.tiles) {
        // write_packed_tile returns false when a pixel's colour does not fit in 4 bits.
        if (!write_packed_tile(w, tile)) throw Error("BGP cannot be written: a pixel's colour is above 15");
    }
    for (const auto& entry : bgp.tilemap) {
        // A tile index of 1024 or more would not fit in bits 0-9, and a palette above 15 would not
        // fit in bits 12-15.
        if (entry.idx >= MAX_TILES || entry.pal_idx > 15) throw Error("BGP cannot be written: an entry is out of range");
        w.u16(entry.to_int());
    }
    return w.take();
}

}  // namespace lanternox_files
