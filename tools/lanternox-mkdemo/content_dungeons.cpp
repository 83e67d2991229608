// Dungeon data: the ARM9 dungeon list, the floor lists with their summary and attribute files,
// the ground tileset table of overlay 11 and the fixed-room file.
//
// The dungeon list: 180 regular dungeons, each alone in its floor list, except
// - dungeons 3 and 7 sharing list 3: dungeon 7 owns its first 5 floors and dungeon 3 the next
//   4, so the group is named after dungeon 7 but placed by dungeon 3;
// - dungeons 10, 11 and 12 sharing list 10 (3, 4 and 5 floors);
// - dungeons 60 and 61 sharing list 52 (18 floors and 1 floor).
// List 53 holds the floors of the dojo dungeons, which are not in the list.
// The floor rank and mission-forbidden files hold zeros.
// Floors: tilesets below 170 and backgrounds from 170 (dungeon 5), fixed room 12 on the last
// floor of dungeon 2, every monster list ending with the Kecleon (383) and the decoy, guaranteed
// items, and category weights for money (6), the unused category (7) and the link box (10).
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "demo_dungeons.h"
#include "lanternox_files/dungeon_data/fixed_bin.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

using lanternox_files::DungeonDefinition;

constexpr int DUNGEON_COUNT = 180;
constexpr int MISSING_FLOOR_LIST = 250;

int regular_floor_count(int id, bool small) {
    if (id == 60) return 18;
    if (id == 61) return 1;
    if (small) return 1 + id % 2;
    return 2 + (id * 7) % 9;
}

using lanternox_files::MappaFloor;
using lanternox_files::MappaItemList;

// Cumulative weights on the scale of 10000 for `count` entries, the last reaching 10000.
std::vector<uint16_t> cumulative(DemoContext& context, size_t count) {
    std::vector<uint32_t> shares(count);
    uint32_t sum = 0;
    for (auto& share : shares) sum += (share = 1 + context.next_random() % 9);
    std::vector<uint16_t> out;
    uint32_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        total += shares[i] * 10000 / sum;
        out.push_back(static_cast<uint16_t>(i + 1 == count ? 10000 : total));
    }
    return out;
}

MappaItemList demo_item_list(DemoContext& context, bool with_guaranteed) {
    MappaItemList list;
    const std::vector<uint16_t> categories = {0, 2, 3, 6, 7, 9, 10};
    auto weights = cumulative(context, categories.size());
    for (size_t i = 0; i < categories.size(); ++i) {
        list.categories.emplace_back(categories[i], categories[i] == 7 ? uint16_t{0} : weights[i]);
    }
    if (with_guaranteed) list.items.emplace_back(uint16_t{70}, lanternox_files::GUARANTEED);
    const std::vector<uint16_t> items = {1, 10, 69, 71, 120, 183, 362};
    auto item_weights = cumulative(context, items.size());
    for (size_t i = 0; i < items.size(); ++i) list.items.emplace_back(items[i], item_weights[i]);
    return list;
}

