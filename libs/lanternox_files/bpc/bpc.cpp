/*
 * Operations on a loaded map background: checked access to layers and chunks, resolving tile
 * numbers to own or animated tiles, rendering to 8-bit colour indices, tile and chunk sheets, and
 * edits that keep tile numbers consistent. render_chunk_indices is the shared renderer: it asks
 * tile_for for each of a chunk's nine entries, and both single_chunk_animated_to_image and
 * chunks_to_image draw through it. tiles_image serves both tile sheets, which differ only in the
 * palette each tile gets. process_bpa_change and the layer edits change layers in place.
 */
#include "lanternox_files/bpc/bpc.h"

#include <algorithm>
#include <cstring>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

const BpcLayer& Bpc::layer_at(size_t layer) const {
    if (layer >= layers.size()) throw Error("BPC has no layer " + std::to_string(layer));
    return layers[layer];
}

// Chunk c is entries 9c to 9c+8: chunk 2 reads entries 18 to 26 and needs at least 27 entries, so
// a partial chunk at the end counts as missing.
std::vector<TilemapEntry> Bpc::get_chunk(size_t layer, size_t chunk) const {
    const BpcLayer& l = layer_at(layer);
    if ((chunk + 1) * BPC_CHUNK_ENTRIES > l.tilemap.size()) {
        throw Error("BPC layer " + std::to_string(layer) + " has no chunk " + std::to_string(chunk));
    }
    auto first = l.tilemap.begin() + static_cast<std::ptrdiff_t>(chunk * BPC_CHUNK_ENTRIES);
    return {first, first + BPC_CHUNK_ENTRIES};
}

// Own tiles come first (tiles holds the blank tile 0 too), then each slot's animated tiles in slot
// order. With 11 own tiles and slot counts {4, 0, 6, 0}, number 5 is own tile 5 and 12 is tile 1
// of slot 0, while 17 leaves 6, then 2 after slot 0, so it is tile 2 of slot 2. Slots of all
// layers share one list, four per layer. A number past all slots, a slot outside `bpas` or an
// empty pointer gives null.
const Tile* Bpc::tile_for(size_t layer, uint16_t idx, BpaSlots bpas, size_t frame) const {
    if (layer >= layers.size()) return nullptr;
    const BpcLayer& l = layers[layer];
    if (idx < l.tiles.size()) return &l.tiles[idx];
    size_t rest = idx - l.tiles.size();
    for (size_t s = 0; s < BPC_SLOTS_PER_LAYER; ++s) {
        if (rest < l.bpas[s]) {
            const size_t slot = layer * BPC_SLOTS_PER_LAYER + s;
            if (slot >= bpas.size() || !bpas[slot]) return nullptr;
            return bpas[slot]->tile_at(frame, rest);
        }
        rest -= l.bpas[s];
    }
    return nullptr;
}

// Starts at 1 so that a layer with no animated tiles still yields one frame; missing or empty
// slots are ignored, and the layer itself is not checked.
size_t Bpc::animation_frames(size_t layer, BpaSlots bpas) const {
    size_t frames = 1;
    for (size_t s = 0; s < BPC_SLOTS_PER_LAYER; ++s) {
        const size_t slot = layer * BPC_SLOTS_PER_LAYER + s;
        if (slot < bpas.size() && bpas[slot]) frames = std::max(frames, bpas[slot]->number_of_frames());
    }
    return frames;
}

// Entry i sits at tile column i % 3 and row i / 3, so entry 5 starts at x 16, y 8. Colour 0 stays
// index 0 in every palette. Other colours get the palette in the high nibble: palette 3, colour 5
// gives 0x35. Mirroring reads the source tile from the opposite edge, and a null tile clears its
// pixels.
void Bpc::render_chunk_indices(size_t layer, size_t chunk, BpaSlots bpas, size_t frame, uint8_t* out) const {
    const auto entries = get_chunk(layer, chunk);
    for (size_t i = 0; i < BPC_CHUNK_ENTRIES; ++i) {
        const TilemapEntry& e = entries[i];
        const int ox = static_cast<int>(i % BPC_TILING) * BPC_TILE_DIM;
        const int oy = static_cast<int>(i / BPC_TILING) * BPC_TILE_DIM;
        const Tile* tile = tile_for(layer, e.idx, bpas, frame);
        const uint8_t base = static_cast<uint8_t>(e.pal_idx << 4);
        for (int y = 0; y < BPC_TILE_DIM; ++y) {
            uint8_t* row = out + (oy + y) * BPC_CHUNK_PX + ox;
            if (!tile) {
                std::memset(row, 0, BPC_TILE_DIM);
                continue;
            }
            const int sy = e.flip_y ? BPC_TILE_DIM - 1 - y : y;
            for (int x = 0; x < BPC_TILE_DIM; ++x) {
                const uint8_t v = (*tile)[sy * BPC_TILE_DIM + (e.flip_x ? BPC_TILE_DIM - 1 - x : x)];
                row[x] = v == 0 ? 0 : static_cast<uint8_t>(base | v);
            }
        }
    }
}

