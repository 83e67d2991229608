#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

class Bpl;

// Largest map side, in chunks and in tiles.
inline constexpr int BMA_MAX_SIDE = 255;

// The layout of a map background: which chunk lies where on one or two chunk layers, and per
// map tile up to two collision layers and a data layer. The collision and data layers cover the
// camera's area (map_width_camera x map_height_camera tiles), which may differ from the chunk
// area. Every list is row by row.
//
// Layers: layer 0 is drawn first, layer 1 over it. With a two-layer BPC, layer 0 shows chunks of
// BPC layer 1 and layer 1 chunks of BPC layer 0; with one BPC layer, layer 0 shows BPC layer 0.
// Chunk 0 and chunks past the BPC layer's end are drawn as nothing.
class Bma : public Model {
public:
    uint8_t map_width_camera = 1;
    uint8_t map_height_camera = 1;
    uint8_t tiling_width = BPC_TILING;
    uint8_t tiling_height = BPC_TILING;
    uint8_t map_width_chunks = 1;
    uint8_t map_height_chunks = 1;
    uint8_t number_of_layers = 1;            // 1 or 2
    uint8_t unk6 = 0;                        // the data layer exists when this is 1 or more
    uint8_t number_of_collision_layers = 0;  // 0 to 2
    std::vector<uint16_t> layer0 = std::vector<uint16_t>(1);
    std::optional<std::vector<uint16_t>> layer1;          // with two layers
    std::optional<std::vector<bool>> collision;           // with 1 or 2 collision layers
    std::optional<std::vector<bool>> collision2;          // with 2
    std::optional<std::vector<uint8_t>> unknown_data_block;  // the data layer, with unk6 >= 1

    // Sets one cell. Throw Error for a layer the map lacks or a cell outside it.
    void place_chunk(size_t layer, size_t x, size_t y, uint16_t chunk);
    void place_collision(size_t collision_layer, size_t x, size_t y, bool solid);
    void place_data(size_t x, size_t y, uint8_t value);
    // New sizes (1 to 255 each); what lies inside both sizes stays, new cells are empty. Throws
    // UserValueError for a size out of range, changing nothing.
    void resize(int width_chunks, int height_chunks, int width_camera, int height_camera);
    // Adds an empty layer 0 under the old content, which becomes layer 1 (as the BPC's
    // add_upper_layer keeps its content in BPC layer 0). Nothing on a two-layer map.
    void add_upper_layer();
    // Drops layer 1; layer 0 stays. Nothing on a one-layer map.
    void remove_upper_layer();

    // The map as RGBA images, one per animation step; colour 0 of every palette and empty cells
    // are transparent. Steps: the most frames of any used BPA, or of the palette animation when
    // the BPL has one, at least 1; at step f every BPA shows its frame f mod its frame count and
    // the palettes their animation step f. With `single_frame` only step 0. Collision layers
    // (red, then green) and data values above 0 (blue) are laid over their tiles at 40 % when
    // asked for.
    std::vector<lximage::Image> to_image(const Bpc& bpc, const Bpl& bpl, BpaSlots bpas, bool include_collision = false,
                                         bool include_unknown_data_block = false, bool single_frame = false) const;
    // One chunk layer at step 0 as an indexed image of 256 colours (colour index = palette number
    // x 16 + colour; index 0 where nothing is drawn). `layer` below 1 is layer 0, anything else
    // layer 1; Error when the map lacks it.
    lximage::Image to_image_single_layer(const Bpc& bpc, const std::vector<Palette>& palettes, BpaSlots bpas,
                                         int layer) const;

    // Builds the chunk layers from images of them, as to_image_single_layer writes them: `lower`
    // for layer 0 and `upper` for layer 1, either may be null (that layer stays as it is; `upper`
    // needs a two-layer map). Each image (indexed, colour index = palette x 16 + colour, colour 0
    // transparent) is cut into chunks of 3x3 tiles; the layer's BPC layer gets the image's tiles
    // and chunks (chunk 0 blank, equal chunks stored once) and the map cells their chunk numbers.
    // Layer 0 may use palettes below `how_many_palettes_lower_layer` and layer 1 those from it
    // (with 16 or more, both use all 16); the BPL takes those palettes of each image and counts at
    // least the palettes the tiles use. An image of another size than the map fails unless
    // `resize_to_image`, which gives the map the image's size (camera 3 tiles per chunk); two
    // images must have one size. Everything is built apart and stored only when every step
    // worked: a failure (UserValueError for what the images cannot be stored as) changes no
    // model.
    void from_image(Bpc& bpc, Bpl& bpl, const lximage::Image* lower, const lximage::Image* upper,
                    bool resize_to_image, size_t how_many_palettes_lower_layer = 16);

    std::shared_ptr<Bma> deepcopy() const { return std::make_shared<Bma>(*this); }
    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Bma>(*this); }
    friend bool operator==(const Bma& a, const Bma& b) {
        return a.map_width_camera == b.map_width_camera && a.map_height_camera == b.map_height_camera &&
               a.tiling_width == b.tiling_width && a.tiling_height == b.tiling_height &&
               a.map_width_chunks == b.map_width_chunks && a.map_height_chunks == b.map_height_chunks &&
               a.number_of_layers == b.number_of_layers && a.unk6 == b.unk6 &&
               a.number_of_collision_layers == b.number_of_collision_layers && a.layer0 == b.layer0 &&
               a.layer1 == b.layer1 && a.collision == b.collision && a.collision2 == b.collision2 &&
               a.unknown_data_block == b.unknown_data_block;
    }

    // The BPC layer whose chunks BMA layer `layer` shows.
    static size_t bpc_layer_for(size_t layer, const Bpc& bpc) {
        return bpc.number_of_layers > 1 && layer == 0 ? 1 : 0;
    }
};

}  // namespace lanternox_files
