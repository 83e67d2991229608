#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"
#include "lanternox_files/item/item_p.h"

namespace lanternox_demo {

// The floor list of the dojo dungeons and its floor count.
inline constexpr int DOJO_FLOOR_LIST = 53;
inline constexpr int DOJO_FLOOR_COUNT = 99;

// Floors with notable spawn lists, in every variant: on the first floor of this dungeon no monster
// can spawn (every weight 0), the second has the two guaranteed floor items below (a berry and a
// food, listed before its other items). Other notable floors: the backgrounds of dungeon 5 and the
// fixed room on the last floor of dungeon 2.
inline constexpr int DEMO_SPAWNLESS_DUNGEON = 9;
inline constexpr std::array<uint16_t, 2> DEMO_TWO_GUARANTEED_ITEMS = {21, 72};

// The dungeon list the demo ROM's ARM9 binary holds (with the seeded errors when asked).
std::vector<lanternox_files::DungeonDefinition> demo_dungeon_list(const DemoOptions& options);
// The number of floors the demo gives floor list `list_index`.
int demo_floor_list_length(const std::vector<lanternox_files::DungeonDefinition>& list, int list_index,
                           const DemoOptions& options);
// The rows of the ground tileset table of overlay 11.
std::vector<lanternox_files::GroundTilesetMapping> demo_ground_tilesets();

// The fixed rooms of BALANCE/fixed.bin: room 0 empty; every other room walled, with its leader,
// two entities (one facing a direction) and by room id modulo 4: attendants and a warp zone (1),
// the room flag tiles and the second warp zone (2), secondary terrain that also fills the margin
// (3), an impassable wall and a floor-or-wall tile (0). Room 12 is used by the last floor of
// dungeon 2.
inline constexpr int DEMO_FIXED_ROOM_COUNT = 16;
lanternox_files::FixedBin demo_fixed_bin(const lanternox_files::Pmd2Data& data);

// The fixed-room tables of overlays 29 and 10. Notable rows: tiles 0 (plain floor), 1 (secondary),
// 2 (visible unbreakable trap 3), 3 (the same on secondary terrain), 4 (the wonder tile); items
// 0 (none), 2 (1400), 3 (1450), 4 (1399); monsters 0 (none), 1 (md 25), 2 (ENEMY_STRONG, stats 3),
// 3 (ALLY_HELP, stats 5), 4 (the unnamed kind 200); entity 2 holds nothing, 3 and 5 the rows above.
struct DemoFixedFloorTables {
    std::vector<lanternox_files::EntitySpawnEntry> entities;
    std::vector<lanternox_files::ItemSpawn> items;
    std::vector<lanternox_files::MonsterSpawn> monsters;
    std::vector<lanternox_files::TileSpawn> tiles;
    std::vector<lanternox_files::MonsterSpawnStats> stats;
    std::vector<lanternox_files::FixedFloorProperties> properties;
    std::vector<uint8_t> overrides;
};
DemoFixedFloorTables demo_fixed_floor_tables();

// BALANCE/item_p.bin (content_items.cpp): MAX_ITEM_ID items over the categories 0 to 10; money is
// 183 and 364, the link box 362 and 363, the unused category 7 holds 184 to 187.
lanternox_files::ItemP demo_item_data();

}  // namespace lanternox_demo
