#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// One explorer rank: its name's string id, the points needed for the next rank, the storage
// capacity it gives and the item it awards.
struct Rank {
    Rank(uint32_t rank_name_str_, uint32_t points_needed_next_, uint32_t storage_capacity_, uint32_t item_awarded_)
        : rank_name_str(rank_name_str_),
          points_needed_next(points_needed_next_),
          storage_capacity(storage_capacity_),
          item_awarded(item_awarded_) {}

    uint32_t rank_name_str = 0;
    uint32_t points_needed_next = 0;
    uint32_t storage_capacity = 0;
    uint32_t item_awarded = 0;

    bool operator==(const Rank&) const = default;
};

// The rank-up table of ARM9 (block RankUpTable, four u32 per rank).
struct HardcodedRankUpTable {
    static std::vector<Rank> get_rank_up_table(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    // Throws before writing for a list of another length than the table's.
    static void set_rank_up_table(const std::vector<Rank>& ranks, std::vector<uint8_t>& arm9, const Pmd2Data& data);
};

// The level at which each tactic becomes available (block TacticsUnlockLevel of ARM9, an i16 each).
struct HardcodedTactics {
    static std::vector<int16_t> get_unlock_levels(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    static void set_unlock_levels(const std::vector<int16_t>& levels, std::vector<uint8_t>& arm9,
                                  const Pmd2Data& data);
};

}  // namespace lanternox_files
