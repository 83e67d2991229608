/*
 * Tests the hard-coded dungeon list in arm9 and the ground tileset rows in overlay 11, through
 * HardcodedDungeons and HardcodedGroundDungeonTilesets. The small demo ROM is built once and both
 * binaries are kept. Each test copies them, reads the tables, compares them with the demo's
 * expected lists, writes changed lists back and checks the round trip. A write that cannot be
 * stored, because a value overflows or the length is wrong, must throw and leave the copy
 * unchanged, and a binary too short for its block is a FormatError.
 */
#include <gtest/gtest.h>

#include <vector>

#include "demo_dungeons.h"
#include "demo_rom.h"
#include "libs/lanternox_files/demo_fixture.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace {

using namespace lanternox_files;

struct DemoBinaries {
    std::vector<uint8_t> arm9;
    std::vector<uint8_t> overlay11;
};

const DemoBinaries& demo_binaries() {
    // The lambda builds the ROM once and keeps only copies of its arm9 and overlay 11 bytes after
    // the ROM goes out of scope.
    static const DemoBinaries binaries = [] {
        auto rom = lanternox_demo::build_demo_rom({.small = true});
        return DemoBinaries{rom.arm9(), rom.overlay(11).data};
    }();
    return binaries;
}

TEST(DungeonList, TheDemoListReadsBackAndAChangedListRoundTrips) {
    auto arm9 = demo_binaries().arm9;
    auto list = HardcodedDungeons::get_dungeon_list(arm9, lxtest::demo_static_data());
    ASSERT_EQ(list, lanternox_demo::demo_dungeon_list({.small = true}));
    ASSERT_EQ(list.size(), 180u);
    // Entry 3 shares its mappa index with entry 7; its other three values are checked as given.
    EXPECT_EQ(list[3], (DungeonDefinition{4, list[7].mappa_index, 5, 9}));

    // 255 and 0 are the two ends of a byte, written into the first and the last of the 180
    // entries.
    list[0] = {255, 0, 0, 255};
    list[179] = {1, 200, 17, 30};
    const auto before = arm9;
    HardcodedDungeons::set_dungeon_list(list, arm9, lxtest::demo_static_data());
    EXPECT_EQ(HardcodedDungeons::get_dungeon_list(arm9, lxtest::demo_static_data()), list);
    const auto& block = lxtest::demo_static_data().bin_sections.arm9().blocks.get("DungeonList");
    // Only bytes inside the DungeonList block may change.
    for (size_t i = 0; i < arm9.size(); ++i) {
        if (i < block.offset || i >= block.offset + block.length) {
            ASSERT_EQ(arm9[i], before[i]) << "byte " << i;
        }
    }
}

TEST(DungeonList, ValuesThatDoNotFitAByteOrAWrongLengthChangeNothing) {
    const auto list = HardcodedDungeons::get_dungeon_list(demo_binaries().arm9, lxtest::demo_static_data());
    struct Case {
        const char* what;
        DungeonDefinition dungeon;
    };
    // Each case puts one field just outside a byte's range, such as -1 for the list index or 300
    // for the start.
    for (const Case& c : {Case{"floors 256", {256, 0, 0, 0}}, Case{"list -1", {1, -1, 0, 1}},
                          Case{"start 300", {1, 0, 300, 1}}, Case{"group total 256", {1, 0, 0, 256}}}) {
        auto arm9 = demo_binaries().arm9;
        auto changed = list;
        changed[42] = c.dungeon;
        EXPECT_THROW(HardcodedDungeons::set_dungeon_list(changed, arm9, lxtest::demo_static_data()), OverflowError) << c.what;
        EXPECT_EQ(arm9, demo_binaries().arm9) << c.what;
    }
    auto arm9 = demo_binaries().arm9;
    auto shorter = list;
    shorter.pop_back();
    // 179 entries, one short of the fixed count, must also be refused without writing.
    EXPECT_THROW(HardcodedDungeons::set_dungeon_list(shorter, arm9, lxtest::demo_static_data()), Error);
    EXPECT_EQ(arm9, demo_binaries().arm9);
}

TEST(DungeonList, ABinaryTooShortForTheBlockIsAFormatError) {
    // The copy is cut before the end of the DungeonList block, so both reading and writing must
    // refuse it.
    std::vector<uint8_t> arm9(demo_binaries().arm9.begin(), demo_binaries().arm9.begin() + 0x2e100);
    EXPECT_THROW(HardcodedDungeons::get_dungeon_list(arm9, lxtest::demo_static_data()), FormatError);
    EXPECT_THROW(HardcodedDungeons::set_dungeon_list(std::vector<DungeonDefinition>(180), arm9, lxtest::demo_static_data()),
                 FormatError);
}

TEST(GroundDungeonTilesets, TheDemoRowsReadBackWithTheirFourthValue) {
    const auto list =
        HardcodedGroundDungeonTilesets::get_ground_dungeon_tilesets(demo_binaries().overlay11, lxtest::demo_static_data());
    EXPECT_EQ(list, lanternox_demo::demo_ground_tilesets());
    ASSERT_GE(list.size(), 3u);
    // The fourth value of the third row is compared as one whole 32-bit number.
    EXPECT_EQ(list[2].unk3, 0x00010002u);
}

TEST(GroundDungeonTilesets, ListsUpToTheBlocksSizeRoundTripAndLongerOnesAreRefused) {
    const auto& block = lxtest::demo_static_data().bin_sections.overlay11().blocks.get("LevelTilemapList");
    // Each row takes 8 bytes of the block, so its length divided by 8 is the most rows it can
    // hold.
    const size_t capacity = block.length / 8;
    for (size_t count : {size_t{0}, size_t{1}, capacity - 1, capacity}) {
        std::vector<GroundTilesetMapping> list;
        for (size_t i = 0; i < count; ++i) {
            // For i = 2 the row is ground level 6, dungeon 2, floor 14 and unk3 0x20002; the
            // dungeon and floor values always stay within 0 to 255.
            list.push_back({.ground_level = static_cast<int>(i * 3),
                            .dungeon_id = static_cast<int>(i % 256),
                            .floor_id = static_cast<int>((i * 7) % 256),
                            .unk3 = static_cast<uint32_t>(i * 0x10001)});
        }
        auto overlay = demo_binaries().overlay11;
        HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets(list, overlay, lxtest::demo_static_data());
        // Lists from empty up to a full block must read back with exactly the count that was
        // written.
        EXPECT_EQ(HardcodedGroundDungeonTilesets::get_ground_dungeon_tilesets(overlay, lxtest::demo_static_data()), list)
            << count << " entries";
    }
    auto overlay = demo_binaries().overlay11;
    // One row past the capacity is refused.
    EXPECT_THROW(HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets(
                     std::vector<GroundTilesetMapping>(capacity + 1), overlay, lxtest::demo_static_data()),
                 Error);
    // A floor id of 256 and a ground level of -1 each overflow their field.
    EXPECT_THROW(HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets({{.ground_level = 1, .floor_id = 256}},
                                                                            overlay, lxtest::demo_static_data()),
                 OverflowError);
    EXPECT_THROW(HardcodedGroundDungeonTilesets::set_ground_dungeon_tilesets({{.ground_level = -1}}, overlay,
                                                                            lxtest::demo_static_data()),
                 OverflowError);
    // None of the three refused writes may have changed the overlay.
    EXPECT_EQ(overlay, demo_binaries().overlay11);
}

}  // namespace
