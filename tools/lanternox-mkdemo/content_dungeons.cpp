// Dungeon data: the ARM9 dungeon list, the floor lists with their summary and attribute files,
// the ground tileset table of overlay 11 and the fixed-room file.
//
// The dungeon list: 180 regular dungeons, each alone in its floor list, except
// - dungeons 3 and 7 sharing list 3: dungeon 7 owns its first 5 floors and dungeon 3 the next
//   4, so the group is named after dungeon 7 but placed by dungeon 3;
// - dungeons 10, 11 and 12 sharing list 10 (3, 4 and 5 floors);
// - dungeons 60 and 61 sharing list 52 (18 floors and 1 floor).
// List 53 holds the floors of the dojo dungeons, which are not in the list.
// The floor rank and mission-forbidden files hold zeros, except for the floors of list 1: ranks
// counting up from E and missions forbidden on its second floor.
// Floors: tilesets below 170 and backgrounds from 170 (dungeon 5), fixed room 12 on the last
// floor of dungeon 2, a floor where no monster can spawn and one with two guaranteed floor items
// (dungeon 9, see demo_dungeons.h), every monster list ending with the Kecleon (383) and the
// decoy, guaranteed items, and category weights for money (6), the unused category (7) and the link box (10), with
// items of category 7 and second items of 6 and 10 (see content_items.cpp).
// Fixed rooms: see demo_fixed_bin and demo_fixed_floor_tables below.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "demo_dungeons.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"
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
    // An item of the unused category 7 and further items of the money and link box categories,
    // which the floor editor does not show.
    for (const uint16_t extra : {184, 363, 364}) list.items.emplace_back(extra, uint16_t{10000});
    return list;
}

std::shared_ptr<MappaFloor> demo_floor(DemoContext& context, int list_index, int position, bool small) {
    auto floor = std::make_shared<MappaFloor>();
    auto& layout = floor->layout;
    layout.structure = static_cast<lanternox_files::MappaFloorStructureType>(context.next_random() % 12);
    layout.room_density = static_cast<int8_t>(3 + context.next_random() % 6);
    layout.tileset_id = static_cast<uint8_t>((list_index * 3 + position) % 170);
    // Every entry of the dungeon music list is used (the list has 40).
    layout.music_id = static_cast<uint8_t>(list_index % 40);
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

std::vector<uint8_t> demo_attribute_file(const lanternox_files::MappaBin& mappa, bool ranks) {
    lanternox_files::FloorAttributes attributes;
    for (size_t l = 0; l < mappa.floor_lists.size(); ++l) attributes.adjust_nb_floors(l, mappa.floor_lists[l].size() + 1);
    if (mappa.floor_lists.size() > 1) {
        for (size_t number = 1; number <= mappa.floor_lists[1].size(); ++number) {
            if (ranks) {
                attributes.set_floor_attr(1, number, static_cast<int>(number % 16));
            } else if (number == 2) {
                attributes.set_floor_attr(1, number, 1);
            }
        }
    }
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
        // One dungeon per kind of error, each one the error fixer repairs, and a lone dungeon whose
        // count differs from its group total.
        list[20].mappa_index = MISSING_FLOOR_LIST;     // a floor list that does not exist
        list[21].number_floors += 3;                   // floors past the end of its list
        list[21].number_floors_in_group += 3;
        list[23] = list[22];                           // the floors of dungeon 22 used twice
        list[11].number_floors_in_group = 99;          // a wrong group total in a group
        list[25].number_floors_in_group += 1;          // a lone dungeon whose count differs from its total
        // Dungeon 26's floor list holds no floor (see demo_floor_list_length): the fixer makes one.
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
        if (list_index == list[26].mappa_index) length = 0;                     // no floor at all
    }
    return length;
}

