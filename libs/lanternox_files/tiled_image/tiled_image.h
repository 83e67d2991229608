#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/image.h"

namespace lanternox_files {

// Edge of a map tile in pixels.
inline constexpr int BPC_TILE_DIM = 8;
// Colours per palette in the images that tiled graphics are exchanged as.
inline constexpr size_t BPL_IMG_PAL_LEN = 16;
// Palettes a tiled image may use at most.
inline constexpr size_t BPL_MAX_PAL = 16;
// Tile numbers are 10 bits wide.
inline constexpr size_t MAX_TILES = 1024;

// One 8x8 tile: colour numbers 0..15, row by row. Colour 0 is transparent in every palette.
using Tile = std::array<uint8_t, BPC_TILE_DIM * BPC_TILE_DIM>;
// One palette: red, green, blue of each colour in colour order (48 values for 16 colours).
using Palette = std::vector<uint8_t>;

// One cell of a tile map, as the game's 16-bit word: bits 0-9 the tile number, bit 10 mirror
// horizontally, bit 11 mirror vertically, bits 12-15 the palette number.
struct TilemapEntry {
    uint16_t idx = 0;
    bool flip_x = false;
    bool flip_y = false;
    uint8_t pal_idx = 0;

    uint16_t to_int() const {
        return static_cast<uint16_t>((idx & 0x3ff) | (flip_x ? 0x400 : 0) | (flip_y ? 0x800 : 0) | ((pal_idx & 0xf) << 12));
    }
    static TilemapEntry from_int(uint16_t word) {
        return {static_cast<uint16_t>(word & 0x3ff), (word & 0x400) != 0, (word & 0x800) != 0,
                static_cast<uint8_t>(word >> 12)};
    }
    friend bool operator==(const TilemapEntry&, const TilemapEntry&) = default;
};

// The tile mirrored as asked.
Tile flipped(const Tile& tile, bool flip_x, bool flip_y);

// 256 colours: the palettes laid end to end, 16 colours each; missing colours are black. Every
// colour is opaque: what is transparent is decided by colour number, not by the table.
std::vector<lximage::Rgba> joined_colour_table(const std::vector<Palette>& palettes);
// The 16 colours of one palette, as above.
std::vector<lximage::Rgba> palette_colour_table(const Palette& palette);

// The palettes with every colour made unique across all of them: a colour equal to one before it
// (in palette order, then colour order) is shifted by the smallest steps of its components that
// make it new. Editors need this where a colour is looked up to find its index.
std::vector<Palette> make_palette_colors_unique(const std::vector<Palette>& palettes);

// Writes `tile` into an indexed image with its top-left corner at (x, y), each pixel as
// `base` + colour number. Colour 0 is written too unless `skip_transparent`. The tile must lie
// inside the image.
void draw_tile_indexed(lximage::Image& image, const Tile& tile, int x, int y, bool flip_x, bool flip_y, uint8_t base,
                       bool skip_transparent = false);

// What an image becomes as tiles: the distinct tiles, one entry per 8x8 cell of the image (in
// chunk order: chunk by chunk, row by row, and inside a chunk its tiles row by row), and the
// palettes.
struct TiledImage {
    std::vector<Tile> tiles;
    std::vector<TilemapEntry> tilemap;
    std::vector<Palette> palettes;  // always `max_pal` palettes of `pal_len` colours
};

// Cuts an indexed image into tiles. Colour index i stands for colour i mod `pal_len` of palette
// i div `pal_len`; colour 0 of any palette is transparency and fits every tile. Each tile must
// use one palette below `max_pal`; tiles equal to another one mirrored share it. The image must
// be `width` x `height`, a whole number of chunks of `chunk_w` x `chunk_h` tiles of `tile_dim`
// pixels. Fails with UserValueError (saying which tile and why) for an RGBA image, a wrong
// size, a tile with more than `pal_len` colours or with colours of two palettes, a palette at or
// past `max_pal`, or more than MAX_TILES distinct tiles. Only 8-pixel tiles of 16-colour palettes
// exist; other values throw Error.
TiledImage from_image(const lximage::Image& image, size_t pal_len, size_t max_pal, int tile_dim, int width, int height,
                      int chunk_w = 1, int chunk_h = 1);

}  // namespace lanternox_files
