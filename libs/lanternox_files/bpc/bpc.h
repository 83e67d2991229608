#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/bpa/bpa.h"
#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

// Tiles per chunk side.
inline constexpr uint8_t BPC_TILING = 3;
inline constexpr size_t BPC_CHUNK_ENTRIES = BPC_TILING * BPC_TILING;
// Pixels per chunk side.
inline constexpr int BPC_CHUNK_PX = BPC_TILING * BPC_TILE_DIM;
// Animated-tile slots of one layer.
inline constexpr size_t BPC_SLOTS_PER_LAYER = 4;

// The animated-tile slots of a map background in slot order (slots 1 to 4 belong to BPC layer 0,
// 5 to 8 to layer 1); an empty pointer is an empty slot, and missing slots count as empty.
using BpaSlots = std::span<const std::shared_ptr<Bpa>>;

// One layer of tiles and chunks. Tile 0 is always blank and is not stored; chunk 0 is stored like
// every other (new layers have it blank).
//
// Tile numbers of a layer: 0 to number_tiles are its own tiles; the animated tiles of its four
// slots follow in slot order, `bpas[s]` of them for slot s. Numbers past all of them are blank.
struct BpcLayer {
    uint16_t number_tiles = 0;                   // tiles besides the blank tile 0
    std::array<uint16_t, BPC_SLOTS_PER_LAYER> bpas{};  // animated tiles in each slot
    uint16_t chunk_tilemap_len = 1;              // chunks, chunk 0 included
    std::vector<Tile> tiles{Tile{}};             // number_tiles + 1
    std::vector<TilemapEntry> tilemap = std::vector<TilemapEntry>(BPC_CHUNK_ENTRIES);  // 9 per chunk
    friend bool operator==(const BpcLayer&, const BpcLayer&) = default;
};

// The tiles and chunks of a map background: one or two layers.
class Bpc : public Model {
public:
    uint8_t tiling_width = BPC_TILING;
    uint8_t tiling_height = BPC_TILING;
    uint8_t number_of_layers = 1;
    std::vector<BpcLayer> layers{BpcLayer{}};

    // The 9 entries of a chunk. Throws Error for a layer or chunk that does not exist.
    std::vector<TilemapEntry> get_chunk(size_t layer, size_t chunk) const;
    // The tile that tile number `idx` of `layer` shows at animation step `frame`, or null (blank).
    const Tile* tile_for(size_t layer, uint16_t idx, BpaSlots bpas, size_t frame) const;
    // Animation steps of a layer's animated tiles: the most frames of its slots' BPAs, at least 1.
    size_t animation_frames(size_t layer, BpaSlots bpas) const;
    // Writes a chunk's colour indices (palette number x 16 + colour) at animation step `frame`
    // into `out`, 24 x 24 bytes row by row. Throws Error as get_chunk.
    void render_chunk_indices(size_t layer, size_t chunk, BpaSlots bpas, size_t frame, uint8_t* out) const;

    // A chunk as 24x24 indexed images of 256 colours (the palettes laid end to end, colour index
    // = palette number x 16 + colour), one per animation step of the layer's animated tiles.
    std::vector<lximage::Image> single_chunk_animated_to_image(size_t layer, size_t chunk,
                                                               const std::vector<Palette>& palettes,
                                                               BpaSlots bpas) const;
    // The layer's own tiles (blank tile 0 first), `tiles_per_row` to a row, in palette `pal_idx`:
    // colour index = pal_idx x 16 + colour, over all palettes laid end to end.
    lximage::Image tiles_to_image(size_t layer, const std::vector<Palette>& palettes, size_t tiles_per_row = 20,
                                  uint8_t pal_idx = 0) const;
    // The palette number of each own tile of the layer (blank tile 0 first) where a chunk first
    // shows it, chunks in order and each row by row; 0 for a tile no chunk shows.
    std::vector<uint8_t> first_use_palettes(size_t layer) const;
    // As tiles_to_image, each tile in the palette of its first use (first_use_palettes), so that a
    // sheet of tiles shows them in the colours the map gives them.
    lximage::Image tiles_to_image_as_used(size_t layer, const std::vector<Palette>& palettes,
                                          size_t tiles_per_row = 20) const;
    // Every chunk of the layer with its palettes, `chunks_per_row` to a row; animated tiles show
    // their first frame.
    lximage::Image chunks_to_image(size_t layer, const std::vector<Palette>& palettes, size_t chunks_per_row = 20,
                                   BpaSlots bpas = {}) const;

    // Replaces the tiles and chunks of `layer` by those of an indexed image laid out as
    // chunks_to_image writes them (chunks of 3x3 tiles row by row, any number to a row; colour
    // index = palette x 16 + colour, colour 0 transparent) and returns the image's 16 palettes for
    // the caller to store. Tile 0 stays the blank tile; equal and mirrored tiles are stored once.
    // Blank chunks at the end past the layer's chunk count are dropped (an export fills its last
    // row with them). The animated-tile slots keep their counts. Fails with UserValueError, the
    // layer unchanged, for what from_image refuses and for more tiles than fit beside the
    // animated tiles.
    std::vector<Palette> image_to_chunks(size_t layer, const lximage::Image& image);
    // Replaces the own tiles of `layer` by the 8x8 cells of an indexed image laid out as
    // tiles_to_image writes them (row by row; the first cell stands for the blank tile 0 and is not
    // read; colour indices count modulo 16). Blank cells at the end past the layer's tile count are
    // dropped. The chunks and palettes stay: as the animated tiles are numbered after the own tiles,
    // entries that show an animated tile move by the change in the number of own tiles, and entries
    // that showed an own tile the image no longer has show tile 0. Fails with UserValueError, the
    // layer unchanged, for an RGBA image, sides that are not multiples of 8, or more tiles than fit
    // beside the animated tiles.
    void image_to_tiles(size_t layer, const lximage::Image& image);
    // Slot `slot_index` (0 to 7) now holds `tile_count` animated tiles: tile numbers of the later
    // slots of its layer move with it, and entries that showed tiles the slot no longer has show
    // tile 0. Throws UserValueError (nothing changed) when the layer would pass 1024 tile numbers,
    // Error for a slot of a missing layer.
    void process_bpa_change(size_t slot_index, uint16_t tile_count);
    // Adds an empty layer 1 (blank tile, chunk 0 only, no animated tiles); layer 0 keeps the old
    // content. Does nothing on a BPC that has two layers.
    void add_upper_layer();
    // Drops layer 0; layer 1 becomes layer 0 with its slot counts. Does nothing with one layer.
    void remove_upper_layer();

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Bpc>(*this); }
    friend bool operator==(const Bpc& a, const Bpc& b) {
        return a.tiling_width == b.tiling_width && a.tiling_height == b.tiling_height &&
               a.number_of_layers == b.number_of_layers && a.layers == b.layers;
    }

private:
    const BpcLayer& layer_at(size_t layer) const;
    // The layer's own tiles, tile i in palette tile_palettes[i] (one per tile).
    lximage::Image tiles_image(size_t layer, const std::vector<Palette>& palettes, size_t tiles_per_row,
                               const std::vector<uint8_t>& tile_palettes) const;
};

}  // namespace lanternox_files