std::vector<lximage::Image> Bpc::single_chunk_animated_to_image(size_t layer, size_t chunk,
                                                                const std::vector<Palette>& palettes,
                                                                BpaSlots bpas) const {
    // Checked up front because animation_frames does not look at the layer.
    layer_at(layer);
    const auto colours = joined_colour_table(palettes);
    std::vector<lximage::Image> images;
    const size_t frames = animation_frames(layer, bpas);
    for (size_t f = 0; f < frames; ++f) {
        auto image = lximage::Image::new_indexed(BPC_CHUNK_PX, BPC_CHUNK_PX, colours);
        render_chunk_indices(layer, chunk, bpas, f, image.data().data());
        images.push_back(std::move(image));
    }
    return images;
}

lximage::Image Bpc::tiles_to_image(size_t layer, const std::vector<Palette>& palettes, size_t tiles_per_row,
                                   uint8_t pal_idx) const {
    // Only the low four bits of pal_idx are used, so 18 draws in palette 2.
    return tiles_image(layer, palettes, tiles_per_row,
                       std::vector<uint8_t>(layer_at(layer).tiles.size(), static_cast<uint8_t>(pal_idx & 0xf)));
}

// Scans entries in stored order, chunk by chunk and row by row within each chunk. `seen` keeps
// later uses from overwriting the first. Entries naming animated tiles or numbers past the own
// tiles are skipped.
std::vector<uint8_t> Bpc::first_use_palettes(size_t layer) const {
    const BpcLayer& l = layer_at(layer);
    std::vector<uint8_t> found(l.tiles.size(), 0);
    std::vector<bool> seen(l.tiles.size(), false);
    for (const TilemapEntry& e : l.tilemap) {
        if (e.idx >= l.tiles.size() || seen[e.idx]) continue;
        seen[e.idx] = true;
        found[e.idx] = static_cast<uint8_t>(e.pal_idx & 0xf);
    }
    return found;
}

lximage::Image Bpc::tiles_to_image_as_used(size_t layer, const std::vector<Palette>& palettes,
                                           size_t tiles_per_row) const {
    return tiles_image(layer, palettes, tiles_per_row, first_use_palettes(layer));
}

// A tiles_per_row of 0 is taken as 1, and the sheet narrows to the tile count when that is
// smaller. For example, 45 tiles at 20 a row give 20 columns and 3 rows (160 x 24), while 5 tiles
// give 40 x 8. tile_palettes.at throws when it has fewer entries than there are tiles.
lximage::Image Bpc::tiles_image(size_t layer, const std::vector<Palette>& palettes, size_t tiles_per_row,
                                const std::vector<uint8_t>& tile_palettes) const {
    const BpcLayer& l = layer_at(layer);
    if (tiles_per_row == 0) tiles_per_row = 1;
    const size_t count = l.tiles.size();
    const size_t columns = std::max<size_t>(1, std::min(count, tiles_per_row));
    const size_t rows = std::max<size_t>(1, (count + tiles_per_row - 1) / tiles_per_row);
    auto image = lximage::Image::new_indexed(static_cast<int>(columns) * BPC_TILE_DIM,
                                             static_cast<int>(rows) * BPC_TILE_DIM, joined_colour_table(palettes));
    for (size_t i = 0; i < count; ++i) {
        draw_tile_indexed(image, l.tiles[i], static_cast<int>(i % tiles_per_row) * BPC_TILE_DIM,
                          static_cast<int>(i / tiles_per_row) * BPC_TILE_DIM, false, false,
                          static_cast<uint8_t>(tile_palettes.at(i) << 4));
    }
    return image;
}

