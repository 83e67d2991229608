#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// One regular dungeon of the ARM9 dungeon list. Every field is stored as one byte; the model
// holds plain integers so that editors can compute freely, and writing refuses a value that does
// not fit (OverflowError).
struct DungeonDefinition {
    int number_floors = 0;
    int mappa_index = 0;             // the floor list of the dungeon (of its group)
    int start_after = 0;             // position of its first floor in that list, from 0
    int number_floors_in_group = 0;  // floors of all dungeons sharing the floor list

    friend bool operator==(const DungeonDefinition&, const DungeonDefinition&) = default;
};

// Tables of dungeon data that the game keeps inside its binaries, at the blocks the static data
// names.
class HardcodedDungeons {
public:
    // The block "DungeonList" of the ARM9 binary: one entry per regular dungeon, indexed by
    // dungeon id. FormatError when the binary is too short for the block.
    static std::vector<DungeonDefinition> get_dungeon_list(std::span<const uint8_t> arm9, const Pmd2Data& static_data);
    // Writes the whole list into `arm9`. Error when the list's length differs from the block's
    // entry count, OverflowError for a field outside 0..255; `arm9` is unchanged on failure.
    static void set_dungeon_list(const std::vector<DungeonDefinition>& list, std::vector<uint8_t>& arm9,
                                 const Pmd2Data& static_data);
};

}  // namespace lanternox_files
