#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_dungeon_item_category.h"

namespace lanternox_files {

// The money category: listing it places the category's first item.
inline constexpr uint16_t POKE_CATEGORY_ID = 6;
// The link box category: listing it places LINKBOX_ITEM_ID, or the category's first item when the
// category does not hold that one.
inline constexpr uint16_t LINKBOX_CATEGORY_ID = 10;
inline constexpr uint16_t LINKBOX_ITEM_ID = 362;

// One row of an item spawn table as the editors show it: a category or an item, with its relative
// weight; an item row may be guaranteed (always placed).
struct ItemSpawnRow {
    uint16_t id = 0;
    int64_t weight = 0;
    bool guaranteed = false;
};

// The item of the link box category that a listed link box category places.
uint16_t link_box_item_id(const Pmd2DungeonItemCategory& link_box_category);

// An item list from its category table and item tables (any number, in the order they are
// written). Each table is sorted by id (a stable sort) and encoded as its own cumulative list
// (encode_spawn_weights), guaranteed rows storing GUARANTEED. While the categories are written, a
// listed money category adds its first item with 10000 and a listed link box category its link
// box item (link_box_item_id) with 10000; a row of the same item in an item table replaces it. The
// items are returned in ascending id. Throws OverflowError when a stored value does not fit 16
// bits (negative weights).
MappaItemList write_item_spawn_list(const std::vector<ItemSpawnRow>& categories,
                                    const std::vector<std::vector<ItemSpawnRow>>& item_tables,
                                    const std::map<uint16_t, Pmd2DungeonItemCategory>& known_categories);

}  // namespace lanternox_files