std::shared_ptr<MappaFloor> demo_floor(DemoContext& context, int list_index, int position, bool small) {
    auto floor = std::make_shared<MappaFloor>();
    auto& layout = floor->layout;
    layout.structure = static_cast<lanternox_files::MappaFloorStructureType>(context.next_random() % 12);
    layout.room_density = static_cast<int8_t>(3 + context.next_random() % 6);
    layout.tileset_id = static_cast<uint8_t>((list_index * 3 + position) % 170);
    layout.music_id = static_cast<uint8_t>(1 + list_index % 100);
    layout.weather = static_cast<lanternox_files::MappaFloorWeather>(context.next_random() % 9);
    layout.floor_connectivity = static_cast<uint8_t>(10 + context.next_random() % 20);
    layout.initial_enemy_density = static_cast<int8_t>(2 + context.next_random() % 6);
    layout.kecleon_shop_chance = static_cast<uint8_t>(context.next_random() % 40);
    layout.monster_house_chance = static_cast<uint8_t>(context.next_random() % 30);
    layout.sticky_item_chance = static_cast<uint8_t>(context.next_random() % 10);
    layout.dead_ends = position % 3 == 0;
    layout.secondary_terrain = static_cast<uint8_t>(context.next_random() % 20);
    layout.terrain_settings.has_secondary_terrain = position % 2 == 1;
    layout.terrain_settings.generate_imperfect_rooms = list_index % 4 == 0;
    layout.item_density = static_cast<uint8_t>(3 + context.next_random() % 5);
    layout.trap_density = static_cast<uint8_t>(2 + context.next_random() % 8);
    layout.floor_number = static_cast<uint8_t>(position + 1);
    layout.extra_hallway_density = static_cast<uint8_t>(context.next_random() % 30);
    layout.buried_item_density = static_cast<uint8_t>(context.next_random() % 10);
    layout.water_density = static_cast<uint8_t>(context.next_random() % 40);
    layout.darkness_level = static_cast<lanternox_files::MappaFloorDarknessLevel>(context.next_random() % 5);
    layout.max_coin_amount = static_cast<int32_t>(context.next_random() % 100) * 5;
    layout.kecleon_shop_item_positions = static_cast<uint8_t>(context.next_random() % 8);
    layout.empty_monster_house_chance = static_cast<uint8_t>(context.next_random() % 20);
    layout.hidden_stairs_spawn_chance = static_cast<uint8_t>(context.next_random() % 20);
    layout.enemy_iq = static_cast<uint16_t>(100 + context.next_random() % 600);
    layout.iq_booster_boost = 1;

    const size_t monster_count = small ? 3 : 6 + context.next_random() % 8;
    auto main_weights = cumulative(context, monster_count);
    auto house_weights = cumulative(context, monster_count);
    for (size_t i = 0; i < monster_count; ++i) {
        floor->monsters.push_back({.md_index = static_cast<uint16_t>(1 + (list_index * 37 + position * 11 + i * 53) % 500),
                                   .level = static_cast<uint8_t>(1 + (list_index + position) % 99),
                                   .main_spawn_weight = main_weights[i],
                                   .monster_house_spawn_weight = house_weights[i]});
    }
    floor->monsters.push_back({.md_index = 383, .level = 30});
    floor->monsters.push_back({.md_index = lanternox_files::DUMMY_MD_INDEX, .level = 1});

    auto trap_weights = cumulative(context, 6);
    for (size_t i = 0; i < trap_weights.size(); ++i) floor->traps.weights[1 + i * 3] = trap_weights[i];

    floor->floor_items = demo_item_list(context, position == 0);
    floor->shop_items = demo_item_list(context, false);
    floor->monster_house_items = demo_item_list(context, false);
    floor->buried_items = demo_item_list(context, position == 1);
    if (!small) {
        floor->unk_items1 = demo_item_list(context, false);
        floor->unk_items2 = demo_item_list(context, false);
    }
    return floor;
}

std::vector<uint8_t> demo_attribute_file(const lanternox_files::MappaBin& mappa) {
    lanternox_files::FloorAttributes attributes;
    for (size_t l = 0; l < mappa.floor_lists.size(); ++l) attributes.adjust_nb_floors(l, mappa.floor_lists[l].size() + 1);
    return lanternox_files::FileType::FLOOR_ATTRIBUTES.serialize(attributes);
}

}  // namespace

std::vector<DungeonDefinition> demo_dungeon_list(const DemoOptions& options) {
    std::vector<DungeonDefinition> list(DUNGEON_COUNT);
    for (int id = 0; id < DUNGEON_COUNT; ++id) list[id].number_floors = regular_floor_count(id, options.small);
    list[7].number_floors = 5;
    list[3].number_floors = 4;
    list[10].number_floors = 3;
    list[11].number_floors = 4;
    list[12].number_floors = 5;

    int next_list = 0;
    auto take_list = [&] {
        while (next_list == 52 || next_list == DOJO_FLOOR_LIST) ++next_list;
        return next_list++;
    };
    for (int id = 0; id < DUNGEON_COUNT; ++id) {
        auto& d = list[id];
        if (id == 7 || id == 11 || id == 12 || id == 61) continue;
        d.mappa_index = id == 60 ? 52 : take_list();
        d.start_after = 0;
        d.number_floors_in_group = d.number_floors;
    }
    auto group = [&](std::initializer_list<int> members_by_start, int list_index) {
        int start = 0;
        for (int id : members_by_start) {
            list[id].mappa_index = list_index;
            list[id].start_after = start;
            start += list[id].number_floors;
        }
        for (int id : members_by_start) list[id].number_floors_in_group = start;
    };
    group({7, 3}, list[3].mappa_index);
    group({10, 11, 12}, list[10].mappa_index);
    group({60, 61}, 52);

    if (options.dungeon_errors) {
        // One dungeon per kind of error the error fixer repairs, and the inconsistent cases.
        list[20].mappa_index = MISSING_FLOOR_LIST;     // a floor list that does not exist
        list[21].number_floors += 3;                   // floors past the end of its list
        list[21].number_floors_in_group += 3;
        list[23] = list[22];                           // the floors of dungeon 22 used twice
        list[11].number_floors_in_group = 99;          // a wrong group total in a group
        list[25].number_floors_in_group += 1;          // a lone dungeon whose count differs from its total
        list[26].start_after = 1;                      // a lone dungeon not starting at its list's first floor
        list[26].number_floors_in_group = list[26].number_floors + 1;
    }
    return list;
}

