#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

class Dpci;

// Tiles per chunk side, and the edge of a chunk in pixels.
inline constexpr size_t DPC_TILING_DIM = 3;
inline constexpr int DPC_CHUNK_PX = static_cast<int>(DPC_TILING_DIM) * BPC_TILE_DIM;
// Chunk numbers are 16 bits wide.
inline constexpr size_t DPC_MAX_CHUNKS = 0x10000;

// The 3 x 3 tile mappings of one chunk, row by row.
using DpcChunk = std::array<TilemapEntry, DPC_TILING_DIM * DPC_TILING_DIM>;

// The chunks of a dungeon tileset or background. Rendered chunks are indexed images whose colour
// table is all palettes laid end to end (colour index = palette x 16 + colour), so a new colour
// table re-colours them. A tile number past the tiles draws a blank tile.
class Dpc : public Model {
public:
    std::vector<DpcChunk> chunks;

    // One chunk, 24 x 24 pixels. Error for a chunk that does not exist.
    lximage::Image single_chunk_to_image(size_t chunk_idx, const Dpci& dpci,
                                         const std::vector<Palette>& palettes) const;
    // Every chunk, `chunks_per_row` to a row.
    lximage::Image chunks_to_image(const Dpci& dpci, const std::vector<Palette>& palettes,
                                   size_t chunks_per_row = 16) const;
    // Takes over the chunks of an image laid out like chunks_to_image's, and returns the tiles
    // they now point at and the image's DPL_MAX_PAL palettes; the caller stores those. Fails with
    // UserValueError naming the tile (chunks unchanged) for anything the image cannot be stored
    // as, among it a tile in a palette past the DPL_MAX_PAL that exist.
    std::pair<std::vector<Tile>, std::vector<Palette>> image_to_chunks(const lximage::Image& image);

    // Writes the colour indices of one chunk into `image` with its top-left corner at (x, y).
    void draw_chunk(size_t chunk_idx, const Dpci& dpci, lximage::Image& image, int x, int y) const;

    static std::shared_ptr<Dpc> read(std::span<const uint8_t> data);
    std::vector<uint8_t> write() const;

    std::string to_string() const override { return "Dpc(" + std::to_string(chunks.size()) + " chunks)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Dpc>(*this); }
    friend bool operator==(const Dpc& a, const Dpc& b) { return a.chunks == b.chunks; }
};

}  // namespace lanternox_files
