// Dungeon data: the ARM9 dungeon list, the ground tileset table of overlay 11 and the fixed-room
// file.
//
// The dungeon list: 180 regular dungeons, each alone in its floor list, except
// - dungeons 3 and 7 sharing list 3: dungeon 7 owns its first 5 floors and dungeon 3 the next
//   4, so the group is named after dungeon 7 but placed by dungeon 3;
// - dungeons 10, 11 and 12 sharing list 10 (3, 4 and 5 floors);
// - dungeons 60 and 61 sharing list 52 (18 floors and 1 floor).
// List 53 holds the floors of the dojo dungeons, which are not in the list.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "demo_rom.h"
#include "demo_dungeons.h"
#include "lanternox_files/dungeon_data/fixed_bin.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

using lanternox_files::DungeonDefinition;

constexpr int DUNGEON_COUNT = 180;

int regular_floor_count(int id, bool small) {
    if (id == 60) return 18;
    if (id == 61) return 1;
    if (small) return 1 + id % 2;
    return 2 + (id * 7) % 9;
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
        list[20].mappa_index = 250;                    // a floor list that does not exist
        list[21].number_floors += 3;                   // floors past the end of its list
        list[21].number_floors_in_group += 3;
        list[22].mappa_index = list[23].mappa_index;  // the floors of dungeon 23 used twice
        list[22].start_after = 0;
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
        if (options.dungeon_errors && (id == 21 || id == 22)) continue;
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

    auto arm9 = rom.arm9();
    lanternox_files::HardcodedDungeons::set_dungeon_list(demo_dungeon_list(context.options), arm9, *data);
    rom.set_arm9(std::move(arm9));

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
