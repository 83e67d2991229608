// Exclusive item data: BALANCE/item_s_p.bin with one entry per item from the first exclusive id
// up to MAX_ITEM_ID. Types cycle through the members; parameters are type numbers for type-bound
// items and md indices for the others.
// Item sort keys per language (BALANCE/<i2n> of each language): the first language has every
// item, two items per key (equal keys); the second stops two items short of MAX_ITEM_ID; the
// others have one key per item, in reverse id order.
#include "demo_rom.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/item/item_s_p.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

lanternox_files::ItemSP demo_exclusive_item_data() {
    using lanternox_files::ItemSPType;
    lanternox_files::ItemSP items;
    for (uint16_t id = lanternox_files::FIRST_EXCLUSIVE_ITEM_ID; id < lanternox_files::MAX_ITEM_ID; ++id) {
        const auto type = static_cast<ItemSPType>(id % 3);
        const auto parameter = static_cast<uint16_t>(type == ItemSPType::TYPE ? 1 + id % 17 : 1 + id % 400);
        items.item_list.push_back({type, parameter});
    }
    return items;
}

}  // namespace

void add_moves_items_content(DemoContext& context) {
    context.rom.create_file(lanternox_files::ITEM_S_P_PATH,
                            lanternox_files::FileType::ITEM_SP.serialize(demo_exclusive_item_data()));
    const auto data = lanternox_files::get_orvik_config_for_game_code(DEMO_GAME_CODE);
    const auto& languages = data->string_index_data.languages;
    for (size_t n = 0; n < languages.size(); ++n) {
        const std::string path = "BALANCE/" + languages[n].sort_lists.i2n;
        if (context.rom.file_exists(path)) continue;
        const uint16_t count = n == 1 ? lanternox_files::MAX_ITEM_ID - 2 : lanternox_files::MAX_ITEM_ID;
        std::vector<uint16_t> keys;
        for (uint16_t id = 0; id < count; ++id) {
            keys.push_back(static_cast<uint16_t>(n == 0 ? id / 2 : n == 1 ? id : count - 1 - id));
        }
        context.rom.create_file(path, lanternox_files::FileType::VAL_LIST.serialize(lanternox_files::ValList(keys)));
    }
}

}  // namespace lanternox_demo