std::vector<lanternox_files::GroundTilesetMapping> demo_ground_tilesets() {
    return {
        {.ground_level = 3, .dungeon_id = 1, .floor_id = 2, .unk3 = 0},
        {.ground_level = 4, .dungeon_id = 7, .floor_id = 1, .unk3 = 0},
        {.ground_level = 6, .dungeon_id = 60, .floor_id = 18, .unk3 = 0x00010002},
        // A tileset level (V00P01's rest room) and a fixed-room level (H01P01A's; fixed room 12
        // in the small variant).
        {.ground_level = 17, .dungeon_id = 1, .floor_id = 1, .unk3 = 0},
        {.ground_level = 24, .dungeon_id = 2, .floor_id = 1, .unk3 = 0},
    };
}

lanternox_files::FixedBin demo_fixed_bin(const lanternox_files::Pmd2Data& data) {
    using namespace lanternox_files;
    const auto directions = data.script_data.directions_by_ssa_id();
    auto direction = [&](uint16_t ssa_id) { return std::optional<Pmd2ScriptDirection>(directions.at(ssa_id)); };
    FixedBin fixed;
    for (int i = 0; i < DEMO_FIXED_ROOM_COUNT; ++i) {
        FixedFloor room;
        if (i == 0) {  // room 0 is empty, as the game's
            fixed.fixed_floors.push_back(room);
            continue;
        }
        room.width = 6 + i % 5;
        room.height = 5 + i % 4;
        for (int y = 0; y < room.height; ++y) {
            for (int x = 0; x < room.width; ++x) {
                const bool border = x == 0 || y == 0 || x == room.width - 1 || y == room.height - 1;
                room.actions.emplace_back(TileRule{border ? TileRuleType::WALL_HALLWAY : TileRuleType::FLOOR_ROOM, {}});
            }
        }
        // Every room has its leader; the others show one feature each.
        room.at(1, 1) = TileRule{TileRuleType::LEADER_SPAWN, direction(1)};
        switch (i % 4) {
            case 1:
                room.at(2, 1) = TileRule{TileRuleType::ATTENDANT1_SPAWN, direction(3)};
                room.at(3, 1) = TileRule{TileRuleType::ATTENDANT2_SPAWN, {}};
                room.at(1, 2) = TileRule{TileRuleType::ATTENDANT3_SPAWN, direction(7)};
                room.at(room.width - 2, room.height - 2) = TileRule{TileRuleType::WARP_ZONE, {}};
                break;
            case 2:
                room.at(2, 2) = TileRule{TileRuleType::FL_WA_ROOM_FLAG_0C, {}};
                room.at(3, 2) = TileRule{TileRuleType::FL_WA_ROOM_FLAG_0D, {}};
                room.at(room.width - 2, room.height - 2) = TileRule{TileRuleType::WARP_ZONE_2, {}};
                break;
            case 3:
                room.at(0, room.height - 1) = TileRule{TileRuleType::SECONDARY_HALLWAY_VOID_ALL, {}};
                room.at(2, 2) = TileRule{TileRuleType::SECONDARY_ROOM, {}};
                break;
            default:
                room.at(2, 2) = TileRule{TileRuleType::WALL_HALLWAY_IMPASSABLE, {}};
                room.at(3, 2) = TileRule{TileRuleType::FLOOR_OR_WALL_HALLWAY, {}};
                break;
        }
        // Entities, with and without a direction; ids 0, 1 and 4 cannot be placed.
        auto placeable = [](int id) {
            while (!entity_id_is_placeable(id)) ++id;
            return id;
        };
        room.at(room.width - 2, 1) = EntityRule{placeable(2 + i), direction(static_cast<uint16_t>(1 + i % 8))};
        room.at(room.width - 3, room.height - 2) = EntityRule{placeable(5 + (i * 7) % 150), {}};
        fixed.fixed_floors.push_back(std::move(room));
    }
    return fixed;
}

