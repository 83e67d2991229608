#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox::dungeon {

// One monster of the floor page's monster list while it is written back.
struct SpawnEntry {
    int entid = 0;
    uint8_t level = 0;
    int64_t relative_weight_main = 0;
    int64_t relative_weight_mh = 0;
};

bool is_kecleon(int md_index);

// The monster list as the floor stores it: the rows, plus the Kecleon (index and level of the
// first Kecleon of `previous`, else 383 at level 0) and the decoy, both with weight 0, sorted by
// index (a stable sort), the regular and the monster-house weights encoded as two lists. Every
// other Kecleon and decoy of `previous` is dropped. A stored weight outside 0..65535 (from negative
// relative weights) throws OverflowError and nothing is returned.
std::vector<lanternox_files::MappaMonster> encode_monster_spawns(std::vector<SpawnEntry> rows,
                                                                 const std::vector<lanternox_files::MappaMonster>& previous);

// The trap list as the floor stores it, from the relative weights in trap kind order. Throws
// OverflowError for a stored weight outside 0..65535.
lanternox_files::MappaTrapList encode_trap_spawns(const std::vector<int64_t>& relative);

// The chance texts of one weight column: each weight's share of the column's sum in percent, with
// two decimals and "%" ("33.33%"); a sum of 0 or less counts as 1.
std::vector<std::string> spawn_chance_texts(const std::vector<int64_t>& weights);

}  // namespace lanternox::dungeon
