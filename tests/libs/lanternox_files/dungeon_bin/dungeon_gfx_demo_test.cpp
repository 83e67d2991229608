/*
 * Checks that the demo ROM's dungeon container holds the tileset data the graphics editors depend
 * on. The pack is read with static data from the demo game's config. The test then checks member
 * counts, palette animation settings, which palettes chunks use, background mappings, and that a
 * chunk sheet survives export and import unchanged. palettes_used collects the pal_idx of every
 * entry in every chunk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "demo_rom.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lanternox_files {
namespace {

// The palettes the chunks of a tileset use.
std::set<int> palettes_used(const Dpc& dpc) {
    // A set, so each palette counts once however many entries use it.
    std::set<int> used;
    for (const auto& chunk : dpc.chunks) {
        for (const auto& entry : chunk) used.insert(entry.pal_idx);
    }
    return used;
}

TEST(DungeonGraphicsDemo, TheDemoRomCarriesTheCasesTheEditorsNeed) {
    const nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    HandlerOptions options;
    options.static_data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    auto pack = FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH), options);
    // There must be 170 palette animation members, dungeon0 through dungeon169, and 29 background
    // maps.
    for (size_t i = 0; i < 170; ++i) ASSERT_TRUE(pack->contains("dungeon" + std::to_string(i) + ".dpla")) << i;
    for (size_t i = 0; i < 29; ++i) ASSERT_TRUE(pack->contains("dungeon_bg" + std::to_string(i) + ".dbg")) << i;
    EXPECT_TRUE(pack->contains("traps.trp.img")) << "the icons stay";

    auto dpla = [&](const std::string& name) { return pack->get_as<Dpla>(name); };
    EXPECT_FALSE(dpla("dungeon0.dpla")->has_for_palette(0));
    EXPECT_FALSE(dpla("dungeon0.dpla")->has_for_palette(1));
    // Tileset 1 animates both palette slots, with different frame counts and durations.
    const auto one = dpla("dungeon1.dpla");
    EXPECT_EQ(one->get_frame_count_for_palette(0), 4u);
    EXPECT_EQ(one->get_duration_for_palette(0), 8);
    EXPECT_EQ(one->get_frame_count_for_palette(1), 6u);
    EXPECT_EQ(one->get_duration_for_palette(1), 3);
    // Tileset 1 uses all twelve palettes, 0 through 11.
    EXPECT_EQ(palettes_used(*pack->get_as<Dpc>("dungeon1.dpc")), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    const auto two = dpla("dungeon2.dpla");
    EXPECT_FALSE(two->has_for_palette(0));
    EXPECT_EQ(two->get_frame_count_for_palette(1), 5u);
    // In tileset 2, each chunk must use a single palette, and only 10, 11 or 0.
    for (const auto& chunk : pack->get_as<Dpc>("dungeon2.dpc")->chunks) {
        std::set<int> own;
        for (const auto& entry : chunk) own.insert(entry.pal_idx);
        EXPECT_TRUE(own == std::set<int>{10} || own == std::set<int>{11} || own == std::set<int>{0});
    }
    // Tileset 3 is a large one, with at least 300 chunks.
    EXPECT_GE(pack->get_as<Dpc>("dungeon3.dpc")->chunks.size(), 300u);

    EXPECT_TRUE(dpla("dungeon_bg0.dpla")->has_for_palette(0));
    EXPECT_FALSE(dpla("dungeon_bg1.dpla")->has_for_palette(0) || dpla("dungeon_bg1.dpla")->has_for_palette(1));
    const auto dbg = pack->get_as<Dbg>("dungeon_bg0.dbg");
    const size_t chunks = pack->get_as<Dpc>("dungeon_bg0.dpc")->chunks.size();
    // 32*32 - 28*28 = 1024 - 784 = 240 cells must map to chunk 0.
    EXPECT_EQ(std::count(dbg->mappings.begin(), dbg->mappings.end(), 0), 32 * 32 - 28 * 28) << "a frame of empty cells";
    // At least one cell points at a chunk number the tileset does not have, so the editors meet
    // that case.
    EXPECT_TRUE(std::any_of(dbg->mappings.begin(), dbg->mappings.end(), [&](uint16_t c) { return c >= chunks; }));

    // A demo tileset's chunk sheet comes back through its import unchanged.
    auto dpc = pack->get_as<Dpc>("dungeon1.dpc");
    // The sheet is made with the default chunks per row. A new Dpc then imports it and renders it
    // again, and the raw pixel data must match.
    const auto sheet = dpc->chunks_to_image(*pack->get_as<Dpci>("dungeon1.dpci"), pack->get_as<Dpl>("dungeon1.dpl")->palettes);
    Dpc copy;
    auto [tiles, palettes] = copy.image_to_chunks(sheet);
    Dpci tiles_copy;
    tiles_copy.tiles = tiles;
    const auto again = copy.chunks_to_image(tiles_copy, palettes);
    EXPECT_TRUE(std::equal(sheet.data().begin(), sheet.data().end(), again.data().begin(), again.data().end()));
}

}  // namespace
}  // namespace lanternox_files
