#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lanternox_files/dungeon_data/floor_generator.h"
#include "lanternox_files/static_data/pmd2_dungeon_item_category.h"

namespace lanternox_files {

// A spawn list gave nothing for a draw, and a substitute was shown instead.
enum class SpawnWarning : uint8_t { INVALID_MONSTER, INVALID_ITEM, INVALID_TRAP };

struct FloorSpawnSample {
    // One per tile, in the generator's order: the monster, item or trap shown on the tile (0 on
    // tiles without one).
    std::vector<int> ids;
    // Each warning once, in the order first met.
    std::vector<SpawnWarning> warnings;
};

struct FloorSpawnSampleOptions {
    // The monster shown on the player's spawn.
    int player_md_index = 0;
    // The monster shown when the monster list gives none.
    int invalid_monster_md_index = 383;
};

// Fills generated tiles from the floor's spawn lists, drawing from `random` in tile order: one
// number from 0 to 9999 for a monster and for a trap, two (category, then item) for an item that is
// not guaranteed. The first item tiles take the guaranteed items of floor_items, the first buried
// ones those of buried_items, each by rising id. An item must be in its category's item ids of
// `categories` (the static data's) to be drawn; a failed draw shows the money item.
FloorSpawnSample sample_floor_spawns(const std::vector<floor_gen::Tile>& tiles, const MappaFloor& floor,
                                     const std::map<uint16_t, Pmd2DungeonItemCategory>& categories, FloorRandom& random,
                                     const FloorSpawnSampleOptions& options);

}  // namespace lanternox_files
