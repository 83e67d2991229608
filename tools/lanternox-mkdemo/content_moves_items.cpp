// Exclusive item data: BALANCE/item_s_p.bin with one entry per item from the first exclusive id
// up to MAX_ITEM_ID. Types cycle through the members; parameters are type numbers for type-bound
// items and md indices for the others.
#include "demo_rom.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/item/item_s_p.h"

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
}

}  // namespace lanternox_demo
