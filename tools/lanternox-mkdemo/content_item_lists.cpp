// Fixed item lists: TABLEDAT/list_00.bin to list_25.bin, written as the item lists page writes
// them. Every list names a few categories with a handful of items each. Lists 0 to 5 also hold
// money (6) and the link box (10), so their first money item and item 362 store 10000. List 1's
// thrown pierce items 1, 2 and 3 have equal weights and store 3333, 6666 and 10000. List 3 also
// names the unused category 7 and its item 184. The option no_item_list_0 leaves out list_00.bin.
#include <algorithm>
#include <map>

#include "demo_dungeons.h"
#include "demo_rom.h"
#include "lanternox_files/dungeon_data/item_spawn_list.h"
#include "lanternox_files/item/item_list.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

namespace lf = lanternox_files;

constexpr uint16_t UNUSED_CATEGORY_ID = 7;
constexpr uint16_t TABLE_CATEGORIES[] = {0, 1, 2, 3, 4, 5, 9, 8};

// The edition's categories with the demo items as members, as the editor sees them.
std::map<uint16_t, lf::Pmd2DungeonItemCategory> demo_categories() {
    auto categories = lf::get_orvik_config_for_game_code(DEMO_GAME_CODE)->dungeon_data.item_categories;
    for (auto& [id, category] : categories) category.items.clear();
    const auto items = demo_item_data();
    for (size_t id = 0; id < items.item_list.size(); ++id) {
        const auto category = categories.find(items.item_list[id].category);
        if (category != categories.end()) category->second.items.push_back(static_cast<uint16_t>(id));
    }
    return categories;
}

lf::MappaItemList demo_item_list(int n, const std::map<uint16_t, lf::Pmd2DungeonItemCategory>& categories) {
    std::vector<lf::ItemSpawnRow> category_rows;
    std::vector<std::vector<lf::ItemSpawnRow>> tables;
    const bool rewards = n < 15;
    for (size_t t = 0; t < std::size(TABLE_CATEGORIES); ++t) {
        const uint16_t id = TABLE_CATEGORIES[t];
        // Reward lists name most categories, the shop lists a rotating half of them.
        if (rewards ? (static_cast<int>(t) + n) % 5 == 4 : (static_cast<int>(t) + n) % 2 == 1) continue;
        const auto& members = categories.at(id).items;
        if (members.empty()) continue;
        category_rows.push_back({.id = id, .weight = 1 + (n * 3 + static_cast<int>(t) * 7) % 9});
        auto& rows = tables.emplace_back();
        if (n == 1 && id == 0) {
            for (uint16_t item : {1, 2, 3}) rows.push_back({.id = item, .weight = 1});
            continue;
        }
        const size_t count = std::min<size_t>(members.size(), 3 + static_cast<size_t>(n % 4));
        const size_t step = std::max<size_t>(1, members.size() / count);
        for (size_t i = 0; i < count; ++i) {
            rows.push_back({.id = members[(i * step + static_cast<size_t>(n)) % members.size()],
                            .weight = static_cast<int64_t>(1 + (i * 5 + static_cast<size_t>(n)) % 7)});
        }
    }
    if (n <= 5) {
        category_rows.push_back({.id = lf::POKE_CATEGORY_ID, .weight = 2});
        category_rows.push_back({.id = lf::LINKBOX_CATEGORY_ID, .weight = 1});
    }
    if (n == 3) {
        category_rows.push_back({.id = UNUSED_CATEGORY_ID, .weight = 1});
        tables.push_back({{.id = categories.at(UNUSED_CATEGORY_ID).items.front(), .weight = 1}});
    }
    return lf::write_item_spawn_list(category_rows, tables, categories);
}

}  // namespace

void add_item_list_content(DemoContext& context) {
    const auto categories = demo_categories();
    for (int n = 0; n < lf::ITEM_LIST_COUNT; ++n) {
        if (n == 0 && context.options.no_item_list_0) continue;
        context.rom.create_file(lf::item_list_path(n),
                                lf::FileType::ITEM_LIST.serialize(lf::ItemList(demo_item_list(n, categories))));
    }
}

}  // namespace lanternox_demo