int demo_floor_list_length(const std::vector<DungeonDefinition>& list, int list_index, const DemoOptions& options) {
    if (list_index == DOJO_FLOOR_LIST) return DOJO_FLOOR_COUNT;
    int length = 0;
    for (size_t id = 0; id < list.size(); ++id) {
        const auto& d = list[id];
        if (d.mappa_index != list_index) continue;
        if (options.dungeon_errors && (id == 21 || id == 23)) continue;
        length = std::max(length, d.start_after + d.number_floors);
    }
    if (options.dungeon_errors) {
        if (list_index == 52) length += 1;                     // floor 19 unused: dungeon 61's case
        if (list_index == list[24].mappa_index) length += 2;  // two floors no dungeon uses
        if (list_index == list[21].mappa_index) length = list[21].number_floors - 3;
        if (list_index == list[26].mappa_index) length = list[26].number_floors + 1;
    }
    return length;
}

std::vector<lanternox_files::GroundTilesetMapping> demo_ground_tilesets() {
    return {
        {.ground_level = 3, .dungeon_id = 1, .floor_id = 2, .unk3 = 0},
        {.ground_level = 4, .dungeon_id = 7, .floor_id = 1, .unk3 = 0},
        {.ground_level = 6, .dungeon_id = 60, .floor_id = 18, .unk3 = 0x00010002},
    };
}

void add_dungeon_content(DemoContext& context) {
    auto data = lanternox_files::get_orvik_config_for_game_code(DEMO_GAME_CODE);
    nds::Rom& rom = context.rom;

    const auto dungeons = demo_dungeon_list(context.options);
    auto arm9 = rom.arm9();
    lanternox_files::HardcodedDungeons::set_dungeon_list(dungeons, arm9, *data);
    rom.set_arm9(std::move(arm9));

    int list_count = DOJO_FLOOR_LIST + 1;
    for (const auto& d : dungeons) {
        if (d.mappa_index != MISSING_FLOOR_LIST) list_count = std::max(list_count, d.mappa_index + 1);
    }
    lanternox_files::MappaBin mappa;
    for (int l = 0; l < list_count; ++l) {
        lanternox_files::MappaBin::FloorList floors;
        const int length = demo_floor_list_length(dungeons, l, context.options);
        for (int f = 0; f < length; ++f) floors.push_back(demo_floor(context, l, f, context.options.small));
        mappa.add_floor_list(std::move(floors));
    }
    // Backgrounds on the floors of dungeon 5, fixed room 12 on the last floor of dungeon 2.
    for (auto& floor : mappa.floor_lists[static_cast<size_t>(dungeons[5].mappa_index)]) {
        floor->layout.tileset_id = static_cast<uint8_t>(170 + floor->layout.floor_number % 29);
    }
    mappa.floor_lists[static_cast<size_t>(dungeons[2].mappa_index)].back()->layout.fixed_floor_id = 12;
    rom.create_file(lanternox_files::MAPPA_PATH, lanternox_files::FileType::MAPPA_BIN.serialize(mappa));
    rom.create_file(lanternox_files::MAPPAG_PATH,
                    lanternox_files::FileType::MAPPA_G_BIN.serialize(lanternox_files::convert_mappa_to_mappag(mappa)));
    if (!context.options.no_floor_attributes) {
        rom.create_file(lanternox_files::FLOOR_RANKS_PATH, demo_attribute_file(mappa));
        rom.create_file(lanternox_files::FLOOR_MISSION_FORBIDDEN_PATH, demo_attribute_file(mappa));
    }

    auto overlay11 = rom.overlay(11).data;
    lanternox_files::HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets(demo_ground_tilesets(), overlay11,
                                                                                *data);
    rom.set_overlay(11, std::move(overlay11));

    // Fixed rooms have no format yet: a marker in the file's place (see docs/formats.md).
    lxbase::ByteWriter fixed(16);
    fixed.fixed_string("LXFP", 4);
    fixed.u16(1);
    fixed.zeros(10);
    rom.create_file(lanternox_files::FIXED_BIN_PATH, fixed.take());
}

}  // namespace lanternox_demo