DemoFixedFloorTables demo_fixed_floor_tables() {
    using namespace lanternox_files;
    DemoFixedFloorTables t;
    t.tiles.resize(48);
    for (size_t i = 0; i < t.tiles.size(); ++i) {
        auto& tile = t.tiles[i];
        tile.trap_id = static_cast<uint8_t>((i * 7) % 26);
        tile.trap_data = static_cast<uint8_t>((i * 37) % 256);
        tile.room_id = static_cast<uint8_t>(i % 4);
        tile.flags = static_cast<uint8_t>(i % 3 == 0 ? 1 : 0);
    }
    t.tiles[0] = {.trap_id = 25, .trap_data = 0, .room_id = 0, .flags = 0};             // plain floor
    t.tiles[1] = {.trap_id = 25, .trap_data = 0, .room_id = 0, .flags = 1};             // secondary terrain
    t.tiles[2] = {.trap_id = 3, .trap_data = 0x03, .room_id = 1, .flags = 0};           // visible, unbreakable trap
    t.tiles[3] = {.trap_id = 12, .trap_data = 0x03, .room_id = 2, .flags = 1};          // the same on secondary terrain
    t.tiles[4] = {.trap_id = 17, .trap_data = 0x01, .room_id = 0, .flags = 0};          // the wonder tile, breakable

    t.items.resize(64);
    for (size_t i = 0; i < t.items.size(); ++i) {
        t.items[i] = {.item_id = static_cast<uint16_t>(1 + (i * 17) % 1300), .quantity = static_cast<uint16_t>(i % 4)};
    }
    t.items[0] = {.item_id = 0, .quantity = 0};
    t.items[1] = {.item_id = 70, .quantity = 1};
    t.items[2] = {.item_id = 1400, .quantity = 1};  // beyond the named items
    t.items[3] = {.item_id = 1450, .quantity = 3};
    t.items[4] = {.item_id = 1399, .quantity = 2};

    const auto kinds = monster_spawn_types();
    t.monsters.resize(96);
    for (size_t i = 0; i < t.monsters.size(); ++i) {
        t.monsters[i] = {.md_idx = static_cast<uint16_t>(1 + (i * 13) % 550),
                         .stats_entry = static_cast<uint8_t>(i % 48),
                         .enemy_settings = kinds[i % kinds.size()].type};
    }
    t.monsters[0] = {.md_idx = 0, .stats_entry = 0, .enemy_settings = MonsterSpawnType::NEUTRAL};
    t.monsters[1] = {.md_idx = 25, .stats_entry = 0, .enemy_settings = MonsterSpawnType::ENEMY_NORMAL};
    t.monsters[2] = {.md_idx = 7, .stats_entry = 3, .enemy_settings = MonsterSpawnType::ENEMY_STRONG};
    t.monsters[3] = {.md_idx = 12, .stats_entry = 5, .enemy_settings = MonsterSpawnType::ALLY_HELP};
    t.monsters[4] = {.md_idx = 30, .stats_entry = 9, .enemy_settings = static_cast<MonsterSpawnType>(200)};

    t.stats.resize(48);
    for (size_t i = 0; i < t.stats.size(); ++i) {
        t.stats[i] = {.level = static_cast<uint16_t>(5 + i),
                      .hp = static_cast<uint16_t>(20 + i * 3),
                      .exp_yield = static_cast<uint16_t>(10 * i),
                      .attack = static_cast<uint8_t>(10 + i),
                      .special_attack = static_cast<uint8_t>(12 + i),
                      .defense = static_cast<uint8_t>(8 + i),
                      .special_defense = static_cast<uint8_t>(9 + i),
                      .unkA = static_cast<uint16_t>(i)};
    }

    t.entities.resize(160);
    for (size_t i = 0; i < t.entities.size(); ++i) {
        t.entities[i] = {.tile_id = static_cast<uint16_t>(i % 48),
                         .item_id = static_cast<uint16_t>((i * 3) % 64),
                         .monster_id = static_cast<uint16_t>((i * 5) % 96)};
    }
    t.entities[2] = {.tile_id = 0, .item_id = 0, .monster_id = 0};  // nothing at all
    t.entities[3] = {.tile_id = 2, .item_id = 4, .monster_id = 2};
    t.entities[5] = {.tile_id = 1, .item_id = 2, .monster_id = 3};

    t.properties.resize(256);
    for (size_t i = 0; i < t.properties.size(); ++i) {
        auto& p = t.properties[i];
        p.music_track = i % 3 == 0 ? 0 : static_cast<uint32_t>(10 + i);
        p.null = static_cast<uint8_t>(i % 8);
        p.moves_enabled = i % 5 != 0;
        p.orbs_enabled = i % 4 != 0;
        p.exit_floor_when_defeating_enemies = i % 6 == 0;
        p.unk4 = i % 2 == 0;
        p.unk5 = i % 7 != 0;
        p.unk8 = i % 9 != 0;
        p.unk9 = i % 11 != 0;
    }
    t.overrides.assign(256, 0);
    t.overrides[5] = 6;
    t.overrides[12] = 13;
    t.overrides[255] = 255;
    return t;
}

