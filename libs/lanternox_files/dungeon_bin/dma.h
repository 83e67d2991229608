#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"

namespace lanternox_files {

// The kind of cell a rule entry is for.
enum class DmaType : uint8_t { WALL = 0, WATER = 1, FLOOR = 2 };
// The kinds of the extra rules (16 chunks each).
enum class DmaExtraType : uint8_t { FLOOR1 = 0, WALL_OR_VOID = 1, FLOOR2 = 2 };

inline constexpr size_t DMA_TYPES = 3;
inline constexpr size_t DMA_NEIGHBOR_KEYS = 256;
inline constexpr size_t DMA_VARIATIONS = 3;
inline constexpr size_t DMA_EXTRA_TYPES = 3;
inline constexpr size_t DMA_EXTRA_COUNT = 16;

// Bits of a neighbour key: set for each of the eight neighbours that is of the cell's own kind
// (solid next to solid, floor next to floor).
namespace DmaNeighbor {
inline constexpr uint8_t SOUTH = 0x01;
inline constexpr uint8_t SOUTH_EAST = 0x02;
inline constexpr uint8_t EAST = 0x04;
inline constexpr uint8_t NORTH_EAST = 0x08;
inline constexpr uint8_t NORTH = 0x10;
inline constexpr uint8_t NORTH_WEST = 0x20;
inline constexpr uint8_t WEST = 0x40;
inline constexpr uint8_t SOUTH_WEST = 0x80;
}  // namespace DmaNeighbor

// The rules of a dungeon tileset: which chunk the game draws for a wall, water or floor cell given
// its neighbours, in three variations, and the extra rules.
class Dma : public Model {
public:
    // DMA_TYPES x DMA_NEIGHBOR_KEYS x DMA_VARIATIONS chunk numbers, type first, then key.
    std::vector<uint16_t> chunk_mappings = std::vector<uint16_t>(DMA_TYPES * DMA_NEIGHBOR_KEYS * DMA_VARIATIONS);
    // DMA_EXTRA_TYPES x DMA_EXTRA_COUNT chunk numbers, type first.
    std::vector<uint16_t> extras = std::vector<uint16_t>(DMA_EXTRA_TYPES * DMA_EXTRA_COUNT);

    // The chunks of the three variations of the rule entry; Error for a key outside 0..255.
    std::array<uint16_t, DMA_VARIATIONS> get(DmaType type, unsigned neighbors) const;
    // Sets one variation of an entry; Error for a key or variation out of range.
    void set(DmaType type, unsigned neighbors, size_t variation, uint16_t chunk);
    std::array<uint16_t, DMA_EXTRA_COUNT> get_extra(DmaExtraType type) const;
    // Error for an index outside 0..15.
    void set_extra(DmaExtraType type, size_t index, uint16_t chunk);

    static std::shared_ptr<Dma> read(std::span<const uint8_t> data);
    std::vector<uint8_t> write() const;

    std::string to_string() const override { return "Dma"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Dma>(*this); }
    friend bool operator==(const Dma& a, const Dma& b) {
        return a.chunk_mappings == b.chunk_mappings && a.extras == b.extras;
    }
};

// The neighbour key of cell (x, y) of `grid` (rows first; true is solid: wall or water), for a
// cell that is solid or not as `self_is_solid` says. Cells outside the grid count as solid when
// `treat_outside_as_solid`, else as floor.
uint8_t get_tile_neighbors(const std::vector<std::vector<bool>>& grid, int x, int y, bool self_is_solid,
                           bool treat_outside_as_solid = false);

}  // namespace lanternox_files
