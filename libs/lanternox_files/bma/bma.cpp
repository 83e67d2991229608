/*
 * Edits and renders BMA maps. Chunk grids are map_width_chunks wide and collision and data grids
 * map_width_camera wide, all row by row. Placement methods check positions against those sizes,
 * and resize keeps the overlapping top-left part of every grid. to_image combines BPC chunks, BPL
 * palettes (possibly animated) and BPA slots into one RGBA image per animation frame, with
 * optional translucent overlays for collision and data. to_image_single_layer returns one indexed
 * frame of one layer.
 */
#include "lanternox_files/bma/bma.h"

#include <algorithm>

#include "lanternox_files/bpl/bpl.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Copies the overlapping top-left rectangle, and new cells get value_type{} (0 or false). For
// example, going from 3x2 to 2x3 keeps the first two cells of rows 0 and 1 and fills row 2 with
// zeros.
template <typename V>
void resize_grid(V& grid, int old_w, int old_h, int new_w, int new_h) {
    V out(static_cast<size_t>(new_w) * new_h, typename V::value_type{});
    for (int y = 0; y < std::min(old_h, new_h); ++y) {
        for (int x = 0; x < std::min(old_w, new_w); ++x) out[y * new_w + x] = grid[y * old_w + x];
    }
    grid = std::move(out);
}

// Lays `colour` at `alpha` over one RGBA pixel.
void blend(uint8_t* px, lximage::Rgba colour, float alpha) {
    // This is source-over compositing: the result alpha is oa = alpha + da(1 − alpha), and the
    // channels are weighted then divided by oa. Over an opaque pixel with alpha 0.4, oa = 1 and
    // each channel becomes 0.4 × colour + 0.6 × old, rounded by the + 0.5f.
    const float da = px[3] / 255.0f;
    const float oa = alpha + da * (1 - alpha);
    // oa is 0 only when both alphas are 0. Returning early then avoids dividing by zero.
    if (oa <= 0) return;
    const uint8_t src[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) px[i] = static_cast<uint8_t>((src[i] * alpha + px[i] * da * (1 - alpha)) / oa + 0.5f);
    px[3] = static_cast<uint8_t>(oa * 255 + 0.5f);
}

}  // namespace

void Bma::place_chunk(size_t layer, size_t x, size_t y, uint16_t chunk) {
    if (x >= map_width_chunks || y >= map_height_chunks) throw Error("chunk position outside the map");
    // Layer 0 always exists and layer 1 only when layer1 holds a grid. Any other case throws from
    // inside the conditional expression.
    auto& cells = layer == 0 ? layer0 : (layer == 1 && layer1 ? *layer1 : throw Error("the map has no such layer"));
    // at() also checks the index against the grid's actual size.
    cells.at(y * map_width_chunks + x) = chunk;
}

void Bma::place_collision(size_t collision_layer, size_t x, size_t y, bool solid) {
    if (x >= map_width_camera || y >= map_height_camera) throw Error("collision position outside the map");
    // Any index other than 0 picks collision2, so the check on the next line must reject indices
    // above 1.
    auto& layer = collision_layer == 0 ? collision : collision2;
    if (collision_layer > 1 || !layer) throw Error("the map has no such collision layer");
    layer->at(y * map_width_camera + x) = solid;
}

void Bma::place_data(size_t x, size_t y, uint8_t value) {
    if (x >= map_width_camera || y >= map_height_camera) throw Error("data position outside the map");
    if (!unknown_data_block) throw Error("the map has no data layer");
    unknown_data_block->at(y * map_width_camera + x) = value;
}

void Bma::resize(int width_chunks, int height_chunks, int width_camera, int height_camera) {
    // All four sizes are checked before any grid changes, so a bad size leaves the map as it was.
    for (int side : {width_chunks, height_chunks, width_camera, height_camera}) {
        if (side < 1 || side > BMA_MAX_SIDE) throw UserValueError("Map sizes must lie between 1 and 255.");
    }
    // The old sizes still sit in the fields here; they are overwritten only after every grid has
    // been copied.
    resize_grid(layer0, map_width_chunks, map_height_chunks, width_chunks, height_chunks);
    if (layer1) resize_grid(*layer1, map_width_chunks, map_height_chunks, width_chunks, height_chunks);
    if (collision) resize_grid(*collision, map_width_camera, map_height_camera, width_camera, height_camera);
    if (collision2) resize_grid(*collision2, map_width_camera, map_height_camera, width_camera, height_camera);
    if (unknown_data_block) {
        resize_grid(*unknown_data_block, map_width_camera, map_height_camera, width_camera, height_camera);
    }
    map_width_chunks = static_cast<uint8_t>(width_chunks);
    map_height_chunks = static_cast<uint8_t>(height_chunks);
    map_width_camera = static_cast<uint8_t>(width_camera);
    map_height_camera = static_cast<uint8_t>(height_camera);
}

