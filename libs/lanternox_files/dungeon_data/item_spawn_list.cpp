/*
 * Builds a floor's item spawn list (a MappaItemList) from the rows the editors show. The category
 * table and each item table go through encode_table. That function stably sorts the rows by id,
 * feeds the weights and guaranteed flags to encode_spawn_weights, and checks that each stored
 * value fits 16 bits. Listed money and link box categories that are found in known_categories
 * first add an item entry worth SPAWN_WEIGHT_SCALE. The item tables are applied afterwards, and a
 * std::map keyed by item id lets later rows replace earlier ones and returns the items in
 * ascending id.
 */
#include "lanternox_files/dungeon_data/item_spawn_list.h"

#include <algorithm>
#include <memory>
#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/spawn_weights.h"

namespace lanternox_files {

namespace {

// Stored values are 16-bit in the floor list. Anything outside 0..0xFFFF, such as a negative
// result, throws OverflowError instead of being truncated.
uint16_t stored_value(int64_t value) {
    if (value < 0 || value > 0xFFFF) {
        throw OverflowError("A stored item weight of " + std::to_string(value) + " does not fit 16 bits.", 0, 0xFFFF);
    }
    return static_cast<uint16_t>(value);
}

// The table sorted by id and encoded: (id, stored value) in ascending id.
std::vector<std::pair<uint16_t, uint16_t>> encode_table(std::vector<ItemSpawnRow> rows) {
    // A stable sort keeps rows with the same id in the order the editor gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const ItemSpawnRow& a, const ItemSpawnRow& b) { return a.id < b.id; });
    std::vector<int64_t> weights;
    // std::vector<bool> is no array of bools: the flags go into a plain one.
    const auto guaranteed = std::make_unique<bool[]>(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // A guaranteed row passes weight 0 and is marked in the flag array. encode_spawn_weights
        // receives the flags together with GUARANTEED, and its stored value for that row comes
        // from there.
        weights.push_back(rows[i].guaranteed ? 0 : rows[i].weight);
        guaranteed[i] = rows[i].guaranteed;
    }
    const auto stored = encode_spawn_weights(weights, std::span<const bool>(guaranteed.get(), rows.size()), GUARANTEED);
    std::vector<std::pair<uint16_t, uint16_t>> out;
    // Stored values line up with the sorted rows by index, so each id gets the value computed at
    // its own position.
    for (size_t i = 0; i < rows.size(); ++i) out.emplace_back(rows[i].id, stored_value(stored[i]));
    return out;
}

}  // namespace

uint16_t link_box_item_id(const Pmd2DungeonItemCategory& link_box_category) {
    const auto& items = link_box_category.item_ids();
    // Returns LINKBOX_ITEM_ID when the category holds it or holds no items at all. Otherwise it
    // returns the category's first item; for items {400, 401} the result is 400.
    if (link_box_category.is_item_in_cat(LINKBOX_ITEM_ID) || items.empty()) return LINKBOX_ITEM_ID;
    return items.front();
}

MappaItemList write_item_spawn_list(const std::vector<ItemSpawnRow>& categories,
                                    const std::vector<std::vector<ItemSpawnRow>>& item_tables,
                                    const std::map<uint16_t, Pmd2DungeonItemCategory>& known_categories) {
    MappaItemList list;
    // Keyed by item id. A later assignment to the same id replaces the earlier one, and iteration
    // yields ascending ids.
    std::map<uint16_t, uint16_t> items;
    list.categories = encode_table(categories);
    for (const auto& [category_id, stored] : list.categories) {
        const auto category = known_categories.find(category_id);
        // A listed category missing from known_categories stays in the category table but adds no
        // item.
        if (category == known_categories.end()) continue;
        if (category_id == POKE_CATEGORY_ID && !category->second.item_ids().empty()) {
            items[category->second.item_ids().front()] = static_cast<uint16_t>(SPAWN_WEIGHT_SCALE);
        } else if (category_id == LINKBOX_CATEGORY_ID) {
            items[link_box_item_id(category->second)] = static_cast<uint16_t>(SPAWN_WEIGHT_SCALE);
        }
    }
    // Item tables are applied after the category-derived items and in the order given. A table row
    // for the link box item therefore replaces its SPAWN_WEIGHT_SCALE entry, and a later table
    // wins over an earlier one for the same id.
    for (const auto& table : item_tables) {
        for (const auto& [id, stored] : encode_table(table)) items[id] = stored;
    }
    list.items.assign(items.begin(), items.end());
    return list;
}

}  // namespace lanternox_files
