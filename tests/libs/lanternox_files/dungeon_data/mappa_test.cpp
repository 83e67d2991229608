/*
 * Tests the MappaBin model of dungeon floor lists, its summary form and the floor attribute lists.
 * It also tests resolving a script level to the tileset and fixed room of a dungeon floor. Byte
 * round trips are run on a hand-built floor and on the small demo ROM's files, and mutation sweeps
 * run on damaged inputs. Floors are shared pointers, so the tests check that list edits keep the
 * same objects and that clones keep the sharing of the original. The level resolver is a
 * process-wide setting that one test replaces and then restores.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "lanternox_files/dungeon_data/fixed_bin.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/dungeon_data/resolve_mapping.h"
#include "lanternox_files/static_data/pmd2_script_level.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "support/mutation_sweep.h"

namespace {

using namespace lanternox_files;

// Reads from the shared small demo ROM, so the returned reference lives as long as that ROM.
const std::vector<uint8_t>& demo_file(const char* path) {
    return lxtest::small_demo_rom().get_file(path);
}

// A floor whose every field differs from its default, values at the ends of their ranges.
MappaFloor full_floor() {
    // Every value differs from its default, so a round trip that drops or swaps any field fails
    // the comparison below.
    MappaFloor floor;
    auto& l = floor.layout;
    l.structure = static_cast<MappaFloorStructureType>(200);  // no member: kept as a number
    l.room_density = -128;
    l.tileset_id = 198;
    l.music_id = 255;
    l.weather = MappaFloorWeather::RANDOM;
    l.floor_connectivity = 1;
    l.initial_enemy_density = -3;
    l.kecleon_shop_chance = 2;
    l.monster_house_chance = 3;
    l.unused_chance = 4;
    l.sticky_item_chance = 5;
    l.dead_ends = true;
    l.secondary_terrain = 6;
    l.terrain_settings = {true, false, true, false, true, true, false, true};
    l.unk_e = true;
    l.item_density = 7;
    l.trap_density = 8;
    l.floor_number = 9;
    l.fixed_floor_id = 255;
    l.extra_hallway_density = 10;
    l.buried_item_density = 11;
    l.water_density = 12;
    l.darkness_level = MappaFloorDarknessLevel::FULL_DARKNESS;
    l.max_coin_amount = -70000;
    l.kecleon_shop_item_positions = 13;
    l.empty_monster_house_chance = 14;
    l.unk_hidden_stairs = 15;
    l.hidden_stairs_spawn_chance = 16;
    l.enemy_iq = 65535;
    l.iq_booster_boost = -32768;
    // Fields in declaration order: md_index, level, main weight and monster house weight.
    floor.monsters = {{25, 99, 5000, 10000}, {383, 30, 0, 0}, {DUMMY_MD_INDEX, 1, 0, 0}};
    // Gives trap i the weight i * 400, so trap 0 gets 0 and each next trap 400 more, and every
    // trap has a distinct value.
    for (size_t i = 0; i < floor.traps.weights.size(); ++i) floor.traps.weights[i] = static_cast<uint16_t>(i * 400);
    // Stored order is kept, also when it is not ascending.
    floor.floor_items = {{{10, 100}, {6, 5000}, {7, 0}}, {{70, GUARANTEED}, {3, 10000}, {1, 2500}}};
    // A shop list with one category and no items, next to an empty pair.
    floor.shop_items = {{{0, 10000}}, {}};
    floor.monster_house_items = {{}, {{362, GUARANTEED}}};
    floor.buried_items = {{{9, 1}}, {{183, 2}}};
    floor.unk_items1 = {{{1, 3}}, {{4, 5}}};
    floor.unk_items2 = {{{2, 6}}, {{8, 9}}};
    return floor;
}

TEST(MappaBin, EveryFieldSurvivesARoundTripAndTheDemoFileWritesBackItsBytes) {
    MappaBin mappa;
    // The second list is empty and the third reuses a full floor, so the format must handle empty
    // lists and repeated contents.
    mappa.add_floor_list({std::make_shared<MappaFloor>(full_floor()), std::make_shared<MappaFloor>()});
    mappa.add_floor_list({});
    mappa.add_floor_list({std::make_shared<MappaFloor>(full_floor())});
    const auto bytes = FileType::MAPPA_BIN.serialize(mappa);
    const auto back = FileType::MAPPA_BIN.deserialize(bytes);
    EXPECT_TRUE(back->same_content(mappa));
    EXPECT_EQ(*back->floor_lists[0][0], full_floor());
    // Writing the parsed model again must give the identical bytes, not only an equal model.
    EXPECT_EQ(FileType::MAPPA_BIN.serialize(*back), bytes);

    const auto& demo = demo_file(MAPPA_PATH);
    const auto demo_mappa = FileType::MAPPA_BIN.deserialize(demo);
    // The demo file must have at least 54 lists, with list 53 holding 99 floors, and must write
    // back byte for byte.
    EXPECT_GE(demo_mappa->floor_lists.size(), 54u);
    EXPECT_EQ(demo_mappa->floor_lists[53].size(), 99u);
    EXPECT_EQ(FileType::MAPPA_BIN.serialize(*demo_mappa), demo);
}

// The summary keeps the exact shape of the floor lists, with one entry per floor carrying its
// tileset and fixed floor id.
TEST(MappaBin, TheSummaryHoldsTilesetAndFixedRoomOfEveryFloor) {
    const auto mappa = FileType::MAPPA_BIN.deserialize(demo_file(MAPPA_PATH));
    const auto summary = convert_mappa_to_mappag(*mappa);
    ASSERT_EQ(summary.floor_lists.size(), mappa->floor_lists.size());
    for (size_t l = 0; l < summary.floor_lists.size(); ++l) {
        ASSERT_EQ(summary.floor_lists[l].size(), mappa->floor_lists[l].size());
        for (size_t f = 0; f < summary.floor_lists[l].size(); ++f) {
            EXPECT_EQ(summary.floor_lists[l][f].tileset_id, mappa->floor_lists[l][f]->layout.tileset_id);
            EXPECT_EQ(summary.floor_lists[l][f].fixed_floor_id, mappa->floor_lists[l][f]->layout.fixed_floor_id);
        }
    }
    const auto& demo_summary = demo_file(MAPPAG_PATH);
    // The summary built here must equal the demo's own summary file byte for byte, and parsing
    // that file must give the same lists.
    EXPECT_EQ(FileType::MAPPA_G_BIN.serialize(summary), demo_summary);
    EXPECT_EQ(FileType::MAPPA_G_BIN.deserialize(demo_summary)->floor_lists, summary.floor_lists);
}

TEST(MappaBin, DamagedFilesEndInFormatErrorOrAValidModel) {
    MappaBin mappa;
    mappa.add_floor_list({std::make_shared<MappaFloor>(full_floor()), std::make_shared<MappaFloor>(full_floor())});
    const auto bytes = FileType::MAPPA_BIN.serialize(mappa);
    // Each entry pairs a name with a parser; "floors" also writes back what it read, so a model
    // that parses but cannot be written counts as a failure.
    for (const auto& [name, parse] : std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>)>>>{
             {"floors", [](std::vector<uint8_t> d) { FileType::MAPPA_BIN.serialize(*FileType::MAPPA_BIN.deserialize(d)); }},
             {"summary", [](std::vector<uint8_t> d) { FileType::MAPPA_G_BIN.deserialize(d); }},
             {"attributes", [](std::vector<uint8_t> d) { FileType::FLOOR_ATTRIBUTES.deserialize(d); }}}) {
        // The "floors" sweep starts from the bytes built above; the other two sweeps start from
        // the demo's summary and floor ranks files.
        const std::vector<uint8_t> valid = std::string(name) == "floors"    ? bytes
                                           : std::string(name) == "summary" ? demo_file(MAPPAG_PATH)
                                                                            : demo_file(FLOOR_RANKS_PATH);
        auto result = lxtest::mutation_sweep(valid, parse, 2000, 7);
        // The message with unexpected.front() is only evaluated when the expectation fails, that
        // is when unexpected has an entry.
        EXPECT_TRUE(result.unexpected.empty()) << name << ": " << result.unexpected.front();
        // At least one mutation must be rejected, so the sweep is known to reach the format
        // checks.
        EXPECT_GT(result.rejected, 0u) << name;
    }
}

TEST(MappaBin, FloorsStayTheSameObjectsAndCopiesShareWhatTheOriginalShares) {
    MappaBin mappa;
    auto shared = std::make_shared<MappaFloor>(full_floor());
    mappa.add_floor_list({shared, std::make_shared<MappaFloor>()});
    mappa.add_floor_list({shared});
    // List 0 becomes [new, shared, default], which pushes the shared floor to index 1.
    mappa.insert_floor_in_floor_list(0, 0, std::make_shared<MappaFloor>());
    mappa.add_floor_to_floor_list(1, std::make_shared<MappaFloor>());
    EXPECT_EQ(mappa.floor_lists[0][1], shared);
    // Removing index 0 brings the shared floor back to the front: [shared, default].
    mappa.remove_floor_from_floor_list(0, 0);
    EXPECT_EQ(mappa.floor_lists[0][0], shared);
    // List 0 now has 2 floors, so index 2 is past its end; the next line also throws, because only
    // lists 0 and 1 exist.
    EXPECT_THROW(mappa.remove_floor_from_floor_list(0, 2), std::out_of_range);
    EXPECT_THROW(mappa.insert_floor_in_floor_list(2, 0, shared), std::out_of_range);

    // clone returns a base-class pointer, which is cast back to reach floor_lists.
    auto copy = std::unique_ptr<MappaBin>(static_cast<MappaBin*>(mappa.clone().release()));
    EXPECT_TRUE(copy->same_content(mappa));
    // The clone holds new floor objects, yet the two slots that share one floor in the original
    // share one floor in the copy.
    EXPECT_NE(copy->floor_lists[0][0], shared);
    EXPECT_EQ(copy->floor_lists[0][0], copy->floor_lists[1][0]);
    copy->floor_lists[0][0]->layout.tileset_id = 3;
    // 198 is the tileset from full_floor, so editing the copy left the original floor alone.
    EXPECT_EQ(shared->layout.tileset_id, 198);
}

TEST(MappaBin, RecordConstructorsFillTheFieldsByName) {
    // The model constructor takes level, main weight, house weight and then md_index, an order
    // that differs from the field order.
    const auto monster = MappaBinHandler::get_monster_model()(12, 3000, 4000, 25);
    EXPECT_EQ(monster, (MappaMonster{.md_index = 25, .level = 12, .main_spawn_weight = 3000, .monster_house_spawn_weight = 4000}));
    std::array<uint16_t, MAPPA_TRAP_TYPE_COUNT> weights{};
    weights[static_cast<size_t>(MappaTrapType::GRUDGE_TRAP)] = 10000;
    EXPECT_EQ(MappaBinHandler::get_trap_list_model()(weights).weights, weights);
}

// Floor attributes: a list of floor numbers 0..n whose values name their floor, so a table shows
// which floor each entry belongs to after the change.
struct AttributeCase {
    // Label printed when the case fails.
    const char* what;
    // Edit applied to a fresh two-list table.
    std::function<void(FloorAttributes&)> change;
    // Lists expected after the edit.
    std::vector<std::vector<uint8_t>> expected;
};

TEST(FloorAttributes, ExtendAdjustAndReorderKeepEntriesAlignedWithTheirFloors) {
    // Extend inserts the given count of filler values before the given index, or removes entries
    // before it when the count is negative. Extending a list that does not exist adds empty lists
    // up to it. Adjust truncates a list or pads it with zeros to a length. In reorder, each new
    // list starts with a 0 entry, then copies the ranges named by its tuples: (1, 0, 2) adds 11
    // and 12, and (0, 1, 3) adds 2 and 3.
    const std::vector<AttributeCase> cases = {
        {"extend +2 after floor 2", [](FloorAttributes& a) { a.extend_nb_floors(0, 3, 2, 9); },
         {{0, 1, 2, 9, 9, 3, 4}, {0, 11, 12}}},
        {"extend -2 before number 4 (floors 2 and 3 removed)", [](FloorAttributes& a) { a.extend_nb_floors(0, 4, -2, 0); },
         {{0, 1, 4}, {0, 11, 12}}},
        {"extend a list the file lacks", [](FloorAttributes& a) { a.extend_nb_floors(3, 1, 1, 5); },
         {{0, 1, 2, 3, 4}, {0, 11, 12}, {}, {0, 5}}},
        {"adjust shorter and longer", [](FloorAttributes& a) { a.adjust_nb_floors(0, 3); a.adjust_nb_floors(1, 5); },
         {{0, 1, 2}, {0, 11, 12, 0, 0}}},
        {"reorder: list 1 then floors 2-3 of list 0, a filler, the whole list 0",
         [](FloorAttributes& a) { a.reorder_floors({{{1, 0, 2}, {0, 1, 3}}, {}, {{0, std::nullopt, std::nullopt}}}); },
         {{0, 11, 12, 2, 3}, {0}, {0, 1, 2, 3, 4}}},
    };
    for (const auto& c : cases) {
        FloorAttributes attributes;
        // Entry values equal their floor numbers, so each expected row shows where every original
        // entry went.
        attributes.lists = {{0, 1, 2, 3, 4}, {0, 11, 12}};
        c.change(attributes);
        EXPECT_EQ(attributes.lists, c.expected) << c.what;
    }
    FloorAttributes attributes;
    // Reading from a list that does not exist yields nullopt; the set below creates list 4 and
    // fills it up to floor 2.
    EXPECT_EQ(attributes.get_floor_attr(4, 2), std::nullopt);
    attributes.set_floor_attr(4, 2, 15);
    EXPECT_EQ(attributes.get_floor_attr(4, 2), 15);
    // Entries are one byte, so 256 is refused instead of wrapping to 0.
    EXPECT_THROW(attributes.set_floor_attr(0, 1, 256), OverflowError);
    EXPECT_EQ(FileType::FLOOR_ATTRIBUTES.deserialize(FileType::FLOOR_ATTRIBUTES.serialize(attributes))->lists,
              attributes.lists);
}

// A dungeon list of dungeons 0 (floors 1-2 at positions 1-2 of list 0) and 1 (floor list 7, which
// does not exist); floor 1 uses tileset 4 and fixed room 2, floor 2 the dungeon background 171.
struct MappingFixture {
    // Three floors in list 0 with tilesets 9, 4 and 171.
    MappaBin mappa;
    // Fixed room 2 is a room of width 2; the other two slots are left default.
    FixedBin fixed;
    // Holds dungeon4 files only, matching tileset 4.
    DungeonBinPack dungeon_bin;
    // Dungeon 0 starts after position 1 of list 0, so its floor 1 is at position 1 (tileset 4) and
    // its floor 2 at position 2 (tileset 171).
    std::vector<DungeonDefinition> dungeons = {
        {.number_floors = 2, .mappa_index = 0, .start_after = 1, .number_floors_in_group = 3},
        {.number_floors = 1, .mappa_index = 7, .start_after = 0, .number_floors_in_group = 1}};

    MappingFixture() {
        MappaBin::FloorList floors;
        for (uint8_t tileset : {9, 4, 171}) {
            auto floor = std::make_shared<MappaFloor>();
            floor->layout.tileset_id = tileset;
            // Only the tileset 4 floor names a fixed room.
            floor->layout.fixed_floor_id = tileset == 4 ? 2 : 0;
            floors.push_back(floor);
        }
        mappa.add_floor_list(floors);
        fixed.fixed_floors.resize(3);
        fixed.fixed_floors[2] = FixedFloor::new_floor(1, 2, {TileRule{}, TileRule{}});
        dungeon_bin.set("dungeon4.dma", std::make_shared<Dma>());
        dungeon_bin.set("dungeon4.dpc", std::make_shared<Dpc>());
        dungeon_bin.set("dungeon4.dpci", std::make_shared<Dpci>());
        dungeon_bin.set("dungeon4.dpl", std::make_shared<Dpl>());
    }
};

// mapty 1 stands for a tileset level, 2 for a fixed-room level and 0 for a room level, as the
// cases expect. The mapping rows are level, dungeon, floor and a last field.
TEST(LevelMapping, TilesetAndFixedRoomLevelsFindTheirFloorsTileset) {
    MappingFixture f;
    struct Case {
        const char* name;
        uint16_t mapty;
        std::vector<GroundTilesetMapping> mappings;
        bool resolved;
        bool fixed_room;
    };
    // The third case skips the level 4 row and uses the first level 5 row; the later row for floor
    // 2 would fail, since that floor uses the background 171.
    const Case cases[] = {
        {"tileset level", 1, {{5, 0, 1, 0}}, true, false},
        {"fixed-room level", 2, {{5, 0, 1, 0}}, true, true},
        {"the first entry naming the level counts", 1, {{4, 0, 9, 0}, {5, 0, 1, 0}, {5, 0, 2, 0}}, true, false},
        {"a room level is drawn from its own chunks", 0, {{5, 0, 1, 0}}, false, false},
        {"no entry", 1, {{4, 0, 1, 0}}, false, false},
        {"floor 0", 1, {{5, 0, 0, 0}}, false, false},
        {"floor past the dungeon's floors", 1, {{5, 0, 3, 0}}, false, false},
        {"a dungeon background has no rules", 1, {{5, 0, 2, 0}}, false, false},
        {"dungeon past the list", 1, {{5, 2, 1, 0}}, false, false},
        {"floor list that does not exist", 1, {{5, 1, 1, 0}}, false, false},
    };
    for (const Case& c : cases) {
        const Pmd2ScriptLevel level{.id = 5, .mapty = c.mapty, .name = "D05P01A"};
        const auto resolved = resolve_mapping_for_level(level, c.mappings, f.mappa, f.fixed, f.dungeon_bin, f.dungeons);
        ASSERT_EQ(resolved.has_value(), c.resolved) << c.name;
        // Unresolved cases have nothing more to check.
        if (!resolved) continue;
        EXPECT_EQ(resolved->dma, f.dungeon_bin.get("dungeon4.dma")) << c.name;
        EXPECT_EQ(resolved->dpl, f.dungeon_bin.get("dungeon4.dpl")) << c.name;
        // 4 is the tileset of the mapped floor, position 1 of list 0.
        EXPECT_EQ(resolved->unused, 4) << c.name;
        // Only the fixed-room level picks up the room, and that room is the width 2 room set in
        // the fixture.
        ASSERT_EQ(resolved->fixed_room != nullptr, c.fixed_room) << c.name;
        if (c.fixed_room) {
            EXPECT_EQ(resolved->fixed_room->width, 2) << c.name;
        }
    }
    // A fixed room id past the file leaves the level drawn from its map.
    f.fixed.fixed_floors.resize(2);
    const Pmd2ScriptLevel fixed_level{.id = 5, .mapty = 2, .name = "D05P01A"};
    const auto without_room = resolve_mapping_for_level(fixed_level, {{5, 0, 1, 0}}, f.mappa, f.fixed, f.dungeon_bin,
                                                        f.dungeons);
    ASSERT_TRUE(without_room.has_value());
    EXPECT_EQ(without_room->fixed_room, nullptr);
}

// The resolver is global to the process, so it is cleared right after the one call; an early
// ASSERT return before that would leave it set for later tests.
TEST(LevelMapping, AResolverSetForTheProcessReplacesTheBuiltInOne) {
    MappingFixture f;
    const Pmd2ScriptLevel level{.id = 5, .mapty = 1, .name = "D05P01A"};
    const std::vector<GroundTilesetMapping> mappings = {{5, 0, 1, 0}};
    const Pmd2ScriptLevel* seen_level = nullptr;
    set_level_mapping_resolver([&](const Pmd2ScriptLevel& l, const std::vector<GroundTilesetMapping>& m,
                                   const MappaBin&, const FixedBin&, DungeonBinPack&,
                                   const std::vector<DungeonDefinition>&) -> std::optional<ResolvedLevelMapping> {
        seen_level = &l;
        // Returns the number of mapping rows plus 100, so 101 shows that this function ran on the
        // given rows.
        return ResolvedLevelMapping{.unused = static_cast<int>(m.size()) + 100};
    });
    const auto resolved = resolve_mapping_for_level(level, mappings, f.mappa, f.fixed, f.dungeon_bin, f.dungeons);
    // An empty function brings back the built-in resolver.
    set_level_mapping_resolver({});
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->unused, 101);
    EXPECT_EQ(seen_level, &level);
    const auto restored = resolve_mapping_for_level(level, mappings, f.mappa, f.fixed, f.dungeon_bin, f.dungeons);
    ASSERT_TRUE(restored.has_value());
    // Back to the built-in result, 4, from the tileset of the mapped floor.
    EXPECT_EQ(restored->unused, 4);
}

}  // namespace