void Bma::add_upper_layer() {
    if (number_of_layers >= 2) return;
    // The current content becomes the upper layer, and the lower layer is filled with chunk 0,
    // which rendering skips.
    layer1 = layer0;
    std::fill(layer0.begin(), layer0.end(), 0);
    number_of_layers = 2;
}

void Bma::remove_upper_layer() {
    if (number_of_layers < 2) return;
    // The upper layer's content is discarded.
    layer1.reset();
    number_of_layers = 1;
}

std::vector<lximage::Image> Bma::to_image(const Bpc& bpc, const Bpl& bpl, BpaSlots bpas, bool include_collision,
                                          bool include_unknown_data_block, bool single_frame) const {
    // A zero width or height would give an empty image and an invalid division by map_width_chunks
    // below.
    if (map_width_chunks == 0 || map_height_chunks == 0) throw Error("the map has no chunks");
    const int width = map_width_chunks * BPC_CHUNK_PX;
    const int height = map_height_chunks * BPC_CHUNK_PX;
    const std::vector<uint16_t>* mappings[2] = {&layer0, layer1 ? &*layer1 : nullptr};

    // Palettes animate only when the flag is set and there are animation frames.
    const bool palette_animated = bpl.has_palette_animation && !bpl.animation_palette.empty();
    size_t frames = 1;
    if (!single_frame) {
        for (size_t l = 0; l < 2; ++l) {
            // The frame count is the largest of the tile animation frames of either layer and the
            // palette frames. For example, 4 BPA frames and 6 palette frames give 6 images.
            if (mappings[l]) frames = std::max(frames, bpc.animation_frames(bpc_layer_for(l, bpc), bpas));
        }
        if (palette_animated) frames = std::max(frames, bpl.animation_palette.size());
    }

    std::vector<lximage::Image> images;
    std::vector<uint8_t> chunk_pixels;
    for (size_t f = 0; f < frames; ++f) {
        const auto colours = joined_colour_table(
            palette_animated ? bpl.apply_palette_animations(f % bpl.animation_palette.size()) : bpl.palettes);
        auto image = lximage::Image::new_rgba(width, height);
        auto out = image.data();
        for (size_t l = 0; l < 2; ++l) {
            if (!mappings[l]) continue;
            const size_t bpc_layer = bpc_layer_for(l, bpc);
            if (bpc_layer >= bpc.layers.size()) continue;
            const size_t chunk_count = bpc.layers[bpc_layer].tilemap.size() / BPC_CHUNK_ENTRIES;
            // Each chunk is rendered once per step, on first use.
            chunk_pixels.assign(chunk_count * BPC_CHUNK_PX * BPC_CHUNK_PX, 0);
            std::vector<bool> rendered(chunk_count, false);
            const auto& cells = *mappings[l];
            for (size_t i = 0; i < cells.size(); ++i) {
                const uint16_t c = cells[i];
                // Chunk 0 is treated as empty, and chunks past the BPC layer's chunk count are
                // skipped.
                if (c == 0 || c >= chunk_count) continue;
                uint8_t* chunk = chunk_pixels.data() + size_t{c} * BPC_CHUNK_PX * BPC_CHUNK_PX;
                if (!rendered[c]) {
                    bpc.render_chunk_indices(bpc_layer, c, bpas, f, chunk);
                    rendered[c] = true;
                }
                const size_t x0 = (i % map_width_chunks) * BPC_CHUNK_PX;
                const size_t y0 = (i / map_width_chunks) * BPC_CHUNK_PX;
                // Cells beyond the map's last row end the layer's drawing.
                if (y0 >= static_cast<size_t>(height)) break;
                for (int y = 0; y < BPC_CHUNK_PX; ++y) {
                    uint8_t* row = out.data() + ((y0 + y) * width + x0) * 4;
                    const uint8_t* src = chunk + y * BPC_CHUNK_PX;
                    for (int x = 0; x < BPC_CHUNK_PX; ++x) {
                        const uint8_t v = src[x];
                        // Colour 0 of each palette (low nibble 0) is transparent. Because layer 1
                        // is drawn after layer 0, it covers layer 0 only where it has colour.
                        if ((v & 0x0f) == 0) continue;
                        const lximage::Rgba& c4 = colours[v];
                        row[x * 4] = c4.r;
                        row[x * 4 + 1] = c4.g;
                        row[x * 4 + 2] = c4.b;
                        row[x * 4 + 3] = 255;
                    }
                }
            }
        }
        const auto overlay = [&](const std::vector<bool>* solid, const std::vector<uint8_t>* values,
                                 lximage::Rgba colour) {
            for (int ty = 0; ty < map_height_camera; ++ty) {
                for (int tx = 0; tx < map_width_camera; ++tx) {
                    const size_t i = static_cast<size_t>(ty) * map_width_camera + tx;
                    // A cell is on if it is solid, or if its data value is above 0. Cells past the
                    // end of the grid count as off.
                    const bool on = solid ? (i < solid->size() && (*solid)[i]) : (i < values->size() && (*values)[i] > 0);
                    if (!on) continue;
                    // Each camera cell covers one tile of BPC_TILE_DIM pixels a side. The min
                    // calls clip it to the image.
                    for (int y = ty * BPC_TILE_DIM; y < std::min(height, (ty + 1) * BPC_TILE_DIM); ++y) {
                        for (int x = tx * BPC_TILE_DIM; x < std::min(width, (tx + 1) * BPC_TILE_DIM); ++x) {
                            blend(out.data() + (static_cast<size_t>(y) * width + x) * 4, colour, 0.4f);
                        }
                    }
                }
            }
        };
        if (include_collision) {
            // Overlays are 40% opaque: red for collision 1, green for collision 2 and blue for
            // data. Later overlays blend over earlier ones.
            if (collision) overlay(&*collision, nullptr, {255, 0, 0, 255});
            if (collision2) overlay(&*collision2, nullptr, {0, 255, 0, 255});
        }
        if (include_unknown_data_block && unknown_data_block) overlay(nullptr, &*unknown_data_block, {0, 0, 255, 255});
        images.push_back(std::move(image));
    }
    return images;
}

