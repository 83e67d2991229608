// Dungeon tileset rules (DMA), version 1 (little-endian):
// | offset | size   | field                                                          |
// |--------|--------|----------------------------------------------------------------|
// | 0      | 4      | magic "LXDR"                                                   |
// | 4      | 2      | version (1)                                                    |
// | 6      | 2      | reserved, 0                                                    |
// | 8      | 4608   | 2304 u16 chunk numbers: types wall, water, floor; for each the |
// |        |        |   256 neighbour keys; for each key its 3 variations            |
// | 4616   | 96     | 48 u16 extra rules: floor 1, wall or void, floor 2, 16 each    |
// The file is exactly 4712 bytes.
#include "lanternox_files/dungeon_bin/dma.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// Passed to read_format_header and write_format_header; only this magic and version 1 are read
// back.
constexpr char DMA_MAGIC[4] = {'L', 'X', 'D', 'R'};
constexpr uint16_t DMA_VERSION = 1;

// Gives the index of the first of a rule's three variations: type value 1 with key 5 is (256 + 5)
// * 3 = 783.
size_t dma_entry(DmaType type, unsigned neighbors) {
    if (static_cast<size_t>(type) >= DMA_TYPES) throw Error("DMA: unknown rule type");
    // The key is unsigned, so any value from 256 up is refused here rather than reading into the
    // next type's rules.
    if (neighbors >= DMA_NEIGHBOR_KEYS)
        throw Error("DMA: neighbour key " + std::to_string(neighbors) + " is above 255");
    return (static_cast<size_t>(type) * DMA_NEIGHBOR_KEYS + neighbors) * DMA_VARIATIONS;
}

// Each extra type owns 16 consecutive values, so type value 2 starts at 32.
size_t dma_extra(DmaExtraType type) {
    if (static_cast<size_t>(type) >= DMA_EXTRA_TYPES) throw Error("DMA: unknown extra rule type");
    return static_cast<size_t>(type) * DMA_EXTRA_COUNT;
}

}  // namespace

// The tables can be resized from outside, so the index is checked against their real size.
std::array<uint16_t, DMA_VARIATIONS> Dma::get(DmaType type, unsigned neighbors) const {
    const size_t at = dma_entry(type, neighbors);
    if (at + DMA_VARIATIONS > chunk_mappings.size()) throw Error("DMA: the rule table is incomplete");
    // The three variations in stored order.
    return {chunk_mappings[at], chunk_mappings[at + 1], chunk_mappings[at + 2]};
}

// The key, the variation and the table size are all checked before the write, so any throw leaves
// the table as it was.
void Dma::set(DmaType type, unsigned neighbors, size_t variation, uint16_t chunk) {
    const size_t at = dma_entry(type, neighbors);
    if (variation >= DMA_VARIATIONS) throw Error("DMA: variation " + std::to_string(variation) + " does not exist");
    if (at + DMA_VARIATIONS > chunk_mappings.size()) throw Error("DMA: the rule table is incomplete");
    chunk_mappings[at + variation] = chunk;
}

// Returns a copy of the 16 values, not a view into the table.
std::array<uint16_t, DMA_EXTRA_COUNT> Dma::get_extra(DmaExtraType type) const {
    const size_t at = dma_extra(type);
    if (at + DMA_EXTRA_COUNT > extras.size()) throw Error("DMA: the extra rule table is incomplete");
    std::array<uint16_t, DMA_EXTRA_COUNT> out{};
    for (size_t i = 0; i < DMA_EXTRA_COUNT; ++i) out[i] = extras[at + i];
    return out;
}

// index is checked before the write, like variation in set.
void Dma::set_extra(DmaExtraType type, size_t index, uint16_t chunk) {
    const size_t at = dma_extra(type);
    if (index >= DMA_EXTRA_COUNT) throw Error("DMA: extra rule " + std::to_string(index) + " does not exist");
    if (at + DMA_EXTRA_COUNT > extras.size()) throw Error("DMA: the extra rule table is incomplete");
    extras[at + index] = chunk;
}

std::shared_ptr<Dma> Dma::read(std::span<const uint8_t> data) {
    lxbase::ByteReader r(data, "DMA");
    read_format_header(r, DMA_MAGIC, DMA_VERSION);
    // The reserved field is skipped without checking its value.
    r.skip(2, "reserved");
    auto dma = std::make_shared<Dma>();
    // Reads as many values as the new Dma's tables hold: the rules first, then the extra rules, as
    // in the file.
    for (auto& chunk : dma->chunk_mappings) chunk = r.u16("rules");
    for (auto& chunk : dma->extras) chunk = r.u16("extra rules");
    if (r.remaining() != 0) r.fail("end of file", r.pos(), "is followed by extra data");
    return dma;
}

std::vector<uint8_t> Dma::write() const {
    // Both tables must have their full sizes, since the file has no counts.
    if (chunk_mappings.size() != DMA_TYPES * DMA_NEIGHBOR_KEYS * DMA_VARIATIONS ||
        extras.size() != DMA_EXTRA_TYPES * DMA_EXTRA_COUNT) {
        throw Error("DMA cannot be written: its rule tables are not complete");
    }
    lxbase::ByteWriter w;
    write_format_header(w, DMA_MAGIC, DMA_VERSION);
    // The reserved field, written as 0.
    w.u16(0);
    for (uint16_t chunk : chunk_mappings) w.u16(chunk);
    for (uint16_t chunk : extras) w.u16(chunk);
    return w.take();
}

// grid[y][x] is true for a solid cell and rows may differ in length. Each of the eight neighbours
// sets its bit when it is as solid as the tile itself, and a neighbour outside the grid counts as
// solid only if treat_outside_as_solid. The tile's own cell is never read; self_is_solid stands
// for it.
uint8_t get_tile_neighbors(const std::vector<std::vector<bool>>& grid, int x, int y, bool self_is_solid,
                           bool treat_outside_as_solid) {
    struct Step {
        int dx, dy;
        uint8_t bit;
    };
    // dy = 1 is SOUTH, so y grows southward. A solid tile whose only solid neighbour, in a grid
    // with open outside, is to the east gets just the EAST bit.
    static constexpr Step STEPS[] = {
        {0, 1, DmaNeighbor::SOUTH},       {1, 1, DmaNeighbor::SOUTH_EAST},  {1, 0, DmaNeighbor::EAST},
        {1, -1, DmaNeighbor::NORTH_EAST}, {0, -1, DmaNeighbor::NORTH},      {-1, -1, DmaNeighbor::NORTH_WEST},
        {-1, 0, DmaNeighbor::WEST},       {-1, 1, DmaNeighbor::SOUTH_WEST},
    };
    uint8_t key = 0;
    for (const Step& s : STEPS) {
        const int nx = x + s.dx;
        const int ny = y + s.dy;
        bool solid = treat_outside_as_solid;
        if (ny >= 0 && static_cast<size_t>(ny) < grid.size() && nx >= 0 &&
            static_cast<size_t>(nx) < grid[static_cast<size_t>(ny)].size()) {
            solid = grid[static_cast<size_t>(ny)][static_cast<size_t>(nx)];
        }
        if (solid == self_is_solid) key |= s.bit;
    }
    // The key fits a u8, so every result is below the 256 neighbour keys dma_entry accepts.
    return key;
}

}  // namespace lanternox_files
