#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

// Edge of a dungeon tile in pixels.
inline constexpr int DPCI_TILE_DIM = BPC_TILE_DIM;

// The tiles of a dungeon tileset or background (at most MAX_TILES, as tile numbers are 10 bits).
class Dpci : public Model {
public:
    std::vector<Tile> tiles;

    // All tiles, `tiles_per_row` to a row, in palette `pal_idx` (colour index = pal_idx x 16 +
    // colour), over all palettes laid end to end. Error for a palette number above 15.
    lximage::Image tiles_to_image(const std::vector<Palette>& palettes, size_t tiles_per_row = 16,
                                  uint8_t pal_idx = 0) const;
    // Replaces the tiles by those of an indexed image, row by row (each 8x8 cell one tile, colour =
    // index mod 16). UserValueError (tiles unchanged) for an image that is no whole number of
    // tiles, a tile with colours of two palettes, or more than MAX_TILES tiles.
    void image_to_tiles(const lximage::Image& image);

    static std::shared_ptr<Dpci> read(std::span<const uint8_t> data);
    std::vector<uint8_t> write() const;

    std::string to_string() const override { return "Dpci(" + std::to_string(tiles.size()) + " tiles)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Dpci>(*this); }
    friend bool operator==(const Dpci& a, const Dpci& b) { return a.tiles == b.tiles; }
};

}  // namespace lanternox_files
