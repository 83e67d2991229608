/*
 * Converts the floor page's spawn rows into what the floor stores, and formats each weight as a
 * share of its column. The monster encoder re-adds the Kecleon and decoy entries that the page
 * does not list. It sorts by monster index, then encodes the regular and monster-house weight
 * columns separately; row i of each encoded column belongs to sorted row i. Any stored weight
 * outside the 16-bit range throws, and the whole result is lost.
 */
#include "lanternox/module/dungeon/floor_spawns.h"

#include <algorithm>
#include <cstdio>

#include "lanternox/core/ui/checked_int.h"
#include "lanternox/module/dungeon/module.h"
#include "lanternox_files/dungeon_data/spawn_weights.h"

namespace lanternox::dungeon {

namespace lf = lanternox_files;

// Either of the two Kecleon indices counts.
bool is_kecleon(int md_index) {
    return md_index == KECLEON_MD_INDEX[0] || md_index == KECLEON_MD_INDEX[1];
}

std::vector<lf::MappaMonster> encode_monster_spawns(std::vector<SpawnEntry> rows,
                                                    const std::vector<lf::MappaMonster>& previous) {
    // Defaults to the first Kecleon index at level 0. Its weights stay 0 from `SpawnEntry`'s
    // defaults.
    SpawnEntry kecleon{.entid = KECLEON_MD_INDEX[0], .level = 0};
    const auto found = std::find_if(previous.begin(), previous.end(),
                                    [](const lf::MappaMonster& m) { return is_kecleon(m.md_index); });
    // Only the first Kecleon found in the previous list is carried over, with its index and level.
    // Any later Kecleon is dropped.
    if (found != previous.end()) {
        kecleon.entid = found->md_index;
        kecleon.level = found->level;
    }
    rows.push_back(kecleon);
    // The decoy is always added at level 1 with zero weights.
    rows.push_back(SpawnEntry{.entid = lf::DUMMY_MD_INDEX, .level = 1});
    // The sort is stable, so rows that share an index keep their page order, and the added Kecleon
    // and decoy fall into index order with the rest.
    std::stable_sort(rows.begin(), rows.end(), [](const SpawnEntry& a, const SpawnEntry& b) { return a.entid < b.entid; });

    std::vector<int64_t> main_weights;
    std::vector<int64_t> mh_weights;
    for (const auto& row : rows) {
        main_weights.push_back(row.relative_weight_main);
        mh_weights.push_back(row.relative_weight_mh);
    }
    // The two columns are encoded separately. Both are built in sorted row order, so index i of
    // each stored list matches `rows[i]`.
    const auto stored_main = lf::encode_spawn_weights(main_weights);
    const auto stored_mh = lf::encode_spawn_weights(mh_weights);
    const auto make = lf::MappaBinHandler::get_monster_model();
    std::vector<lf::MappaMonster> monsters;
    for (size_t i = 0; i < rows.size(); ++i) {
        // `u16::checked` throws for any value outside 0..65535. The exception leaves this function
        // before `monsters` is returned.
        monsters.push_back(make(rows[i].level, u16::checked(stored_main[i]), u16::checked(stored_mh[i]),
                                u16::checked(rows[i].entid)));
    }
    return monsters;
}

lf::MappaTrapList encode_trap_spawns(const std::vector<int64_t>& relative) {
    const auto stored = lf::encode_spawn_weights(relative);
    std::array<uint16_t, lf::MAPPA_TRAP_TYPE_COUNT> weights{};
    // A shorter stored list leaves the remaining trap kinds at weight 0; entries past the trap
    // kind count are ignored.
    for (size_t i = 0; i < weights.size() && i < stored.size(); ++i) weights[i] = u16::checked(stored[i]);
    return lf::MappaBinHandler::get_trap_list_model()(weights);
}

std::vector<std::string> spawn_chance_texts(const std::vector<int64_t>& weights) {
    long double sum = 0;
    // Summed in long double, so that large int64 weights do not overflow the total.
    for (const auto weight : weights) sum += static_cast<long double>(weight);
    // A non-positive sum becomes 1, which avoids a division by zero. An all-zero column then shows
    // every row as "0.00%". For weights {1, 2}, the sum is 3 and the texts are "33.33%" and
    // "66.67%".
    const double divisor = sum <= 0 ? 1.0 : static_cast<double>(sum);
    std::vector<std::string> texts;
    for (const auto weight : weights) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f%%", static_cast<double>(weight) / divisor * 100.0);
        texts.emplace_back(buffer);
    }
    return texts;
}

}  // namespace lanternox::dungeon