lximage::Image Bma::to_image_single_layer(const Bpc& bpc, const std::vector<Palette>& palettes, BpaSlots bpas,
                                          int layer) const {
    if (map_width_chunks == 0 || map_height_chunks == 0) throw Error("the map has no chunks");
    // Any layer below 1 means layer 0, and every other value means layer 1.
    const size_t l = layer < 1 ? 0 : 1;
    if (l == 1 && !layer1) throw Error("the map has no second layer");
    const auto& cells = l == 0 ? layer0 : *layer1;
    const size_t bpc_layer = bpc_layer_for(l, bpc);
    if (bpc_layer >= bpc.layers.size()) throw Error("the BPC lacks the layer of this map layer");
    const int width = map_width_chunks * BPC_CHUNK_PX;
    auto image = lximage::Image::new_indexed(width, map_height_chunks * BPC_CHUNK_PX, joined_colour_table(palettes));
    const size_t chunk_count = bpc.layers[bpc_layer].tilemap.size() / BPC_CHUNK_ENTRIES;
    std::vector<uint8_t> chunk(BPC_CHUNK_PX * BPC_CHUNK_PX);
    auto out = image.data();
    // Only cells inside the width × height grid are drawn.
    for (size_t i = 0; i < cells.size() && i < size_t{map_width_chunks} * map_height_chunks; ++i) {
        if (cells[i] == 0 || cells[i] >= chunk_count) continue;
        // This method always renders frame 0.
        bpc.render_chunk_indices(bpc_layer, cells[i], bpas, 0, chunk.data());
        const size_t x0 = (i % map_width_chunks) * BPC_CHUNK_PX;
        const size_t y0 = (i / map_width_chunks) * BPC_CHUNK_PX;
        for (int y = 0; y < BPC_CHUNK_PX; ++y) {
            // Raw palette indices are copied, colour 0 included; unlike to_image, nothing is
            // treated as transparent.
            std::copy_n(chunk.data() + y * BPC_CHUNK_PX, BPC_CHUNK_PX, out.data() + (y0 + y) * width + x0);
        }
    }
    return image;
}

std::string Bma::to_string() const {
    // unk6 above 0 adds ", data layer" to the description.
    return "Bma(" + std::to_string(map_width_chunks) + "x" + std::to_string(map_height_chunks) + " chunks, " +
           std::to_string(number_of_layers) + " layers, " + std::to_string(number_of_collision_layers) +
           " collision layers" + (unk6 > 0 ? ", data layer" : "") + ")";
}

}  // namespace lanternox_files
