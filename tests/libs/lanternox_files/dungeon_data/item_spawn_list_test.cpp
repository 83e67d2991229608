/*
 * Tests write_item_spawn_list, which turns category rows and item rows into the stored lists of a
 * floor's item table. It also checks the ITEM_P file and the item categories read from a small
 * demo ROM. Each table is encoded on its own scale ending at 10000, and a guaranteed item is
 * stored as the GUARANTEED marker and takes no share of that scale.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "demo_dungeons.h"
#include "demo_rom.h"
#include "lanternox_files/dungeon_data/item_spawn_list.h"
#include "lanternox_files/dungeon_data/spawn_weights.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace {

using namespace lanternox_files;
using Rows = std::vector<ItemSpawnRow>;
using Stored = std::vector<std::pair<uint16_t, uint16_t>>;

// Builds categories 0 to 10, all empty except category 2 (items 20, 21, 22), the money category
// (183, 364) and the link box category, whose items each caller picks.
std::map<uint16_t, Pmd2DungeonItemCategory> categories_with(std::vector<uint16_t> link_box_items) {
    std::map<uint16_t, Pmd2DungeonItemCategory> categories;
    for (uint16_t id = 0; id <= 10; ++id) categories[id] = Pmd2DungeonItemCategory{.id = id, .name = "c", .items = {}};
    categories[2].items = {20, 21, 22};
    categories[POKE_CATEGORY_ID].items = {183, 364};
    categories[LINKBOX_CATEGORY_ID].items = std::move(link_box_items);
    return categories;
}

TEST(ItemSpawnListTest, WritesEachTableAsItsOwnScale) {
    const auto categories = categories_with({362, 363});
    // Rows out of order are written by id; the guaranteed item takes no share.
    const auto list = write_item_spawn_list({{.id = 9, .weight = 2}, {.id = 2, .weight = 1}},
                                            {{{.id = 22, .weight = 3}, {.id = 20, .weight = 9, .guaranteed = true},
                                              {.id = 21, .weight = 1}}},
                                            categories);
    // Sorted by id, category 2 holds weight 1 of 3, and 1/3 of 10000 truncates to 3333; category 9
    // closes the list at 10000.
    EXPECT_EQ(list.categories, (Stored{{2, 3333}, {9, 10000}}));
    // Item 20 is guaranteed, so only 21 and 22 share the scale: 1 of 4 gives 2500, then 22 ends at
    // 10000.
    EXPECT_EQ(list.items, (Stored{{20, GUARANTEED}, {21, 2500}, {22, 10000}}));
    // Reading back takes the differences 3333 and 6667, which share no factor and so stay
    // unreduced instead of coming back as 1 and 2.
    EXPECT_EQ(calculate_relative_weights(std::vector<int64_t>{3333, 10000}), (std::vector<int64_t>{3333, 6667}));

    // All weights 0: only zeros, and the marker for the guaranteed item.
    const auto zeros = write_item_spawn_list({{.id = 2, .weight = 0}},
                                             {{{.id = 20, .weight = 0, .guaranteed = true}, {.id = 21, .weight = 0}}},
                                             categories);
    EXPECT_EQ(zeros.categories, (Stored{{2, 0}}));
    EXPECT_EQ(zeros.items, (Stored{{20, GUARANTEED}, {21, 0}}));
}

// The rows show category 6 placing 183, the first money item, and category 10 placing 362 when the
// link box category lists it, and otherwise its first item 300. The "both" case shows that a
// category weight of 0 still places the money item at 10000.
TEST(ItemSpawnListTest, MoneyAndLinkBoxCategoriesPlaceTheirSingleItem) {
    const struct {
        const char* what;
        std::vector<uint16_t> link_box_items;
        Rows categories;
        Stored items;
    } cases[] = {
        {"money listed", {362}, {{.id = 6, .weight = 1}}, {{183, 10000}}},
        {"money not listed", {362}, {{.id = 2, .weight = 1}}, {}},
        {"the link box item listed", {300, 362}, {{.id = 10, .weight = 1}}, {{362, 10000}}},
        {"without the link box item", {300, 301}, {{.id = 10, .weight = 1}}, {{300, 10000}}},
        {"both", {362}, {{.id = 10, .weight = 1}, {.id = 6, .weight = 0}}, {{183, 10000}, {362, 10000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Item rows are passed empty, so every expected item comes from the category rows alone.
        EXPECT_EQ(write_item_spawn_list(c.categories, {}, categories_with(c.link_box_items)).items, c.items);
    }
}

TEST(ItemPTest, RoundTripsAndFillsTheItemCategoriesOfTheDemo) {
    const auto demo = lanternox_demo::demo_item_data();
    const auto bytes = FileType::ITEM_P.serialize(demo);
    EXPECT_EQ(FileType::ITEM_P.deserialize(bytes)->item_list, demo.item_list);
    EXPECT_EQ(FileType::ITEM_P.serialize(*FileType::ITEM_P.deserialize(bytes)), bytes);
    // Dropping the final byte must end in FormatError rather than in a shorter model.
    auto damaged = bytes;
    damaged.pop_back();
    EXPECT_THROW(FileType::ITEM_P.deserialize(damaged), FormatError);

    const auto rom = lanternox_demo::build_demo_rom({.small = true});
    const auto data = get_orvik_config_for_rom(rom);
    std::map<uint16_t, int> seen;
    // Each category's ids must be ascending, and the counts gathered here must show that every
    // item of the demo belongs to exactly one category.
    for (const auto& [id, category] : data->dungeon_data.item_categories) {
        EXPECT_TRUE(std::is_sorted(category.item_ids().begin(), category.item_ids().end())) << id;
        for (const auto item : category.item_ids()) ++seen[item];
    }
    // The number of distinct ids equals the item list size, and the next line requires each id to
    // be counted once, so no item is missing or duplicated.
    ASSERT_EQ(seen.size(), demo.item_list.size());
    for (const auto& [item, count] : seen) EXPECT_EQ(count, 1) << item;
    EXPECT_TRUE(data->dungeon_data.item_categories.at(LINKBOX_CATEGORY_ID).is_item_in_cat(LINKBOX_ITEM_ID));
}

}  // namespace
