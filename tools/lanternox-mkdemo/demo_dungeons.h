#pragma once

#include <vector>

#include "demo_rom.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace lanternox_demo {

// The floor list of the dojo dungeons and its floor count.
inline constexpr int DOJO_FLOOR_LIST = 53;
inline constexpr int DOJO_FLOOR_COUNT = 99;

// The dungeon list the demo ROM's ARM9 binary holds (with the seeded errors when asked).
std::vector<lanternox_files::DungeonDefinition> demo_dungeon_list(const DemoOptions& options);
// The number of floors the demo gives floor list `list_index`.
int demo_floor_list_length(const std::vector<lanternox_files::DungeonDefinition>& list, int list_index,
                           const DemoOptions& options);
// The rows of the ground tileset table of overlay 11.
std::vector<lanternox_files::GroundTilesetMapping> demo_ground_tilesets();

}  // namespace lanternox_demo
