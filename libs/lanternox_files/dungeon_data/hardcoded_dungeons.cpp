// The ARM9 dungeon list (block "DungeonList"): 4 bytes per regular dungeon, in dungeon id order.
// | offset | size | field                                    |
// |--------|------|------------------------------------------|
// | 0      | 1    | number_floors                            |
// | 1      | 1    | mappa_index (floor list)                 |
// | 2      | 1    | start_after (first floor in the list)    |
// | 3      | 1    | number_floors_in_group                   |
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

#include <string>

#include "base/byte_reader.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/binary_block.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {

namespace {

// Each dungeon entry is four one-byte fields. The entry count is the block length divided by this,
// so a 720-byte block gives 180 dungeons. Bytes left over after the last whole entry are never
// read.
constexpr size_t DUNGEON_LIST_ENTRY_SIZE = 4;

// Narrows one int field to a byte for writing. The OverflowError names the dungeon index and the
// field, so a number_floors of 256 on dungeon 3 is reported instead of wrapping to 0.
uint8_t checked_u8(int value, size_t index, const char* field) {
    if (value < 0 || value > 255) {
        throw OverflowError("Dungeon " + std::to_string(index) + ": " + field + " " + std::to_string(value) +
                                " does not fit in one byte.",
                            0, 255);
    }
    return static_cast<uint8_t>(value);
}

}  // namespace

std::vector<DungeonDefinition> HardcodedDungeons::get_dungeon_list(std::span<const uint8_t> arm9,
                                                                   const Pmd2Data& static_data) {
    // The block's offset and length come from the static data, not from the binary, so the number
    // of dungeons follows the static data.
    const auto& block = static_data.bin_sections.arm9().blocks.get("DungeonList");
    // The reader sees only the block's bytes, so reads cannot run into neighbouring data. It is
    // named "dungeon list" for its error messages.
    lxbase::ByteReader r(block_bytes(arm9, block, "dungeon list"), "dungeon list");
    // The list is sized first and then filled entry by entry. The field reads follow the byte
    // order of one entry.
    std::vector<DungeonDefinition> list(block.length / DUNGEON_LIST_ENTRY_SIZE);
    for (auto& dungeon : list) {
        dungeon.number_floors = r.u8("number_floors");
        dungeon.mappa_index = r.u8("mappa_index");
        dungeon.start_after = r.u8("start_after");
        dungeon.number_floors_in_group = r.u8("number_floors_in_group");
    }
    return list;
}

void HardcodedDungeons::set_dungeon_list(const std::vector<DungeonDefinition>& list, std::vector<uint8_t>& arm9,
                                         const Pmd2Data& static_data) {
    const auto& block = static_data.bin_sections.arm9().blocks.get("DungeonList");
    // The block has a fixed size inside the binary, so a list of any other length is refused
    // before anything is encoded.
    if (list.size() != block.length / DUNGEON_LIST_ENTRY_SIZE) {
        throw Error("The dungeon list must hold " + std::to_string(block.length / DUNGEON_LIST_ENTRY_SIZE) +
                    " dungeons, not " + std::to_string(list.size()) + ".");
    }
    // The whole table is built apart from `arm9`. An OverflowError from checked_u8 on any entry
    // therefore leaves the binary untouched.
    std::vector<uint8_t> table;
    table.reserve(list.size() * DUNGEON_LIST_ENTRY_SIZE);
    for (size_t i = 0; i < list.size(); ++i) {
        table.push_back(checked_u8(list[i].number_floors, i, "number_floors"));
        table.push_back(checked_u8(list[i].mappa_index, i, "mappa_index"));
        table.push_back(checked_u8(list[i].start_after, i, "start_after"));
        table.push_back(checked_u8(list[i].number_floors_in_group, i, "number_floors_in_group"));
    }
    // This is reached only after every field of every entry has passed checked_u8.
    write_block(arm9, block, table, "dungeon list");
}

}  // namespace lanternox_files
