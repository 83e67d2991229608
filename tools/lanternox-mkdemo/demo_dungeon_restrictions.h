#pragma once

#include <vector>

#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace lanternox_demo {

// The restrictions table of the demo's ARM9 binary, one record per dungeon (192). Every flag is
// set on some dungeons and clear on others, both directions occur, and the numbers include
// negative ones. Dungeon 1 has every flag set and goes up; dungeon 2 has every flag clear, goes
// down and has the limits 3 rescues, 16 items, 4 party members, 1000 turns and movement chance 50.
std::vector<lanternox_files::DungeonRestriction> demo_dungeon_restrictions();

}  // namespace lanternox_demo
