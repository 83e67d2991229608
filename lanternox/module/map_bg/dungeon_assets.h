#pragma once

#include <memory>
#include <vector>

#include "lanternox/core/project/model_context.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace lanternox_files {
class MappaBin;
class FixedBin;
class DungeonBinPack;
}  // namespace lanternox_files

namespace lanternox {
class RomProject;
}

namespace lanternox::map_bg {

// What resolve_mapping_for_level needs to draw a ground map with the tileset of a dungeon floor.
// `dungeon_bin` is the project's context of DUNGEON/dungeon.bin: enter it to use the model.
struct MappingDungeonAssets {
    std::vector<lanternox_files::GroundTilesetMapping> mappings;
    std::shared_ptr<lanternox_files::MappaBin> mappa;
    std::shared_ptr<lanternox_files::FixedBin> fixed;
    std::shared_ptr<ModelContext<lanternox_files::DungeonBinPack>> dungeon_bin;
    std::vector<lanternox_files::DungeonDefinition> dungeon_list;
};

// Reads the ground tileset table of overlay 11 and the ARM9 dungeon list afresh and opens the
// floor, fixed-room and dungeon graphics files through the project's cache (so they are the
// models every other editor shares).
MappingDungeonAssets get_mapping_dungeon_assets(RomProject& project);

}  // namespace lanternox::map_bg
