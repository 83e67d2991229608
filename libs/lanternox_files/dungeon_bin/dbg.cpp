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

#include <map>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"

namespace lanternox_files {

namespace {

// Passed to read_format_header and write_format_header; only this magic and version 1 are read
// back.
constexpr char DBG_MAGIC[4] = {'L', 'X', 'D', 'G'};
constexpr uint16_t DBG_VERSION = 1;

}  // namespace

// Cell (3, 2) is index 2 * 32 + 3 = 67. mappings is public, so its size is checked too; chunk_idx
// is stored unchecked, and to_image skips numbers past the chunks.
void Dbg::place_chunk(size_t x, size_t y, uint16_t chunk_idx) {
    if (x >= DBG_WIDTH_AND_HEIGHT || y >= DBG_WIDTH_AND_HEIGHT ||
        mappings.size() != DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT) {
        throw Error("DBG: cell (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the background");
    }
    mappings[y * DBG_WIDTH_AND_HEIGHT + x] = chunk_idx;
}

// Cell i is drawn at (i mod 32, i div 32) times DPC_CHUNK_PX pixels; the bound on both sizes keeps
// a short mappings vector from being overrun.
lximage::Image Dbg::to_image(const Dpc& dpc, const Dpci& dpci, const std::vector<Palette>& palettes) const {
    constexpr int SIDE = static_cast<int>(DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX;
    auto image = lximage::Image::new_indexed(SIDE, SIDE, joined_colour_table(palettes));
    for (size_t i = 0; i < mappings.size() && i < DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT; ++i) {
        const uint16_t chunk = mappings[i];
        // Skipped cells keep the image's initial pixels, which the header gives as colour index 0.
        if (chunk == 0 || chunk >= dpc.chunks.size()) continue;
        dpc.draw_chunk(chunk, dpci, image, static_cast<int>(i % DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX,
                       static_cast<int>(i / DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX);
    }
    return image;
}

void Dbg::from_image(Dpc& dpc, Dpci& dpci, Dpl& dpl, const lximage::Image& image, bool share_equal_chunks) {
    constexpr int SIDE = static_cast<int>(DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX;
    constexpr size_t PER_CHUNK = DBG_TILING_DIM * DBG_TILING_DIM;
    // Checks the image and finds its tiles, in chunk order; throws before anything is changed.
    TiledImage converted = lanternox_files::from_image(image, DPL_PAL_LEN, DPL_MAX_PAL, BPC_TILE_DIM, SIDE, SIDE,
                                                       DBG_TILING_DIM, DBG_TILING_DIM);
    // The image is indexed, so data() holds one colour index per pixel, row after row of SIDE
    // pixels; the converter has already checked the size.
    const auto pixels = image.data();
    auto pixel = [&](int x, int y) { return pixels[static_cast<size_t>(y) * SIDE + static_cast<size_t>(x)]; };

    // The placeholder makes the first real chunk number 1, since 0 means no chunk in the map.
    std::vector<DpcChunk> chunks(1);  // chunk 0: no chunk
    // Cells skipped as empty keep chunk 0.
    std::vector<uint16_t> new_mappings(DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT, 0);
    // Maps a chunk's nine tilemap entries, as integers, to the first chunk number that had them.
    std::map<std::array<uint16_t, PER_CHUNK>, uint16_t> known;
    for (size_t cell = 0; cell < new_mappings.size(); ++cell) {
        const int x0 = static_cast<int>(cell % DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX;
        const int y0 = static_cast<int>(cell / DBG_WIDTH_AND_HEIGHT) * DPC_CHUNK_PX;
        // The scan stops at the first non-zero pixel, so empty stays true only when the whole cell
        // is colour index 0.
        bool empty = true;
        for (int y = y0; y < y0 + DPC_CHUNK_PX && empty; ++y) {
            for (int x = x0; x < x0 + DPC_CHUNK_PX && empty; ++x) empty = pixel(x, y) == 0;
        }
        if (empty) continue;
        DpcChunk chunk;
        std::array<uint16_t, PER_CHUNK> key{};
        for (size_t i = 0; i < PER_CHUNK; ++i) {
            // The converter's tilemap holds nine entries per cell in chunk order; tile i of the
            // chunk lies at (i mod 3, i div 3) tiles from the cell's corner.
            TilemapEntry entry = converted.tilemap[cell * PER_CHUNK + i];
            // A tile of colour 0 only fits every palette: keep the palette its pixels are in, so
            // that it is drawn with the same colour as before.
            const int tx = x0 + static_cast<int>(i % DBG_TILING_DIM) * BPC_TILE_DIM;
            const int ty = y0 + static_cast<int>(i / DBG_TILING_DIM) * BPC_TILE_DIM;
            if (converted.tiles[entry.idx] == Tile{}) {
                // A pixel index of 2 * DPL_PAL_LEN gives palette 2; an index past the first
                // DPL_MAX_PAL palettes leaves the converter's palette.
                const size_t palette = pixel(tx, ty) / DPL_PAL_LEN;
                if (palette < DPL_MAX_PAL) entry.pal_idx = static_cast<uint8_t>(palette);
            }
            chunk[i] = entry;
            // The key is built after the palette adjustment, so blank tiles in different palettes
            // make different chunks.
            key[i] = entry.to_int();
        }
        if (share_equal_chunks) {
            if (auto it = known.find(key); it != known.end()) {
                new_mappings[cell] = it->second;
                continue;
            }
            // The number is chunks.size() before the push, which is the index the chunk gets just
            // below.
            known.emplace(key, static_cast<uint16_t>(chunks.size()));
        }
        // At most 1024 chunks plus the placeholder, so the number always fits a u16.
        new_mappings[cell] = static_cast<uint16_t>(chunks.size());
        chunks.push_back(chunk);
    }
    // Nothing below throws: the four change together.
    dpc.chunks = std::move(chunks);
    // The tiles and palettes come wholesale from the converter and replace all earlier ones in
    // dpci and dpl.
    dpci.tiles = std::move(converted.tiles);
    dpl.palettes = std::move(converted.palettes);
    mappings = std::move(new_mappings);
}

std::shared_ptr<Dbg> Dbg::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "DBG");
    read_format_header(r, DBG_MAGIC, DBG_VERSION);
    const uint8_t width = r.u8("width");
    const uint8_t height = r.u8("height");
    // Offset 6 is the width byte, the first of the two.
    if (width != DBG_WIDTH_AND_HEIGHT || height != DBG_WIDTH_AND_HEIGHT) r.fail("size", 6, "is not 32 x 32 chunks");
    auto dbg = std::make_shared<Dbg>();
    // mappings starts with 1024 numbers, so exactly 1024 u16 are read, row after row.
    for (auto& chunk : dbg->mappings) chunk = r.u16("mappings");
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return dbg;
}

std::vector<uint8_t> Dbg::write() const {
    // mappings is public and could have been resized, and the file holds exactly 32 x 32 numbers.
    if (mappings.size() != DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT) {
        throw Error("DBG cannot be written: it must hold 32 x 32 chunk numbers");
    }
    lxbase::ByteWriter w;
    write_format_header(w, DBG_MAGIC, DBG_VERSION);
    // Width and height, both 32 as the reader requires.
    w.u8(DBG_WIDTH_AND_HEIGHT);
    w.u8(DBG_WIDTH_AND_HEIGHT);
    for (uint16_t chunk : mappings) w.u16(chunk);
    return w.take();
}

}  // namespace lanternox_files