namespace {

void add_fixed_room_content(DemoContext& context, const std::shared_ptr<const lanternox_files::Pmd2Data>& static_data) {
    using lanternox_files::HardcodedFixedFloorTables;
    nds::Rom& rom = context.rom;
    const auto& data = *static_data;
    const lanternox_files::HandlerOptions options{.static_data = static_data};
    rom.create_file(lanternox_files::FIXED_BIN_PATH, lanternox_files::FileType::FIXED_BIN.serialize(
                                                         demo_fixed_bin(data), options));
    const auto tables = demo_fixed_floor_tables();
    auto overlay29 = rom.overlay(29).data;
    HardcodedFixedFloorTables::set_entity_spawn_table(overlay29, tables.entities, data);
    HardcodedFixedFloorTables::set_item_spawn_list(overlay29, tables.items, data);
    HardcodedFixedFloorTables::set_monster_spawn_list(overlay29, tables.monsters, data);
    HardcodedFixedFloorTables::set_tile_spawn_list(overlay29, tables.tiles, data);
    HardcodedFixedFloorTables::set_fixed_floor_overrides(overlay29, tables.overrides, data);
    rom.set_overlay(29, std::move(overlay29));
    auto overlay10 = rom.overlay(10).data;
    HardcodedFixedFloorTables::set_monster_spawn_stats_table(overlay10, tables.stats, data);
    HardcodedFixedFloorTables::set_fixed_floor_properties(overlay10, tables.properties, data);
    rom.set_overlay(10, std::move(overlay10));
}

}  // namespace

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
    // Dungeon 9: no monster can spawn on its first floor (every weight 0), and its second floor
    // has two guaranteed floor items.
    auto& spawn_cases = mappa.floor_lists[static_cast<size_t>(dungeons[DEMO_SPAWNLESS_DUNGEON].mappa_index)];
    for (auto& monster : spawn_cases.at(0)->monsters) {
        monster.main_spawn_weight = 0;
        monster.monster_house_spawn_weight = 0;
    }
    auto& items = spawn_cases.at(1)->floor_items.items;
    items.insert(items.begin(), {{DEMO_TWO_GUARANTEED_ITEMS[0], lanternox_files::GUARANTEED},
                                 {DEMO_TWO_GUARANTEED_ITEMS[1], lanternox_files::GUARANTEED}});
    rom.create_file(lanternox_files::MAPPA_PATH, lanternox_files::FileType::MAPPA_BIN.serialize(mappa));
    rom.create_file(lanternox_files::MAPPAG_PATH,
                    lanternox_files::FileType::MAPPA_G_BIN.serialize(lanternox_files::convert_mappa_to_mappag(mappa)));
    if (!context.options.no_floor_attributes) {
        rom.create_file(lanternox_files::FLOOR_RANKS_PATH, demo_attribute_file(mappa, true));
        rom.create_file(lanternox_files::FLOOR_MISSION_FORBIDDEN_PATH, demo_attribute_file(mappa, false));
    }

    auto overlay11 = rom.overlay(11).data;
    lanternox_files::HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets(demo_ground_tilesets(), overlay11,
                                                                                *data);
    rom.set_overlay(11, std::move(overlay11));

    add_fixed_room_content(context, data);
}

}  // namespace lanternox_demo
