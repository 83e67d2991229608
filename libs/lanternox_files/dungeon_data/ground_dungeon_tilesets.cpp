// The ground tileset table of overlay 11 (block "LevelTilemapList"), 8 bytes per entry:
// | offset | size | field                                  |
// |--------|------|----------------------------------------|
// | 0      | 2    | i16 ground level id; -1 ends the list  |
// | 2      | 1    | dungeon id                             |
// | 3      | 1    | floor number                           |
// | 4      | 4    | u32 fourth value, kept as read         |
// A list that fills the whole block has no end marker.
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"

#include <string>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/binary_block.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// Each entry holds a 2-byte level, a dungeon byte, a floor byte and a 4-byte value.
constexpr size_t TILESET_LIST_ENTRY_SIZE = 8;
// When read as the unsigned 16-bit level, this is the -1 that ends the list.
constexpr uint16_t END_MARKER = 0xFFFF;

// Throws OverflowError for a value below 0 or above max, naming the entry and the field.
void check_range(int value, int max, size_t index, const char* field) {
    if (value < 0 || value > max) {
        throw OverflowError("Ground tileset entry " + std::to_string(index) + ": " + field + " " +
                                std::to_string(value) + " is outside 0.." + std::to_string(max) + ".",
                            0, max);
    }
}

}  // namespace

std::vector<GroundTilesetMapping> HardcodedGroundDungeonTilesets::get_ground_dungeon_tilesets(
    std::span<const uint8_t> overlay11, const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.overlay11().blocks.get("LevelTilemapList");
    lxbase::ByteReader r(block_bytes(overlay11, block, "ground tileset table"), "ground tileset table");
    std::vector<GroundTilesetMapping> list;
    // A trailing run shorter than one entry is ignored. A block with no end marker is read up to
    // its last whole entry.
    while (r.remaining() >= TILESET_LIST_ENTRY_SIZE) {
        const uint16_t level = r.u16("ground level");
        if (level == END_MARKER) break;
        GroundTilesetMapping entry;
        // Levels of 0x8000 and above, other than the marker, come back negative (0x8000 becomes
        // -32768), and set_ground_dungeon_tilesets rejects such values.
        entry.ground_level = static_cast<int16_t>(level);
        entry.dungeon_id = r.u8("dungeon id");
        entry.floor_id = r.u8("floor");
        entry.unk3 = r.u32("fourth value");
        list.push_back(entry);
    }
    return list;
}

void HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets(const std::vector<GroundTilesetMapping>& list,
                                                                 std::vector<uint8_t>& overlay11,
                                                                 const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.overlay11().blocks.get("LevelTilemapList");
    lxbase::ByteWriter w((list.size() + 1) * TILESET_LIST_ENTRY_SIZE);
    for (size_t i = 0; i < list.size(); ++i) {
        // The level limit of 0x7FFF keeps every written level distinct from END_MARKER and
        // readable back as a non-negative int16_t.
        check_range(list[i].ground_level, 0x7FFF, i, "level");
        check_range(list[i].dungeon_id, 255, i, "dungeon");
        check_range(list[i].floor_id, 255, i, "floor");
        // Each entry is checked before it is written, and nothing reaches overlay11 until
        // write_block, so a failure partway leaves the overlay unchanged.
        w.u16(static_cast<uint16_t>(list[i].ground_level));
        w.u8(static_cast<uint8_t>(list[i].dungeon_id));
        w.u8(static_cast<uint8_t>(list[i].floor_id));
        w.u32(list[i].unk3);
    }
    // The end marker is added only when it fits. In an 80-byte block, 9 entries plus the marker
    // take exactly 80 bytes, while 10 entries fill the block and end without a marker.
    if ((list.size() + 1) * TILESET_LIST_ENTRY_SIZE <= block.length) {
        w.u16(END_MARKER);
        w.zeros(TILESET_LIST_ENTRY_SIZE - 2);
    }
    auto table = w.take();
    // With 11 entries in that 80-byte block, the table is 88 bytes and the call fails here, before
    // anything is written.
    if (table.size() > block.length) {
        throw Error("The ground tileset table holds at most " + std::to_string(block.length / TILESET_LIST_ENTRY_SIZE) +
                    " entries, not " + std::to_string(list.size()) + ".");
    }
    write_block(overlay11, block, table, "ground tileset table");
}

}  // namespace lanternox_files
