/*
 * Turns a floor layout into tileset chunk numbers and renders them. rules_from_bma or
 * rules_from_fixed_room first build a DmaRules grid of cell kinds. get_mappings_for_rules reduces
 * that grid to solid or floor, takes each cell's neighbour key from get_tile_neighbors and looks
 * up one variation in the Dma. draw then paints every mapped chunk through Dpc::draw_chunk into
 * one indexed image. The drawer keeps only a reference to the Dma given to its constructor, so
 * that Dma must outlive it.
 */
#include "lanternox_files/dungeon_bin/dma_drawer.h"

#include <algorithm>
#include <variant>

#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

namespace {

// Tiles of floor type FLOOR_OR_WALL are drawn as floor. A direct rule keeps the terrain it stores,
// and an action of any other alternative counts as floor.
DmaType terrain_of(const FixedFloorActionRule& action) {
    if (const auto* tile = std::get_if<TileRule>(&action)) {
        switch (tile_rule_type_info(tile->tr_type).floor_type) {
            case FloorType::WALL:
                return DmaType::WALL;
            case FloorType::SECONDARY:
                return DmaType::WATER;
            case FloorType::FLOOR:
            case FloorType::FLOOR_OR_WALL:
                return DmaType::FLOOR;
        }
        return DmaType::FLOOR;
    }
    if (const auto* direct = std::get_if<DirectRule>(&action)) return direct->tile.terrain;
    return DmaType::FLOOR;
}

}  // namespace

DmaRules DmaDrawer::rules_from_bma(std::span<const int> bma_chunks, int width) {
    DmaRules rules;
    if (width < 1) return rules;
    const auto row_len = static_cast<size_t>(width);
    // Rows are cut every `width` entries; e.g. 7 chunks with width 3 give rows of 3, 3 and 1
    // cells.
    for (size_t start = 0; start < bma_chunks.size(); start += row_len) {
        auto& row = rules.emplace_back();
        const size_t end = std::min(bma_chunks.size(), start + row_len);
        for (size_t i = start; i < end; ++i) row.push_back(bma_chunks[i] == 0 ? DmaType::WALL : DmaType::FLOOR);
    }
    return rules;
}

DmaRules DmaDrawer::rules_from_fixed_room(const FixedFloor& room) {
    DmaRules rules;
    for (int y = 0; y < room.height; ++y) {
        auto& row = rules.emplace_back();
        for (int x = 0; x < room.width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(room.width) + static_cast<size_t>(x);
            // A room whose actions fall short of its size is drawn with floor there.
            row.push_back(i < room.actions.size() ? terrain_of(room.actions[i]) : DmaType::FLOOR);
        }
    }
    return rules;
}

std::vector<std::vector<uint16_t>> DmaDrawer::get_mappings_for_rules(const DmaRules& rules, bool treat_outside_as_wall,
                                                                     size_t variation_index) const {
    // Wall and water both count as solid here, so a wall beside water gets the same key bit as a
    // wall beside a wall.
    std::vector<std::vector<bool>> solid(rules.size());
    for (size_t y = 0; y < rules.size(); ++y) {
        solid[y].reserve(rules[y].size());
        for (DmaType type : rules[y]) solid[y].push_back(type != DmaType::FLOOR);
    }
    // E.g. variation_index 4 picks variation 1.
    const size_t variation = variation_index % DMA_VARIATIONS;
    std::vector<std::vector<uint16_t>> mappings(rules.size());
    for (size_t y = 0; y < rules.size(); ++y) {
        mappings[y].reserve(rules[y].size());
        for (size_t x = 0; x < rules[y].size(); ++x) {
            const DmaType type = rules[y][x];
            // Passing the cell's own solidity makes a floor cell's key mark its floor neighbours
            // and a solid cell's key mark its solid ones. The key is a uint8_t, so dma.get never
            // sees one above 255.
            const uint8_t key = get_tile_neighbors(solid, static_cast<int>(x), static_cast<int>(y),
                                                   type != DmaType::FLOOR, treat_outside_as_wall);
            mappings[y].push_back(dma.get(type, key)[variation]);
        }
    }
    return mappings;
}

std::vector<lximage::Image> DmaDrawer::draw(const std::vector<std::vector<uint16_t>>& mappings, const Dpci& dpci,
                                            const Dpc& dpc, const Dpl& dpl) const {
    size_t width = 0;
    // Rows may differ in length, so the widest row sets the image width; empty mappings still give
    // a one-chunk image.
    for (const auto& row : mappings) width = std::max(width, row.size());
    auto image = lximage::Image::new_indexed(static_cast<int>(std::max<size_t>(width, 1)) * DPC_CHUNK_PX,
                                             static_cast<int>(std::max<size_t>(mappings.size(), 1)) * DPC_CHUNK_PX,
                                             joined_colour_table(dpl.palettes));
    for (size_t y = 0; y < mappings.size(); ++y) {
        for (size_t x = 0; x < mappings[y].size(); ++x) {
            const uint16_t chunk = mappings[y][x];
            // draw_chunk throws for a missing chunk, so such cells are skipped and left as the
            // image was created.
            if (chunk >= dpc.chunks.size()) continue;
            dpc.draw_chunk(chunk, dpci, image, static_cast<int>(x) * DPC_CHUNK_PX, static_cast<int>(y) * DPC_CHUNK_PX);
        }
    }
    std::vector<lximage::Image> images;
    images.push_back(std::move(image));
    return images;
}

}  // namespace lanternox_files
