/*
 * Tests HardcodedDungeons reading and writing the tileset properties table in overlay 10 and the
 * secondary terrain table in arm9. Both binaries are built as filler bytes sized by the game
 * config, with valid patterns written only in the table blocks. Tests compare whole buffers, so
 * any write outside a record's bytes shows up.
 */
#include <gtest/gtest.h>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lanternox_files {
namespace {

// Binaries shaped from the LNXE config; each test builds its own, so changes never carry over.
struct Binaries {
    std::shared_ptr<Pmd2Data> data = get_orvik_config_for_game_code("LNXE");
    // 0xee fills everything outside the tables, so stray writes or reads are easy to spot.
    std::vector<uint8_t> overlay10 = std::vector<uint8_t>(data->bin_sections.overlay10().length, 0xee);
    std::vector<uint8_t> arm9 = std::vector<uint8_t>(data->bin_sections.arm9().length, 0xee);

    Binaries() {
        // Valid records in the tables, filler around them.
        const auto& props = data->bin_sections.overlay10().blocks.get("TilesetProperties");
        // Records are 7 bytes; the pattern gives each byte 0 or 1, which keeps flags valid and
        // shifts from record to record.
        for (uint32_t i = 0; i < props.length; ++i)
            overlay10[props.offset + i] = static_cast<uint8_t>((i / 7 + i % 7) % 2);
        const auto& terrains = data->bin_sections.arm9().blocks.get("SecondaryTerrains");
        // Terrain entries are one byte each, cycling through the values 0, 1, 2.
        for (uint32_t i = 0; i < terrains.length; ++i) arm9[terrains.offset + i] = static_cast<uint8_t>(i % 3);
    }
};

TEST(TilesetPropertiesTable, ChangingOneRecordRewritesOnlyItsBytes) {
    Binaries b;
    auto list = HardcodedDungeons::get_tileset_properties(b.overlay10, *b.data);
    // 199 records of 7 bytes fill the block.
    ASSERT_EQ(list.size(), 199u);
    EXPECT_EQ(list[0].stirring_effect, TilesetStirringEffect::SAND);
    EXPECT_TRUE(list[1].map_color == TilesetMapColor::BLACK);

    const auto before = b.overlay10;
    HardcodedDungeons::set_tileset_properties(list, b.overlay10, *b.data);
    // Writing the parsed list back must reproduce the bytes exactly, filler included.
    EXPECT_EQ(b.overlay10, before) << "writing the table unchanged changes nothing";

    list[5].camouflage_type = PokeType::DRAGON;
    list[5].full_water_floor = !list[5].full_water_floor;
    list[198].weather_effect = TilesetWeatherEffect::RANDOM;
    HardcodedDungeons::set_tileset_properties(list, b.overlay10, *b.data);
    EXPECT_EQ(HardcodedDungeons::get_tileset_properties(b.overlay10, *b.data), list);
    const auto& block = b.data->bin_sections.overlay10().blocks.get("TilesetProperties");
    // Only the 7 bytes of record 5 and of record 198 may differ from the earlier copy.
    for (size_t i = 0; i < b.overlay10.size(); ++i) {
        const bool in_5 = i >= block.offset + 5 * 7 && i < block.offset + 6 * 7;
        const bool in_198 = i >= block.offset + 198 * 7 && i < block.offset + 199 * 7;
        if (!in_5 && !in_198) {
            ASSERT_EQ(b.overlay10[i], before[i]) << i;
        }
    }
}

TEST(TilesetPropertiesTable, DamagedOrMismatchedTablesAreRefused) {
    Binaries b;
    const auto& block = b.data->bin_sections.overlay10().blocks.get("TilesetProperties");
    auto list = HardcodedDungeons::get_tileset_properties(b.overlay10, *b.data);

    auto bad_type = b.overlay10;
    bad_type[block.offset + 3 * 7 + 3] = 18;  // past the last type
    EXPECT_THROW(HardcodedDungeons::get_tileset_properties(bad_type, *b.data), FormatError);
    auto bad_flag = b.overlay10;
    // Byte 6 of record 0 is set to 2, a value a flag may not take.
    bad_flag[block.offset + 6] = 2;
    EXPECT_THROW(HardcodedDungeons::get_tileset_properties(bad_flag, *b.data), FormatError);
    // A buffer ending 10 bytes into the table is too short to hold it.
    const std::vector<uint8_t> short_binary(block.offset + 10);
    EXPECT_THROW(HardcodedDungeons::get_tileset_properties(short_binary, *b.data), FormatError);

    const auto before = b.overlay10;
    list.pop_back();
    // A list one record short is refused before anything is written, as the next line checks.
    EXPECT_THROW(HardcodedDungeons::set_tileset_properties(list, b.overlay10, *b.data), Error);
    EXPECT_EQ(b.overlay10, before);
}

TEST(SecondaryTerrainTable, OneEntryPerTilesetReadAndWritten) {
    Binaries b;
    auto table = HardcodedDungeons::get_secondary_terrains(b.arm9, *b.data);
    // 170 entries, one per tileset, with entry 2 holding the value 2.
    ASSERT_EQ(table.size(), 170u);
    EXPECT_EQ(table[2], SecondaryTerrainTableEntry::CHASM);
    table[7] = SecondaryTerrainTableEntry::LAVA;
    const auto before = b.arm9;
    HardcodedDungeons::set_secondary_terrains(table, b.arm9, *b.data);
    EXPECT_EQ(HardcodedDungeons::get_secondary_terrains(b.arm9, *b.data), table);
    const auto& block = b.data->bin_sections.arm9().blocks.get("SecondaryTerrains");
    for (size_t i = 0; i < b.arm9.size(); ++i) {
        // Changing entry 7 may only touch the byte at the block offset plus 7.
        if (i != block.offset + 7) {
            ASSERT_EQ(b.arm9[i], before[i]) << i;
        }
    }
    // Members in declaration order, with their values and display names.
    const auto members = tileset_enum_members<SecondaryTerrainTableEntry>();
    ASSERT_EQ(members.size(), 3u);
    // The three members carry the values 0, 1 and 2 in their declared order.
    for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(value(members[i].value), static_cast<int>(i));
    EXPECT_EQ(print_name(TilesetWeatherEffect::SANDSTORM), "Sandstorm");
}

}  // namespace
}  // namespace lanternox_files
