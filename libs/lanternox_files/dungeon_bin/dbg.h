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

class Dpc;
class Dpci;
class Dpl;

// Tiles per chunk side, and the width and height of a background in chunks.
inline constexpr size_t DBG_TILING_DIM = 3;
inline constexpr size_t DBG_WIDTH_AND_HEIGHT = 32;

// The chunk map of a dungeon background: one chunk number per cell, row after row. Chunk 0 is no
// chunk: nothing is drawn there, and neither is anything for a number past the chunks.
class Dbg : public Model {
public:
    std::vector<uint16_t> mappings = std::vector<uint16_t>(DBG_WIDTH_AND_HEIGHT * DBG_WIDTH_AND_HEIGHT);

    // Sets the chunk of the cell in chunk column x and chunk row y; Error outside the background.
    void place_chunk(size_t x, size_t y, uint16_t chunk_idx);
    // The whole background as one indexed image over all palettes laid end to end; cells without a
    // chunk are colour index 0.
    lximage::Image to_image(const Dpc& dpc, const Dpci& dpci, const std::vector<Palette>& palettes) const;

    // Rebuilds the background from an indexed image of 32 x 32 chunks laid out as to_image's (each
    // 8x8 tile in the colours of one of the first DPL_MAX_PAL palettes, colour 0 of every palette
    // transparent): the chunk map and the chunks, tiles and palettes handed in. A cell whose pixels
    // are all colour index 0 gets chunk 0; every other cell a chunk of its own, or, with
    // `share_equal_chunks`, one chunk for all cells of the same tiles. All or nothing: for an image
    // the background cannot hold (not indexed, another size, a tile with colours of more than one
    // palette, more than MAX_TILES distinct tiles) UserValueError, and none of the four changes.
    void from_image(Dpc& dpc, Dpci& dpci, Dpl& dpl, const lximage::Image& image, bool share_equal_chunks);

    static std::shared_ptr<Dbg> read(std::span<const uint8_t> data);
    std::vector<uint8_t> write() const;

    std::string to_string() const override { return "Dbg"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Dbg>(*this); }
    friend bool operator==(const Dbg& a, const Dbg& b) { return a.mappings == b.mappings; }
};

}  // namespace lanternox_files
