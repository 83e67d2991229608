// Dungeon tiles (DPCI), version 1 (little-endian):
// | offset | size  | field                                                  |
// |--------|-------|--------------------------------------------------------|
// | 0      | 4     | magic "LXDT"                                           |
// | 4      | 2     | version (1)                                            |
// | 6      | 2     | tile count t (at most 1024)                            |
// | 8      | 32 t  | tiles, 4 bits a pixel, row by row, low nibble first    |
// The last tile ends the file.
#include "lanternox_files/dungeon_bin/dpci.h"

#include <algorithm>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"
#include "lanternox_files/tiled_image/tile_io.h"

namespace lanternox_files {

namespace {

constexpr char DPCI_MAGIC[4] = {'L', 'X', 'D', 'T'};
constexpr uint16_t DPCI_VERSION = 1;

}  // namespace

// Every tile is drawn in the one palette `pal_idx`, so colour index = pal_idx x BPL_IMG_PAL_LEN +
// pixel. The palette is checked against BPL_MAX_PAL, not against how many palettes are passed.
lximage::Image Dpci::tiles_to_image(const std::vector<Palette>& palettes, size_t tiles_per_row, uint8_t pal_idx) const {
    if (pal_idx >= BPL_MAX_PAL) throw Error("DPCI: palette " + std::to_string(pal_idx) + " does not exist");
    // Zero per row is taken as one, which avoids a division by zero below.
    if (tiles_per_row == 0) tiles_per_row = 1;
    const size_t count = tiles.size();
    const size_t columns = std::max<size_t>(1, std::min(count, tiles_per_row));
    // E.g. 40 tiles at 16 a row give an image 16 tiles wide and 3 high; no tiles still give one
    // tile's space.
    const size_t rows = std::max<size_t>(1, (count + tiles_per_row - 1) / tiles_per_row);
    auto image =
        lximage::Image::new_indexed(static_cast<int>(columns) * DPCI_TILE_DIM, static_cast<int>(rows) * DPCI_TILE_DIM,
                                    joined_colour_table(palettes), static_cast<uint8_t>(pal_idx * BPL_IMG_PAL_LEN));
    const auto base = static_cast<uint8_t>(pal_idx * BPL_IMG_PAL_LEN);
    for (size_t i = 0; i < count; ++i) {
        draw_tile_indexed(image, tiles[i], static_cast<int>(i % tiles_per_row) * DPCI_TILE_DIM,
                          static_cast<int>(i / tiles_per_row) * DPCI_TILE_DIM, false, false, base);
    }
    return image;
}

void Dpci::image_to_tiles(const lximage::Image& image) {
    // The shared conversion checks the image and finds each cell's tile (mirrored tiles share one).
    const TiledImage converted =
        from_image(image, BPL_IMG_PAL_LEN, BPL_MAX_PAL, DPCI_TILE_DIM, image.width(), image.height());
    // The limit counts cells, not distinct tiles, since every cell becomes a tile. It is checked
    // before the tiles are replaced.
    if (converted.tilemap.size() > MAX_TILES) {
        throw UserValueError("The image holds " + std::to_string(converted.tilemap.size()) + " tiles; at most " +
                             std::to_string(MAX_TILES) + " fit.");
    }
    std::vector<Tile> result;
    result.reserve(converted.tilemap.size());
    // Each cell's shared tile is flipped back by its entry's flags. The result holds one tile per
    // cell, in row order, with duplicates included.
    for (const TilemapEntry& entry : converted.tilemap) {
        result.push_back(flipped(converted.tiles[entry.idx], entry.flip_x, entry.flip_y));
    }
    tiles = std::move(result);
}

std::shared_ptr<Dpci> Dpci::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "DPCI");
    read_format_header(r, DPCI_MAGIC, DPCI_VERSION);
    const uint16_t count = r.u16("tile count");
    // Checked before the count is matched against PACKED_TILE_SIZE bytes a tile.
    if (count > MAX_TILES) r.fail("tile count", 6, "is above 1024");
    r.checked_count(count, PACKED_TILE_SIZE, "tile count");
    auto dpci = std::make_shared<Dpci>();
    dpci->tiles.reserve(count);
    for (size_t i = 0; i < count; ++i) dpci->tiles.push_back(read_packed_tile(r, "tiles"));
    // Trailing bytes make the file invalid.
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return dpci;
}

std::vector<uint8_t> Dpci::write() const {
    // The count must fit the same 1024 limit that read enforces.
    if (tiles.size() > MAX_TILES) throw Error("DPCI cannot be written: more than 1024 tiles");
    lxbase::ByteWriter w;
    write_format_header(w, DPCI_MAGIC, DPCI_VERSION);
    w.u16(static_cast<uint16_t>(tiles.size()));
    for (const Tile& tile : tiles) {
        // write_packed_tile returns false when a pixel does not fit 4 bits, and the write stops
        // there.
        if (!write_packed_tile(w, tile)) throw Error("DPCI cannot be written: a pixel's colour is above 15");
    }
    return w.take();
}

}  // namespace lanternox_files
