/*
 * Gathers from the project what the dungeon-tile rendering of maps needs: the ground-to-dungeon
 * tileset mappings and dungeon list read from binaries with the ROM's static data, plus the mappa,
 * fixed and dungeon files opened from the ROM. Each call loads the static data and opens the files
 * anew.
 */
#include "lanternox/module/map_bg/dungeon_assets.h"

#include "lanternox/core/project/rom_project.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_data/fixed_bin.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox::map_bg {

MappingDungeonAssets get_mapping_dungeon_assets(RomProject& project) {
    const auto static_data = project.load_rom_data();
    // The fixed and dungeon file handlers take the static data through these options; the mappa
    // file is opened without it.
    const lanternox_files::HandlerOptions with_static_data{.static_data = static_data};
    MappingDungeonAssets assets;
    assets.mappings = lanternox_files::HardcodedGroundDungeonTilesets::get_ground_dungeon_tilesets(
        project.get_binary(BinaryName::OVERLAY_11), *static_data);
    assets.mappa = project.open_file_in_rom(lanternox_files::MAPPA_PATH, lanternox_files::FileType::MAPPA_BIN);
    assets.fixed = project.open_file_in_rom(lanternox_files::FIXED_BIN_PATH, lanternox_files::FileType::FIXED_BIN,
                                            with_static_data);
    assets.dungeon_bin = project.open_file_in_rom(lanternox_files::DUNGEON_BIN_PATH,
                                                  lanternox_files::FileType::DUNGEON_BIN, THREADSAFE, with_static_data);
    assets.dungeon_list =
        lanternox_files::HardcodedDungeons::get_dungeon_list(project.get_binary(BinaryName::ARM9), *static_data);
    return assets;
}

}  // namespace lanternox::map_bg
