/*
 * Tests reading and writing the dungeon restrictions table in the arm9 binary through
 * HardcodedDungeons. Each test copies the cached demo arm9, reads the 192 records of the
 * DungeonRestrictions block, changes them and writes them back. It then checks that the values
 * round-trip, that bytes outside the block or not mapped to fields survive, and that bad input
 * throws before anything is written. A last test checks the block's size and placement in each
 * edition's static data.
 */
#include <gtest/gtest.h>

#include <vector>

#include "demo_dungeon_restrictions.h"
#include "demo_rom.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace {

using namespace lanternox_files;

const std::vector<uint8_t>& demo_arm9() {
    // Built once from the small demo ROM; a reference is returned, so each test copies it before
    // changing bytes.
    static const auto arm9 = lanternox_demo::build_demo_rom({.small = true}).arm9();
    return arm9;
}

const Pmd2BinaryBlock& block() {
    // Gives where the restrictions sit inside arm9 for the demo static data; records are 12 bytes
    // each, starting at block().offset.
    return lxtest::demo_static_data().bin_sections.arm9().blocks.get("DungeonRestrictions");
}

TEST(DungeonRestrictions, TheDemoTableReadsBackAndAChangedTableRoundTripsInsideItsBlock) {
    auto arm9 = demo_arm9();
    auto list = HardcodedDungeons::get_dungeon_restrictions(arm9, lxtest::demo_static_data());
    ASSERT_EQ(list, lanternox_demo::demo_dungeon_restrictions());
    ASSERT_EQ(list.size(), 192u);

    // Extremes of every number and flags in both states, on the first and the last record.
    list[0].direction = DungeonRestrictionDirection::UP;
    // -128 and 127 are the signed 8-bit bounds, and -32768 and 32767 the signed 16-bit ones, so
    // any clamping or loss of sign on the way through would show in the read-back.
    list[0].max_rescue_attempts = -128;
    list[0].max_items_allowed = 127;
    list[0].turn_limit = -32768;
    list[0].random_movement_chance = 32767;
    list[0].money_allowed = !list[0].money_allowed;
    list[0].enemies_can_drop_chests = !list[0].enemies_can_drop_chests;
    list[191].max_party_members = -5;
    list[191].traps_remain_invisible_on_attack = !list[191].traps_remain_invisible_on_attack;
    const auto before = arm9;
    HardcodedDungeons::set_dungeon_restrictions(list, arm9, lxtest::demo_static_data());
    EXPECT_EQ(HardcodedDungeons::get_dungeon_restrictions(arm9, lxtest::demo_static_data()), list);
    // Only bytes in [offset, offset + length) may differ; a write that ran even one byte past the
    // last record would fail here.
    for (size_t i = 0; i < arm9.size(); ++i) {
        if (i < block().offset || i >= block().offset + block().length) {
            ASSERT_EQ(arm9[i], before[i]) << "byte " << i;
        }
    }
}

TEST(DungeonRestrictions, BitsAndBytesNoFieldNamesAreKept) {
    auto arm9 = demo_arm9();
    // Record 7 starts 12*7 = 84 bytes into the block.
    const size_t record = block().offset + 12 * 7;
    arm9[record + 1] |= 0xfc;  // the six flag bits above the known ten
    arm9[record + 3] = 0x5a;
    arm9[record + 7] = 0xa5;
    auto list = HardcodedDungeons::get_dungeon_restrictions(arm9, lxtest::demo_static_data());
    // Flipping two known flags in every record forces each record to be rewritten, so the unknown
    // bits and bytes of record 7 must be carried over from the existing data.
    for (auto& r : list) {
        r.enemies_grant_exp = !r.enemies_grant_exp;
        r.enemies_can_drop_chests = !r.enemies_can_drop_chests;
    }
    HardcodedDungeons::set_dungeon_restrictions(list, arm9, lxtest::demo_static_data());
    EXPECT_EQ(arm9[record + 1] & 0xfc, 0xfc);
    EXPECT_EQ(arm9[record + 3], 0x5a);
    EXPECT_EQ(arm9[record + 7], 0xa5);
    EXPECT_EQ(HardcodedDungeons::get_dungeon_restrictions(arm9, lxtest::demo_static_data()), list);
}

TEST(DungeonRestrictions, BadInputIsRefusedWithoutWriting) {
    {
        auto arm9 = demo_arm9();
        // Byte 2 of record 30 is set to 2, a direction value the reader must reject.
        arm9[block().offset + 12 * 30 + 2] = 2;  // no such direction
        EXPECT_THROW(HardcodedDungeons::get_dungeon_restrictions(arm9, lxtest::demo_static_data()), FormatError);
    }
    {
        // The copy ends 100 bytes into the block, far short of its 192 records of 12 bytes.
        const std::vector<uint8_t> short_arm9(demo_arm9().begin(), demo_arm9().begin() + block().offset + 100);
        EXPECT_THROW(HardcodedDungeons::get_dungeon_restrictions(short_arm9, lxtest::demo_static_data()), FormatError);
    }
    const auto list = HardcodedDungeons::get_dungeon_restrictions(demo_arm9(), lxtest::demo_static_data());
    // 191 and 193 records both differ from the table's fixed count, and the write must fail before
    // changing a byte.
    for (size_t length : {list.size() - 1, list.size() + 1}) {
        auto arm9 = demo_arm9();
        std::vector<DungeonRestriction> changed(length, DungeonRestriction{.max_party_members = 9});
        EXPECT_THROW(HardcodedDungeons::set_dungeon_restrictions(changed, arm9, lxtest::demo_static_data()), Error) << length;
        EXPECT_EQ(arm9, demo_arm9()) << length;
    }
}

TEST(DungeonRestrictions, EveryEditionHasTheTableForEveryDungeon) {
    for (const char* game_code : {"LNXE", "LNXP", "LNXJ"}) {
        const auto data = get_orvik_config_for_game_code(game_code);
        const auto& arm9 = data->bin_sections.arm9();
        const auto& restrictions = arm9.blocks.get("DungeonRestrictions");
        // Each edition must have 192 records of 12 bytes, lying wholly within its arm9.
        EXPECT_EQ(restrictions.length, 192u * 12u) << game_code;
        EXPECT_LE(restrictions.offset + restrictions.length, arm9.length) << game_code;
    }
}

}  // namespace
