/*
 * Tests DungeonModule's fixed-room API on the small demo ROM. Each test opens a fresh project
 * through the fixture and covers one area: the "Fixed Rooms" tree branch and its open requests,
 * the text helpers for tiles, items, monsters and stats, and the saving of properties, overrides
 * and the five entity tables together with the modified marks they set. Other tests cover the
 * default tileset lookup and the monster data the module shares. The module is reached directly,
 * with no page built.
 */
#include <string>
#include <vector>

#include "demo_dungeons.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/types/open_request.h"
#include "fixed_rooms_fixture.h"
#include "lanternox/module/dungeon/widget/fixed_rooms_page.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox {
namespace {

using dungeon::DungeonModule;
using dungeon::LxDungeonFixedRoomsPage;
using lanternox_files::MonsterSpawnStats;
using lanternox_files::TileSpawn;

class FixedRoomsModuleTest : public test::FixedRoomsFixture {};

// Each child row is named "Fixed Room N" and carries N as its item data, so row 5 holds 5. A
// FIXED_FLOOR request returns the row for that index and nothing for an index with no room, such
// as 99.
TEST_F(FixedRoomsModuleTest, TheFixedRoomsBranchListsEveryRoomAndAnswersTheRoomRequests) {
    open();
    const auto fixed = top_row("Fixed Rooms");
    ASSERT_TRUE(fixed);
    std::vector<std::string> names;
    for (const auto& row : fixed->children()) names.push_back(row.entry().name);
    ASSERT_EQ(names.size(), static_cast<size_t>(lanternox_demo::DEMO_FIXED_ROOM_COUNT));
    EXPECT_EQ(names.front(), "Fixed Room 0");
    EXPECT_EQ(names[12], "Fixed Room 12");
    EXPECT_EQ(fixed->children()[5].entry().item_data.as_int(), 5);
    EXPECT_EQ(fixed->entry().view_class->name(), LxDungeonFixedRoomsPage::class_name());

    const auto room = module->handle_request(OpenRequest{std::string(REQUEST_TYPE_DUNGEON_FIXED_FLOOR), 3});
    ASSERT_TRUE(room);
    EXPECT_EQ(room->entry().name, "Fixed Room 3");
    EXPECT_FALSE(module->handle_request(OpenRequest{std::string(REQUEST_TYPE_DUNGEON_FIXED_FLOOR), 99}));

    // The static focus is cleared first, so the check below sees the value this request set rather
    // than one left over from an earlier test, and it is cleared again afterwards.
    LxDungeonFixedRoomsPage::focus_entity_on_open.reset();
    const auto tables = module->handle_request(OpenRequest{std::string(REQUEST_TYPE_DUNGEON_FIXED_FLOOR_ENTITY), 7});
    ASSERT_TRUE(tables);
    EXPECT_EQ(tables->entry().name, "Fixed Rooms");
    EXPECT_EQ(LxDungeonFixedRoomsPage::focus_entity_on_open, 7);
    LxDungeonFixedRoomsPage::focus_entity_on_open.reset();

    // Room 12 read through the module equals room 12 decoded from the project's ROM data, and an
    // index equal to the room count is past the end, so it throws.
    EXPECT_EQ(module->get_fixed_floor(12), lanternox_demo::demo_fixed_bin(*project->load_rom_data()).fixed_floors[12]);
    EXPECT_THROW(module->get_fixed_floor(lanternox_demo::DEMO_FIXED_ROOM_COUNT), std::out_of_range);
}

TEST_F(FixedRoomsModuleTest, DescriptionsOfTilesItemsMonstersAndStats) {
    open();
    struct TileCase {
        TileSpawn tile;
        std::string expected;
    };
    // Parts are joined with ", " in a fixed order: terrain ("Floor" or "Secondary"), then the trap
    // name, then "Vis." and "Unb." from the trap_data bits. Trap ids 25 and 200 add no name, and
    // room_id never appears in the text.
    const TileCase tiles[] = {
        {{.trap_id = 25, .trap_data = 0, .room_id = 0, .flags = 0}, "Floor"},
        {{.trap_id = 12, .trap_data = TileSpawn::TRAP_VISIBLE | TileSpawn::TRAP_UNBREAKABLE, .room_id = 0,
          .flags = TileSpawn::SECONDARY_TERRAIN},
         "Secondary, Poison Trap, Vis., Unb."},
        {{.trap_id = 15, .trap_data = 0, .room_id = 3, .flags = 0}, "Floor, Pp Zero Trap"},
        {{.trap_id = 200, .trap_data = TileSpawn::TRAP_UNBREAKABLE, .room_id = 0, .flags = 0}, "Floor, Unb."},
    };
    for (const auto& c : tiles) EXPECT_EQ(DungeonModule::desc_fixed_floor_tile(c.tile), c.expected);

    const auto strings = project->get_string_provider();
    // Item 1399 uses its name from the string provider, while 1400 gets the fixed "(Special?)".
    EXPECT_EQ(module->desc_fixed_floor_item(1399), strings->get_value(StringType::ITEM_NAMES, 1399));
    EXPECT_FALSE(module->desc_fixed_floor_item(1399).empty());
    EXPECT_EQ(module->desc_fixed_floor_item(1400), "(Special?)");

    const std::map<int, std::string> names = {{0, "Zero ($0000)"}, {7, "Seven ($0007)"}};
    const std::vector<std::string> kinds = {"0: Neutral", "1: Enemy", "2: Strong"};
    // Index 0 gives "Nothing" whatever the kind. Any other index gives its name followed by the
    // kind in brackets, and the trailing true drops the bracketed kind.
    EXPECT_EQ(DungeonModule::desc_fixed_floor_monster(0, 2, names, kinds), "Nothing");
    EXPECT_EQ(DungeonModule::desc_fixed_floor_monster(0, 2, names, kinds, true), "Nothing");
    EXPECT_EQ(DungeonModule::desc_fixed_floor_monster(7, 2, names, kinds), "Seven ($0007) (2: Strong)");
    EXPECT_EQ(DungeonModule::desc_fixed_floor_monster(7, 2, names, kinds, true), "Seven ($0007)");
    // An index the name table does not cover (a damaged table) does not fail.
    EXPECT_EQ(DungeonModule::desc_fixed_floor_monster(9, 7, names, kinds), "??? (??" "?)");

    const MonsterSpawnStats entry{.level = 12, .hp = 300, .exp_yield = 5, .attack = 40, .special_attack = 41,
                                  .defense = 42, .special_defense = 43, .unkA = 0};
    // The stats text starts with the entry index, and its order (Atk, Def, Sp. Atk, Sp. Def, HP)
    // differs from the struct's field order. unkA is left out.
    EXPECT_EQ(module->desc_fixed_floor_stats(3, entry),
              "3 - Lvl: 12, Atk: 40, Def: 42, Sp. Atk: 41, Sp. Def: 43, HP: 300");
}

TEST_F(FixedRoomsModuleTest, SavingOneRoomsPropertiesKeepsTheOthersAndMarksThatRoom) {
    open();
    auto before = module->get_fixed_floor_properties();
    const auto overrides_before = module->get_fixed_floor_overrides();
    auto changed = before[5];
    changed.music_track = 77;
    // Along with the music track, a bit of a byte field and a bool are changed, so the round trip
    // covers more than one kind of field.
    changed.null ^= 0x04;
    changed.unk9 = !changed.unk9;
    module->save_fixed_floor_properties(5, changed);

    auto after = module->get_fixed_floor_properties();
    EXPECT_EQ(after[5], changed);
    before[5] = changed;
    // Only entry 5 may differ after the save. The whole list must equal the old list with entry 5
    // replaced.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(module->get_fixed_floor_entry(5)->is_modified());
    EXPECT_FALSE(module->get_fixed_floor_entry(4)->is_modified());
    EXPECT_TRUE(top_row("Fixed Rooms")->is_modified());
    EXPECT_TRUE(tree.root()->is_modified());
    // The mark climbs from the room through the "Fixed Rooms" branch to the root, but never
    // reaches the sibling "Dungeons" branch.
    EXPECT_FALSE(top_row("Dungeons")->is_modified());

    // Saving an override changes only that index of the override list and also marks the room's
    // own row.
    module->save_fixed_floor_override(6, 9);
    auto overrides = overrides_before;
    overrides[6] = 9;
    EXPECT_EQ(module->get_fixed_floor_overrides(), overrides);
    EXPECT_TRUE(module->get_fixed_floor_entry(6)->is_modified());
}

TEST_F(FixedRoomsModuleTest, SavingTheEntityTablesWritesAllFiveAndMarksOnlyTheFixedRooms) {
    open();
    // The entities, items, monsters, tiles and stats tables are read and written together as one
    // set.
    auto lists = module->get_fixed_floor_entity_lists();
    const auto demo = lanternox_demo::demo_fixed_floor_tables();
    EXPECT_EQ(lists.entities, demo.entities);
    EXPECT_EQ(lists.stats, demo.stats);
    lists.entities[3].tile_id = 9;
    lists.items[0].quantity = 5;
    lists.monsters[1].md_idx = 8;
    lists.tiles[2].room_id = 200;
    lists.stats[47].unkA = 65535;
    module->save_fixed_floor_entity_lists(lists.entities, lists.items, lists.monsters, lists.tiles, lists.stats);

    const auto read_back = module->get_fixed_floor_entity_lists();
    EXPECT_EQ(read_back.entities, lists.entities);
    EXPECT_EQ(read_back.items, lists.items);
    EXPECT_EQ(read_back.monsters, lists.monsters);
    EXPECT_EQ(read_back.tiles, lists.tiles);
    EXPECT_EQ(read_back.stats, lists.stats);
    EXPECT_TRUE(top_row("Fixed Rooms")->is_modified());
    EXPECT_TRUE(tree.root()->is_modified());
    // Saving the tables marks the branch and the root, but none of the room rows.
    for (const auto& row : top_row("Fixed Rooms")->children()) EXPECT_FALSE(row.is_modified()) << row.entry().name;

    // A table of the wrong length changes neither binary.
    const auto overlay29 = project->get_binary(BinaryName::OVERLAY_29);
    const auto overlay10 = project->get_binary(BinaryName::OVERLAY_10);
    auto short_stats = lists.stats;
    short_stats.pop_back();
    lists.entities[3].tile_id = 10;
    // With the stats table one entry short, the save throws, and the changed entity 3 (tile 10) is
    // not written either.
    EXPECT_THROW(module->save_fixed_floor_entity_lists(lists.entities, lists.items, lists.monsters, lists.tiles,
                                                       short_stats),
                 lanternox_files::Error);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_29), overlay29);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_10), overlay10);
}