// Only whole chunks count. Each one renders at frame 0 into a scratch 24 x 24 buffer, then its
// rows are copied into place; at 20 a row, chunk 23 lands at x 72, y 24.
lximage::Image Bpc::chunks_to_image(size_t layer, const std::vector<Palette>& palettes, size_t chunks_per_row,
                                    BpaSlots bpas) const {
    const BpcLayer& l = layer_at(layer);
    if (chunks_per_row == 0) chunks_per_row = 1;
    const size_t count = l.tilemap.size() / BPC_CHUNK_ENTRIES;
    const size_t columns = std::max<size_t>(1, std::min(count, chunks_per_row));
    const size_t rows = std::max<size_t>(1, (count + chunks_per_row - 1) / chunks_per_row);
    auto image = lximage::Image::new_indexed(static_cast<int>(columns) * BPC_CHUNK_PX,
                                             static_cast<int>(rows) * BPC_CHUNK_PX, joined_colour_table(palettes));
    std::vector<uint8_t> chunk(BPC_CHUNK_PX * BPC_CHUNK_PX);
    auto data = image.data();
    for (size_t c = 0; c < count; ++c) {
        render_chunk_indices(layer, c, bpas, 0, chunk.data());
        const size_t x0 = (c % chunks_per_row) * BPC_CHUNK_PX;
        const size_t y0 = (c / chunks_per_row) * BPC_CHUNK_PX;
        for (int y = 0; y < BPC_CHUNK_PX; ++y) {
            std::memcpy(data.data() + (y0 + y) * image.width() + x0, chunk.data() + y * BPC_CHUNK_PX, BPC_CHUNK_PX);
        }
    }
    return image;
}

// Slot 0 to 7 maps to layer slot_index / 4, slot slot_index % 4. The size check runs before any
// entry changes. Example: with 11 own tiles and counts {4, 6, 0, 0}, slot 0 going from 4 to 2
// starts at 11. Entry 16 (slot 1, tile 1) becomes 14, entry 13 becomes 0, and entry 12 stays.
void Bpc::process_bpa_change(size_t slot_index, uint16_t tile_count) {
    const size_t layer = slot_index / BPC_SLOTS_PER_LAYER;
    const size_t s = slot_index % BPC_SLOTS_PER_LAYER;
    if (slot_index >= 2 * BPC_SLOTS_PER_LAYER || layer >= layers.size()) {
        throw Error("BPC has no animated-tile slot " + std::to_string(slot_index));
    }
    BpcLayer& l = layers[layer];
    size_t total = l.tiles.size() + tile_count;
    for (size_t other = 0; other < BPC_SLOTS_PER_LAYER; ++other) {
        if (other != s) total += l.bpas[other];
    }
    if (total > MAX_TILES) {
        throw UserValueError("Too many tiles: a layer's tiles and animated tiles together may number at most 1024.");
    }
    size_t start = l.tiles.size();
    for (size_t other = 0; other < s; ++other) start += l.bpas[other];
    const size_t old_count = l.bpas[s];
    for (TilemapEntry& e : l.tilemap) {
        if (e.idx >= start + old_count) {
            // e.idx is at least start + old_count here, so the difference cannot go negative; a
            // result of MAX_TILES or more shows tile 0.
            const size_t moved = e.idx + size_t{tile_count} - old_count;
            e.idx = moved < MAX_TILES ? static_cast<uint16_t>(moved) : 0;
        } else if (e.idx >= start + tile_count) {
            e.idx = 0;
        }
    }
    l.bpas[s] = tile_count;
}

// resize(1) keeps layer 0 even if layers held extra entries, and creates a default layer when it
// held none.
void Bpc::add_upper_layer() {
    if (number_of_layers >= 2) return;
    layers.resize(1);
    layers.push_back(BpcLayer{});
    number_of_layers = 2;
}

void Bpc::remove_upper_layer() {
    if (number_of_layers < 2) return;
    layers.erase(layers.begin());
    layers.resize(1);
    number_of_layers = 1;
}

std::string Bpc::to_string() const {
    std::string text = "Bpc(" + std::to_string(number_of_layers) + " layers";
    for (const auto& l : layers) {
        text += ", " + std::to_string(l.number_tiles) + " tiles/" + std::to_string(l.chunk_tilemap_len) + " chunks";
    }
    return text + ")";
}

}  // namespace lanternox_files
