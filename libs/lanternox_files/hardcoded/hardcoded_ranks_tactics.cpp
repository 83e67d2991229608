/*
 * Converts ARM9's rank-up table and tactics unlock levels between flat long long lists and typed
 * lists. The rank block is u32[52], read four values per Rank in field order, which gives 13
 * ranks. The tactics block is i16[12], one level per tactic.
 */
#include "lanternox_files/hardcoded/hardcoded_ranks_tactics.h"

#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

BinaryTable rank_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "RankUpTable", "u32[52]");
}

BinaryTable tactics_table(const Pmd2Data& data) {
    return BinaryTable::find(data, "arm9", "TacticsUnlockLevel", "i16[12]");
}

}  // namespace

std::vector<Rank> HardcodedRankUpTable::get_rank_up_table(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    const std::vector<long long> values = rank_table(data).read(arm9);
    std::vector<Rank> ranks;
    // Trailing values that do not fill a whole rank are dropped.
    for (size_t i = 0; i + 3 < values.size(); i += 4) {
        ranks.emplace_back(static_cast<uint32_t>(values[i]), static_cast<uint32_t>(values[i + 1]),
                           static_cast<uint32_t>(values[i + 2]), static_cast<uint32_t>(values[i + 3]));
    }
    return ranks;
}

void HardcodedRankUpTable::set_rank_up_table(const std::vector<Rank>& ranks, std::vector<uint8_t>& arm9,
                                             const Pmd2Data& data) {
    std::vector<long long> values;
    for (const Rank& rank : ranks) {
        // This field order must match the argument order the reader passes to the Rank
        // constructor, or fields would swap on a round trip.
        values.insert(values.end(),
                      {rank.rank_name_str, rank.points_needed_next, rank.storage_capacity, rank.item_awarded});
    }
    rank_table(data).write(values, arm9);
}

std::vector<int16_t> HardcodedTactics::get_unlock_levels(const std::vector<uint8_t>& arm9, const Pmd2Data& data) {
    std::vector<int16_t> levels;
    for (long long value : tactics_table(data).read(arm9)) levels.push_back(static_cast<int16_t>(value));
    return levels;
}

void HardcodedTactics::set_unlock_levels(const std::vector<int16_t>& levels, std::vector<uint8_t>& arm9,
                                         const Pmd2Data& data) {
    // Widening from int16_t keeps the sign, so a level of -1 is written as -1.
    tactics_table(data).write(std::vector<long long>(levels.begin(), levels.end()), arm9);
}

}  // namespace lanternox_files
