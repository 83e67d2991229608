#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/dungeon_data/ground_dungeon_tilesets.h"
#include "lanternox_files/dungeon_data/hardcoded_dungeons.h"

namespace lanternox_files {

class MappaBin;
class FixedBin;
class DungeonBinPack;
struct Pmd2ScriptLevel;

// What a ground level drawn with a dungeon tileset is drawn with: the tileset's rules, chunks,
// animated tiles and palettes, a value the ground editors do not use, and the fixed room the
// floor shows, if any.
struct ResolvedLevelMapping {
    std::shared_ptr<Model> dma{};
    std::shared_ptr<Model> dpc{};
    std::shared_ptr<Model> dpci{};
    std::shared_ptr<Model> dpl{};
    std::optional<int> unused{};
    std::shared_ptr<Model> fixed_room{};
};

using LevelMappingResolver = std::function<std::optional<ResolvedLevelMapping>(
    const Pmd2ScriptLevel& level, const std::vector<GroundTilesetMapping>& mappings, const MappaBin& mappa,
    const FixedBin& fixed, DungeonBinPack& dungeon_bin, const std::vector<DungeonDefinition>& dungeon_list)>;

// The dungeon tileset (and fixed room) a ground level is drawn with, found through the ground
// tileset table, the dungeon list and the level's floor. The dungeon tileset models do not exist
// in this library yet, so the built-in resolver finds nothing. `dungeon_bin` must be used inside
// its model context. Calls the resolver set by set_level_mapping_resolver when there is one.
std::optional<ResolvedLevelMapping> resolve_mapping_for_level(const Pmd2ScriptLevel& level,
                                                              const std::vector<GroundTilesetMapping>& mappings,
                                                              const MappaBin& mappa, const FixedBin& fixed,
                                                              DungeonBinPack& dungeon_bin,
                                                              const std::vector<DungeonDefinition>& dungeon_list);

// Replaces the resolver for the whole process (tests); an empty function restores the built-in
// one.
void set_level_mapping_resolver(LevelMappingResolver resolver);

}  // namespace lanternox_files
