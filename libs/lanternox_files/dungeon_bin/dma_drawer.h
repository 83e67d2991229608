#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lanternox_files/dungeon_bin/dma.h"
#include "image/image.h"

namespace lanternox_files {

class Dpc;
class Dpci;
class Dpl;
struct FixedFloor;

// The kind of every cell of a floor, row by row (rows may differ in length; missing cells count
// as outside).
using DmaRules = std::vector<std::vector<DmaType>>;

// Draws a floor with a dungeon tileset: picks each cell's chunk from the tileset's rules by the
// kinds of its eight neighbours, and renders those chunks.
class DmaDrawer {
public:
    explicit DmaDrawer(const Dma& tileset_rules) : dma(tileset_rules) {}

    // A ground map's first layer, `width` chunks a row: chunk 0 (the map's empty chunk) is wall,
    // every other chunk floor. A last, partial row is kept. A width below 1 gives no rows.
    static DmaRules rules_from_bma(std::span<const int> bma_chunks, int width);
    // A fixed room's cells: floor rules and entities are floor, wall rules wall, secondary
    // terrain water; the cells of generated floors keep their own terrain.
    static DmaRules rules_from_fixed_room(const FixedFloor& room);

    // The chunk number of every cell: the variation `variation_index` (taken modulo the number of
    // variations) of the rule entry for the cell's kind and neighbour key. Walls and water count as
    // solid for the keys; cells outside the rules are wall when `treat_outside_as_wall`, else
    // floor.
    std::vector<std::vector<uint16_t>> get_mappings_for_rules(const DmaRules& rules, bool treat_outside_as_wall,
                                                              size_t variation_index) const;

    // Renders the mappings, one chunk of DPC_CHUNK_PX pixels per cell, into an indexed image over
    // all palettes of `dpl` laid end to end; rows shorter than the longest stay colour 0. The list
    // holds one image (no palette animation). A chunk number the DPC lacks draws nothing.
    std::vector<lximage::Image> draw(const std::vector<std::vector<uint16_t>>& mappings, const Dpci& dpci,
                                     const Dpc& dpc, const Dpl& dpl) const;

private:
    const Dma& dma;
};

}  // namespace lanternox_files
