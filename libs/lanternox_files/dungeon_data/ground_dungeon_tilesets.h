#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// A ground level that is drawn with the tileset of a dungeon floor (rest rooms and the like).
struct GroundTilesetMapping {
    int ground_level = 0;  // level id of the script data
    int dungeon_id = 0;
    int floor_id = 0;
    uint32_t unk3 = 0;  // kept as read

    friend bool operator==(const GroundTilesetMapping&, const GroundTilesetMapping&) = default;
};

// The table of overlay 11 (block "LevelTilemapList") that maps ground levels to dungeon floors.
class HardcodedGroundDungeonTilesets {
public:
    // The entries up to the end marker (or the block's end). FormatError when the overlay is too
    // short for the block.
    static std::vector<GroundTilesetMapping> get_ground_dungeon_tilesets(std::span<const uint8_t> overlay11,
                                                                       const Pmd2Data& static_data);
    // Writes the list and its end marker. Error when it does not fit the block, OverflowError for
    // a level outside 0..32767 or a dungeon or floor outside 0..255; `overlay11` is unchanged on
    // failure.
    static void set_ground_dungeon_tilesets(const std::vector<GroundTilesetMapping>& list,
                                            std::vector<uint8_t>& overlay11, const Pmd2Data& static_data);
};

}  // namespace lanternox_files
