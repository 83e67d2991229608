#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lanternox_files/static_data/pmd2_dungeon_dungeon.h"
#include "lanternox_files/static_data/pmd2_dungeon_item.h"
#include "lanternox_files/static_data/pmd2_dungeon_item_category.h"

namespace lanternox_files {

// Dungeon-mode data of an edition that no game file holds.
struct Pmd2DungeonData {
    std::vector<Pmd2DungeonItem> items;
    std::map<uint16_t, Pmd2DungeonItemCategory> item_categories;  // by category id
    std::vector<Pmd2DungeonDungeon> dungeons;
};

}  // namespace lanternox_files
