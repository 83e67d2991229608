/*
 * Checks that get_mapping_dungeon_assets, given a project opened on a demo ROM, returns the demo
 * tilesets and dungeon list and hands out the same mappa, fixed and dungeon bin models the project
 * itself opens. The ROM is written to a temporary directory and opened through TestHost with a
 * private config directory.
 */
#include "lanternox/module/map_bg/dungeon_assets.h"

#include <gtest/gtest.h>

#include <glibmm/init.h>

#include "demo_dungeons.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_data/fixed_bin.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox/support/project_test_support.h"

namespace lanternox_test {
namespace {

TEST(MappingDungeonAssets, GathersTheTablesAndTheProjectsSharedModels) {
    Glib::init();
    use_private_config_dir();
    TempDir temp;
    const auto rom_path = temp.path() / "game.nds";
    write_file(rom_path, demo_rom_bytes());
    TestHost host;
    ASSERT_TRUE(open_and_wait(rom_path, host));
    ASSERT_TRUE(host.opened) << host.error_message();
    auto project = lanternox::RomProject::get_current();

    const auto assets = lanternox::map_bg::get_mapping_dungeon_assets(*project);
    EXPECT_EQ(assets.mappings, lanternox_demo::demo_ground_tilesets());
    EXPECT_EQ(assets.dungeon_list, lanternox_demo::demo_dungeon_list({.small = true}));
    // EXPECT_EQ on the pointers requires the very object the project returns; the dungeon bin is
    // compared against the THREADSAFE open.
    EXPECT_EQ(assets.mappa, project->open_file_in_rom(lanternox_files::MAPPA_PATH, lanternox_files::FileType::MAPPA_BIN));
    EXPECT_EQ(assets.fixed,
              project->open_file_in_rom(lanternox_files::FIXED_BIN_PATH, lanternox_files::FileType::FIXED_BIN));
    EXPECT_EQ(assets.dungeon_bin, project->open_file_in_rom(lanternox_files::DUNGEON_BIN_PATH,
                                                            lanternox_files::FileType::DUNGEON_BIN, lanternox::THREADSAFE));
    EXPECT_EQ(assets.mappa->floor_lists[53].size(), 99u);
    // Gathering the assets must not mark the project modified.
    EXPECT_FALSE(project->has_modifications());
}

}  // namespace
}  // namespace lanternox_test
