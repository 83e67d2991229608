// Item data: BALANCE/item_p.bin with one entry per item id below MAX_ITEM_ID.
//
// Categories by id: 0 "nothing" in others (8); 1-9 thrown pierce (0); 10-19 thrown rock (1);
// 20-68 berries (2); 69-119 foods (3); 120-182 hold items (4); 183 and 364 money (6); 184-187 the
// unused category (7); 188-299 TMs (5); 300-361 orbs (9); 362 and 363 the link box (10); the rest
// others (8). Icons cycle through the demo's item sprites and palettes.
#include "demo_rom.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/item/item_p.h"

namespace lanternox_demo {

namespace {

uint8_t demo_item_category(uint16_t id) {
    if (id == 0) return 8;
    if (id < 10) return 0;
    if (id < 20) return 1;
    if (id < 69) return 2;
    if (id < 120) return 3;
    if (id < 183) return 4;
    if (id == 183 || id == 364) return 6;
    if (id < 188) return 7;
    if (id < 300) return 5;
    if (id < 362) return 9;
    if (id == 362 || id == 363) return 10;
    return 8;
}

}  // namespace

lanternox_files::ItemP demo_item_data() {
    lanternox_files::ItemP items;
    for (uint16_t id = 0; id < lanternox_files::MAX_ITEM_ID; ++id) {
        lanternox_files::ItemPEntry e;
        e.item_id = id;
        e.category = demo_item_category(id);
        e.sprite = static_cast<uint8_t>(id % 64);
        e.palette = static_cast<uint8_t>((id / 3) % 16);
        e.buy_price = static_cast<uint16_t>(10 * (id % 50));
        e.sell_price = static_cast<uint16_t>(5 * (id % 50));
        e.range_min = 1;
        e.range_max = e.category <= 1 ? 9 : 1;
        e.action_name = static_cast<uint8_t>(id % 16);
        e.is_valid = id != 0;
        e.ai_flag_1 = id % 5 == 0;
        items.item_list.push_back(e);
    }
    return items;
}

void add_item_content(DemoContext& context) {
    context.rom.create_file(lanternox_files::ITEM_P_PATH, lanternox_files::FileType::ITEM_P.serialize(demo_item_data()));
}

}  // namespace lanternox_demo
