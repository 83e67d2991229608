// Dungeon chunks (DPC), version 1 (little-endian):
// | offset | size  | field                                                  |
// |--------|-------|--------------------------------------------------------|
// | 0      | 4     | magic "LXDC"                                           |
// | 4      | 2     | version (1)                                            |
// | 6      | 2     | reserved, 0                                            |
// | 8      | 4     | chunk count c (at most 65536)                          |
// | 12     | 18 c  | chunks: 9 tile-map words each, row by row              |
// The last chunk ends the file. Tile-map word: bits 0-9 tile, 10 mirror x, 11 mirror y, 12-15
// palette.
#include "lanternox_files/dungeon_bin/dpc.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"

namespace lanternox_files {

namespace {

constexpr char DPC_MAGIC[4] = {'L', 'X', 'D', 'C'};
constexpr uint16_t DPC_VERSION = 1;
// A value-initialised Tile. It is drawn for a tile number past the DPCI's tiles, and
// image_to_chunks compares against it to find tiles of colour 0 only.
const Tile BLANK_TILE{};

}  // namespace

// Entry i of a chunk goes to tile column i % 3 and row i / 3; e.g. entry 5 lands at (x + 2 x
// BPC_TILE_DIM, y + BPC_TILE_DIM).
void Dpc::draw_chunk(size_t chunk_idx, const Dpci& dpci, lximage::Image& image, int x, int y) const {
    if (chunk_idx >= chunks.size()) {
        throw Error("DPC: chunk " + std::to_string(chunk_idx) + " does not exist (" + std::to_string(chunks.size()) +
                    " chunks)");
    }
    const DpcChunk& chunk = chunks[chunk_idx];
    for (size_t i = 0; i < chunk.size(); ++i) {
        const TilemapEntry& e = chunk[i];
        // A tile number past dpci.tiles draws BLANK_TILE instead of failing. The palette number,
        // masked to 4 bits, moves every colour index up by pal_idx x BPL_IMG_PAL_LEN.
        const Tile& tile = e.idx < dpci.tiles.size() ? dpci.tiles[e.idx] : BLANK_TILE;
        draw_tile_indexed(image, tile, x + static_cast<int>(i % DPC_TILING_DIM) * BPC_TILE_DIM,
                          y + static_cast<int>(i / DPC_TILING_DIM) * BPC_TILE_DIM, e.flip_x, e.flip_y,
                          static_cast<uint8_t>((e.pal_idx & 0xf) * BPL_IMG_PAL_LEN));
    }
}

lximage::Image Dpc::single_chunk_to_image(size_t chunk_idx, const Dpci& dpci,
                                          const std::vector<Palette>& palettes) const {
    auto image = lximage::Image::new_indexed(DPC_CHUNK_PX, DPC_CHUNK_PX, joined_colour_table(palettes));
    draw_chunk(chunk_idx, dpci, image, 0, 0);
    return image;
}

lximage::Image Dpc::chunks_to_image(const Dpci& dpci, const std::vector<Palette>& palettes,
                                    size_t chunks_per_row) const {
    // Zero would divide by zero below, so it is taken as one chunk a row.
    if (chunks_per_row == 0) chunks_per_row = 1;
    const size_t count = chunks.size();
    // E.g. 20 chunks at 16 a row give 16 columns and 2 rows, and 3 chunks give 3 columns and 1
    // row; no chunks still give one chunk's space.
    const size_t columns = std::max<size_t>(1, std::min(count, chunks_per_row));
    const size_t rows = std::max<size_t>(1, (count + chunks_per_row - 1) / chunks_per_row);
    auto image = lximage::Image::new_indexed(static_cast<int>(columns) * DPC_CHUNK_PX,
                                             static_cast<int>(rows) * DPC_CHUNK_PX, joined_colour_table(palettes));
    for (size_t c = 0; c < count; ++c) {
        draw_chunk(c, dpci, image, static_cast<int>(c % chunks_per_row) * DPC_CHUNK_PX,
                   static_cast<int>(c / chunks_per_row) * DPC_CHUNK_PX);
    }
    return image;
}

std::pair<std::vector<Tile>, std::vector<Palette>> Dpc::image_to_chunks(const lximage::Image& image) {
    // The loop below reads the tilemap as nine consecutive entries per chunk, which the extra 3 x
    // 3 tiling passed here provides.
    TiledImage converted = from_image(image, DPL_PAL_LEN, DPL_MAX_PAL, BPC_TILE_DIM, image.width(), image.height(),
                                      DPC_TILING_DIM, DPC_TILING_DIM);
    const size_t count = converted.tilemap.size() / (DPC_TILING_DIM * DPC_TILING_DIM);
    // Checked before anything is assigned, so on failure the chunks stay as they were.
    if (count > DPC_MAX_CHUNKS) {
        throw UserValueError("The image holds " + std::to_string(count) + " chunks; at most " +
                             std::to_string(DPC_MAX_CHUNKS) + " fit.");
    }
    // A tile of colour 0 only fits every palette; keep the palette its pixels are drawn in, so an
    // exported image comes back with the same colour indices.
    const int tiles_per_row = image.width() / BPC_TILE_DIM;
    // With 8-pixel tiles, a 384-pixel-wide image has 48 tiles to a row, so 16 chunks to a row.
    const int chunks_per_row = tiles_per_row / static_cast<int>(DPC_TILING_DIM);
    const auto pixels = image.data();
    std::vector<DpcChunk> result(count);
    for (size_t i = 0; i < converted.tilemap.size(); ++i) {
        TilemapEntry entry = converted.tilemap[i];
        const size_t c = i / 9;
        const size_t in_chunk = i % 9;
        if (converted.tiles[entry.idx] == BLANK_TILE) {
            // Position of the tile in the whole image, counted in tiles; e.g. entry 4 of chunk 17,
            // at 16 chunks a row, is tile (4, 4).
            const int tx =
                static_cast<int>(c % static_cast<size_t>(chunks_per_row)) * 3 + static_cast<int>(in_chunk % 3);
            const int ty =
                static_cast<int>(c / static_cast<size_t>(chunks_per_row)) * 3 + static_cast<int>(in_chunk / 3);
            // The palette is read from the tile's top-left pixel; e.g. index 37 divided by 16
            // colours gives palette 2.
            const size_t palette = pixels[static_cast<size_t>(ty * BPC_TILE_DIM) * static_cast<size_t>(image.width()) +
                                          static_cast<size_t>(tx * BPC_TILE_DIM)] /
                                   DPL_PAL_LEN;
            // A pixel past the DPL_MAX_PAL palettes leaves the palette that from_image chose.
            if (palette < DPL_MAX_PAL) entry.pal_idx = static_cast<uint8_t>(palette);
        }
        result[c][in_chunk] = entry;
    }
    // The old chunks are replaced only now, after every entry is built.
    chunks = std::move(result);
    return {std::move(converted.tiles), std::move(converted.palettes)};
}

std::shared_ptr<Dpc> Dpc::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "DPC");
    read_format_header(r, DPC_MAGIC, DPC_VERSION);
    r.skip(2, "reserved");
    const uint32_t count = r.u32("chunk count");
    // The limit is checked first, and then the count is checked against 18 bytes a chunk.
    if (count > DPC_MAX_CHUNKS) r.fail("chunk count", 8, "is above 65536");
    r.checked_count(count, 9 * 2, "chunk count");
    auto dpc = std::make_shared<Dpc>();
    dpc->chunks.resize(count);
    for (DpcChunk& chunk : dpc->chunks) {
        // Nine words fill a chunk in row order, matching the layout draw_chunk uses.
        for (TilemapEntry& entry : chunk) entry = TilemapEntry::from_int(r.u16("chunks"));
    }
    // Trailing bytes make the file invalid rather than being ignored.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return dpc;
}

std::vector<uint8_t> Dpc::write() const {
    // The chunk count must fit the same 65536 limit that read enforces.
    if (chunks.size() > DPC_MAX_CHUNKS) throw Error("DPC cannot be written: more than 65536 chunks");
    lxbase::ByteWriter w;
    write_format_header(w, DPC_MAGIC, DPC_VERSION);
    w.u16(0);
    w.u32(static_cast<uint32_t>(chunks.size()));
    for (const DpcChunk& chunk : chunks) {
        for (const TilemapEntry& entry : chunk) {
            // A tile number past the 10-bit field or a palette past the 4-bit field could not be
            // packed into the word.
            if (entry.idx >= MAX_TILES || entry.pal_idx > 15)
                throw Error("DPC cannot be written: an entry is out of range");
            w.u16(entry.to_int());
        }
    }
    return w.take();
}

}  // namespace lanternox_files
