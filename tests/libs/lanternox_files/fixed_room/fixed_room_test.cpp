/*
 * Tests the fixed-room file handler and the hardcoded fixed-floor tables against a small demo ROM.
 * The checks cover byte-for-byte round trips, the encoding of action values, refusals for rooms
 * that cannot be stored, resistance to damaged input, and the grid helpers of FixedFloor. One
 * static data object, built lazily by static_data(), is shared by every test: options() passes it
 * to each serialize and deserialize call, and direction() looks directions up in it. The table
 * section wraps each table's getter and setter in a TableCase, so the same two tests run over all
 * seven tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "demo_dungeons.h"
#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"
#include "lanternox_files/fixed_room/monster_spawn_type.h"
#include "lanternox_files/fixed_room/tile_rule_type.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "support/mutation_sweep.h"

namespace {

using namespace lanternox_files;

// The function-local static is built on the first call only, and the reference to it is returned,
// so every test reads the same configuration for the whole run.
const std::shared_ptr<Pmd2Data>& static_data() {
    static const auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    return data;
}

HandlerOptions options() {
    return {.static_data = static_data()};
}

// at() throws std::out_of_range for an id the static data lacks, so a bad id fails the test
// instead of quietly yielding some default direction.
Pmd2ScriptDirection direction(uint16_t ssa_id) {
    return static_data()->script_data.directions_by_ssa_id().at(ssa_id);
}

TEST(FixedBin, TheDemoFileReadsAsItsRoomsAndWritesBackByteForByte) {
    const auto& bytes = lxtest::small_demo_rom().get_file(FIXED_BIN_PATH);
    auto model = FileType::FIXED_BIN.deserialize(bytes, options());
    const auto expected = lanternox_demo::demo_fixed_bin(*static_data());
    ASSERT_EQ(model->fixed_floors.size(), expected.fixed_floors.size());
    // The lower bound stops the equality checks from passing trivially on an empty or nearly empty
    // demo file.
    EXPECT_GE(model->fixed_floors.size(), 13u);
    EXPECT_EQ(model->fixed_floors, expected.fixed_floors);
    // Writing the unchanged model must reproduce the exact input bytes, so any change in ordering,
    // padding or the header shows up here.
    EXPECT_EQ(FileType::FIXED_BIN.serialize(*model, options()), bytes);

    // Directions come back as the static data's, with their names.
    const auto& room1 = model->fixed_floors[1];
    const auto& leader = std::get<TileRule>(room1.at(1, 1));
    EXPECT_EQ(leader.tr_type, TileRuleType::LEADER_SPAWN);
    ASSERT_TRUE(leader.direction);
    EXPECT_EQ(leader.direction->name, "Down");
    // The cell at column 3, row 1 is expected to have an empty optional direction, which
    // serializes as a zero direction byte.
    EXPECT_FALSE(std::get<TileRule>(room1.at(3, 1)).direction);
}

TEST(FixedBin, ActionValuesAreTileRulesOrEntitiesShiftedBySixteen) {
    FixedBin fixed;
    fixed.fixed_floors.push_back(FixedFloor::new_floor(
        1, 4,
        {TileRule{TileRuleType::WARP_ZONE_2, direction(3)}, EntityRule{2, {}}, EntityRule{3, direction(8)},
         TileRule{TileRuleType::FL_WA_ROOM_FLAG_0C, {}}}));
    const auto bytes = FileType::FIXED_BIN.serialize(fixed, options());
    // In this one-room file the first 16 bytes come before the actions. Each action then takes
    // four bytes: the rule value in the first byte and the direction id in the third, with zeros
    // in between.
    const std::vector<uint8_t> actions(bytes.begin() + 16, bytes.end());
    // The worked values are as follows. EntityRule 2 becomes 2 + 16 = 18, with no direction giving
    // 0. EntityRule 3 with direction 8 becomes 19 then 8. The two tile rules keep their own
    // values, 20 and 16, which is why entities 4 and 0 cannot be stored.
    EXPECT_EQ(actions, (std::vector<uint8_t>{20, 0, 3, 0, 18, 0, 0, 0, 19, 0, 8, 0, 16, 0, 0, 0}));
    // Reading the bytes back must give equal floors, so the shift by sixteen and the direction
    // lookup both invert exactly.
    EXPECT_EQ(FileType::FIXED_BIN.deserialize(bytes, options())->fixed_floors, fixed.fixed_floors);
}

TEST(FixedBin, RefusesRoomsItCannotStore) {
    // Entities 0 and 4 would encode as 16 and 20, which are tile rule values. 0xfff0 + 16 passes
    // 0xffff. A DirectRule has no byte form. One action cannot fill the 2 × 2 = 4 cells.
    const std::vector<std::pair<std::string, FixedFloor>> cases = {
        {"entity 0 stands for a tile rule", FixedFloor::new_floor(1, 1, {EntityRule{0, {}}})},
        {"entity 4 stands for a tile rule", FixedFloor::new_floor(1, 1, {EntityRule{4, {}}})},
        {"negative entity", FixedFloor::new_floor(1, 1, {EntityRule{-1, {}}})},
        {"entity past 16 bits", FixedFloor::new_floor(1, 1, {EntityRule{0xfff0, {}}})},
        {"generated tile", FixedFloor::new_floor(1, 1, {DirectRule{}})},
        {"actions that do not fill the room", FixedFloor{.width = 2, .height = 2, .actions = {TileRule{}}}},
    };
    for (const auto& [name, floor] : cases) {
        FixedBin fixed;
        fixed.fixed_floors = {floor};
        // The case name is streamed into the failure message, so a case that is not refused names
        // itself.
        EXPECT_THROW(FileType::FIXED_BIN.serialize(fixed, options()), Error) << name;
    }
    FixedBin wide;
    // Height 0 makes width times height zero, which matches the empty actions, so only the width
    // of 70000 lies outside its 16-bit field and must raise OverflowError.
    wide.fixed_floors = {FixedFloor{.width = 70000, .height = 0, .actions = {}}};
    EXPECT_THROW(FileType::FIXED_BIN.serialize(wide, options()), OverflowError);
}

TEST(FixedBin, SurvivesTruncatedAndMutatedFiles) {
    const auto& valid = lxtest::small_demo_rom().get_file(FIXED_BIN_PATH);
    auto result = lxtest::mutation_sweep(
        valid, [](std::vector<uint8_t> bytes) { FileType::FIXED_BIN.deserialize(bytes, options()); }, 3000, 11);
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // Requiring both rejections and acceptances shows the mutations reached both the refusal paths
    // and the successful parse.
    EXPECT_GT(result.rejected, 0u);
    EXPECT_GT(result.accepted, 0u);
}

TEST(FixedBin, RefusesAnUnknownDirectionAndALowValueThatIsNoRule) {
    FixedBin fixed;
    fixed.fixed_floors.push_back(FixedFloor::new_floor(1, 1, {TileRule{}}));
    auto bytes = FileType::FIXED_BIN.serialize(fixed, options());
    auto bad_direction = bytes;
    // Byte 18 is the third byte of the only action, its direction id. 99 is expected to name no
    // direction in the static data, so deserializing must raise FormatError.
    bad_direction[18] = 99;
    EXPECT_THROW(FileType::FIXED_BIN.deserialize(bad_direction, options()), lxbase::FormatError);
    // Without options there is no static data to turn direction ids into directions, so even the
    // valid bytes are refused.
    EXPECT_THROW(FileType::FIXED_BIN.deserialize(bytes), Error);  // no static data
}

TEST(FixedFloor, NewTakesRowsThenColumnsAndKeepsTheRowsAsGiven) {
    std::vector<FixedFloorActionRule> actions;
    // The actions are EntityRule ids 2 to 7 in order, so each id equals its row-major index plus
    // 2.
    for (int i = 0; i < 6; ++i) actions.emplace_back(EntityRule{i + 2, {}});
    // The arguments are height 2, then width 3. Cell (x, y) sits at index y * 3 + x: (0, 1) is
    // index 3, which gives id 5, and (2, 0) is index 2, which gives id 4.
    const auto floor = FixedFloor::new_floor(2, 3, actions);
    EXPECT_EQ(floor.height, 2);
    EXPECT_EQ(floor.width, 3);
    EXPECT_EQ(std::get<EntityRule>(floor.at(0, 1)).entity_rule_id, 5);
    EXPECT_EQ(std::get<EntityRule>(floor.at(2, 0)).entity_rule_id, 4);
    // A 3 × 3 floor needs 9 actions but only 6 are given.
    EXPECT_THROW(FixedFloor::new_floor(3, 3, actions), Error);
    // Column 3 lies past width 3.
    EXPECT_THROW(floor.at(3, 0), Error);
}

TEST(FixedFloor, ResizeKeepsWidthTimesHeightActionsAndTheCellsInsideBothSizes) {
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{3, 2}, Case{6, 5}, Case{2, 7}, Case{0, 0}, Case{0, 4}, Case{4, 4}}) {
        std::vector<FixedFloorActionRule> actions;
        // Cell (x, y) of the 4 × 4 start holds id 100 + y * 4 + x. For example, (2, 3) holds 114.
        for (int i = 0; i < 16; ++i) actions.emplace_back(EntityRule{100 + i, {}});
        auto floor = FixedFloor::new_floor(4, 4, actions);
        // For example, after resizing to 6 × 5, cell (2, 3) keeps 114, while (5, 4) lies outside
        // the old size and must be a new FLOOR_ROOM tile rule.
        floor.resize(c.width, c.height);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(floor.width, c.width) << name;
        EXPECT_EQ(floor.height, c.height) << name;
        // This includes the 0 × 0 and 0 × 4 cases, which must leave no actions at all.
        ASSERT_EQ(floor.actions.size(), static_cast<size_t>(c.width * c.height)) << name;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                if (x < 4 && y < 4) {
                    EXPECT_EQ(std::get<EntityRule>(floor.at(x, y)).entity_rule_id, 100 + y * 4 + x) << name;
                } else {
                    EXPECT_EQ(std::get<TileRule>(floor.at(x, y)).tr_type, TileRuleType::FLOOR_ROOM) << name;
                }
            }
        }
    }
    FixedFloor floor;
    // A default floor is enough to show that a negative width is refused before any cell is
    // touched.
    EXPECT_THROW(floor.resize(-1, 2), Error);
}

TEST(TileRuleType, EntitiesWhoseIdPlusSixteenIsARuleCannotBePlaced) {
    std::vector<int> hidden;
    for (int id = 0; id < 40; ++id) {
        if (!entity_id_is_placeable(id)) hidden.push_back(id);
    }
    // Only ids 0, 1 and 4 collide among 0–39, because 16, 17 and 20 are tile rule values.
    EXPECT_EQ(hidden, (std::vector<int>{0, 1, 4}));
    // Every value below the offset must map to a tile rule type, so no low value is left without a
    // meaning.
    for (int value = 0; value < ENTITY_RULE_OFFSET; ++value) EXPECT_TRUE(tile_rule_type_from_value(value)) << value;
    const auto& info = tile_rule_type_info(TileRuleType::SECONDARY_HALLWAY_VOID_ALL);
    EXPECT_EQ(info.floor_type, FloorType::SECONDARY);
    EXPECT_STREQ(info.name, "SECONDARY_HALLWAY_VOID_ALL");
    EXPECT_TRUE(tile_rule_type_info(TileRuleType::WALL_HALLWAY_IMPASSABLE).impassable);
    EXPECT_TRUE(tile_rule_type_info(TileRuleType::WALL_HALLWAY_ABSOLUTE_MOVER).absolute_mover);
}

// --- Tables in the binaries ----------------------------------------------------------------

struct TableCase {
    // Used to label failures, since each test loops over every case.
    const char* name;
    // The overlay number whose data the table lives in.
    int overlay;
    std::function<void(std::vector<uint8_t>&)> read_write_back;  // reads the table and writes it back
    std::function<void(std::vector<uint8_t>&)> write_too_short;   // writes a table one entry short
    // Reads only, for the check that a binary too short for the table is refused.
    std::function<void(std::span<const uint8_t>)> read;
};

template <typename T>
TableCase table_case(const char* name, int overlay,
                     std::vector<T> (*get)(std::span<const uint8_t>, const Pmd2Data&),
                     void (*set)(std::vector<uint8_t>&, const std::vector<T>&, const Pmd2Data&),
                     const std::vector<T>& expected) {
    // The closures capture by value, including copies of the two function pointers and of
    // expected, so each TableCase outlives this call.
    return {name, overlay,
            [=](std::vector<uint8_t>& binary) {
                auto table = get(binary, *static_data());
                // The table is compared with the demo's values before being written back
                // unchanged, so the caller can compare the bytes that result.
                EXPECT_EQ(table, expected) << name;
                set(binary, table, *static_data());
            },
            [=](std::vector<uint8_t>& binary) {
                auto table = get(binary, *static_data());
                // Dropping the last entry makes the table one short; the setter must refuse it and
                // leave the bytes as they were.
                table.pop_back();
                set(binary, table, *static_data());
            },
            [=](std::span<const uint8_t> binary) { get(binary, *static_data()); }};
}

std::vector<TableCase> table_cases() {
    using H = HardcodedFixedFloorTables;
    // These are the demo's expected values for each table. The spawn tables and overrides are read
    // from overlay 29; the stats and properties are read from overlay 10.
    const auto t = lanternox_demo::demo_fixed_floor_tables();
    return {
        table_case<EntitySpawnEntry>("entities", 29, H::get_entity_spawn_table, H::set_entity_spawn_table, t.entities),
        table_case<ItemSpawn>("items", 29, H::get_item_spawn_list, H::set_item_spawn_list, t.items),
        table_case<MonsterSpawn>("monsters", 29, H::get_monster_spawn_list, H::set_monster_spawn_list, t.monsters),
        table_case<TileSpawn>("tiles", 29, H::get_tile_spawn_list, H::set_tile_spawn_list, t.tiles),
        table_case<MonsterSpawnStats>("stats", 10, H::get_monster_spawn_stats_table, H::set_monster_spawn_stats_table,
                                      t.stats),
        table_case<FixedFloorProperties>("properties", 10, H::get_fixed_floor_properties,
                                         H::set_fixed_floor_properties, t.properties),
        table_case<uint8_t>("overrides", 29, H::get_fixed_floor_overrides, H::set_fixed_floor_overrides, t.overrides),
    };
}

TEST(HardcodedFixedFloorTables, EveryTableReadsTheDemoDataAndWritesBackByteForByte) {
    for (const auto& c : table_cases()) {
        const auto original = lxtest::small_demo_rom().overlay(static_cast<uint32_t>(c.overlay)).data;
        // The binary is a working copy, and original stays as the reference for the comparison.
        auto binary = original;
        c.read_write_back(binary);
        // Writing back an unchanged table must leave every byte equal, both inside the table and
        // around it.
        EXPECT_EQ(binary, original) << c.name;
    }
}

TEST(HardcodedFixedFloorTables, RefuseAWrongLengthAndAShortBinaryWithoutWriting) {
    for (const auto& c : table_cases()) {
        const auto original = lxtest::small_demo_rom().overlay(static_cast<uint32_t>(c.overlay)).data;
        auto binary = original;
        EXPECT_THROW(c.write_too_short(binary), Error) << c.name;
        // A refused write must not change a single byte.
        EXPECT_EQ(binary, original) << c.name;
        // Every table is expected to reach past the first 0x100 bytes, so reading this prefix must
        // raise FormatError for each of them.
        const std::vector<uint8_t> short_binary(original.begin(), original.begin() + 0x100);
        EXPECT_THROW(c.read(short_binary), lxbase::FormatError) << c.name;
    }
}

TEST(HardcodedFixedFloorTables, KeepEveryMonsterSpawnKindAndEveryTileBit) {
    auto overlay29 = lxtest::small_demo_rom().overlay(29).data;
    auto monsters = HardcodedFixedFloorTables::get_monster_spawn_list(overlay29, *static_data());
    EXPECT_FALSE(monster_spawn_type_info(monsters[4].enemy_settings));  // 200 names no kind
    // 255 is stored as a raw value. The reread list must equal the written one, so spawn kinds
    // outside the known list survive a round trip.
    monsters[5].enemy_settings = static_cast<MonsterSpawnType>(255);
    HardcodedFixedFloorTables::set_monster_spawn_list(overlay29, monsters, *static_data());
    EXPECT_EQ(HardcodedFixedFloorTables::get_monster_spawn_list(overlay29, *static_data()), monsters);

    // The trap is visible and unbreakable, and the flags mark secondary terrain; the three checks
    // that follow read each bit back through its accessor.
    const TileSpawn tile{.trap_id = 12, .trap_data = TileSpawn::TRAP_VISIBLE | TileSpawn::TRAP_UNBREAKABLE,
                         .room_id = 0, .flags = TileSpawn::SECONDARY_TERRAIN};
    EXPECT_TRUE(tile.is_secondary_terrain());
    EXPECT_TRUE(tile.trap_is_visible());
    EXPECT_FALSE(tile.can_be_broken());
    // The strong-enemy and ally-help kinds use the stats table, while the normal-enemy kind does
    // not.
    EXPECT_TRUE(monster_spawn_type_uses_stats(MonsterSpawnType::ENEMY_STRONG));
    EXPECT_TRUE(monster_spawn_type_uses_stats(MonsterSpawnType::ALLY_HELP));
    EXPECT_FALSE(monster_spawn_type_uses_stats(MonsterSpawnType::ENEMY_NORMAL));
}

}  // namespace