TEST_F(FixedRoomsModuleTest, TheDefaultTilesetIsThatOfTheFirstFloorUsingTheRoom) {
    open();
    // A room used by no floor gets tileset 0.
    EXPECT_EQ(module->get_default_tileset_for_fixed_floor(5), 0);  // no floor uses room 5
    auto mappa = module->get_mappa();
    int first_use = -1;
    // The scan mirrors the expected rule: dungeons in list order, floors in order, and the first
    // floor whose layout names room 12 decides the tileset.
    for (const auto& floors : mappa->floor_lists) {
        for (const auto& floor : floors) {
            if (floor->layout.fixed_floor_id == 12 && first_use < 0) first_use = floor->layout.tileset_id;
        }
    }
    ASSERT_GE(first_use, 0) << "the demo uses room 12";
    EXPECT_EQ(module->get_default_tileset_for_fixed_floor(12), first_use);
    // An earlier floor using the room wins.
    mappa->floor_lists[0][0]->layout.fixed_floor_id = 12;
    // The value is 77, or 78 when the first use was already 77, so the expected result always
    // differs from first_use.
    mappa->floor_lists[0][0]->layout.tileset_id = static_cast<uint8_t>(first_use == 77 ? 78 : 77);
    EXPECT_EQ(module->get_default_tileset_for_fixed_floor(12), mappa->floor_lists[0][0]->layout.tileset_id);
}

TEST_F(FixedRoomsModuleTest, TheMonsterDataIsTheMonsterModules) {
    open();
    auto monsters = std::dynamic_pointer_cast<monster::MonsterModule>(project->get_module("monster"));
    ASSERT_TRUE(monsters);
    // The dungeon module returns the same monster data that the monster module holds, rather than
    // a copy of its own.
    EXPECT_EQ(module->get_monster_md(), monsters->monster_md);
}

TEST_F(FixedRoomsModuleTest, MarkingARoomMarksTheFileTheRoomAndItsAncestors) {
    open();
    // The room is resized in place through the reference, so the mark call is the only thing that
    // tells the project the file changed.
    module->get_fixed_floor(2).resize(3, 3);
    module->mark_fixed_floor_as_modified(2);
    EXPECT_TRUE(project->is_modified(lanternox_files::FIXED_BIN_PATH));
    EXPECT_TRUE(module->get_fixed_floor_entry(2)->is_modified());
    EXPECT_TRUE(top_row("Fixed Rooms")->is_modified());
}

}  // namespace
}  // namespace lanternox
