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
struct FixedFloor;
struct Pmd2ScriptLevel;

// What a ground level drawn with a dungeon tileset is drawn with: the tileset's rules (Dma),
// chunks (Dpc), tiles (Dpci) and palettes (Dpl), the tileset number (which the ground editors do
// not use), and the fixed room the level shows, if any.
struct ResolvedLevelMapping {
    std::shared_ptr<Model> dma{};
    std::shared_ptr<Model> dpc{};
    std::shared_ptr<Model> dpci{};
    std::shared_ptr<Model> dpl{};
    std::optional<int> unused{};
    std::shared_ptr<const FixedFloor> fixed_room{};
};

using LevelMappingResolver = std::function<std::optional<ResolvedLevelMapping>(
    const Pmd2ScriptLevel& level, const std::vector<GroundTilesetMapping>& mappings, const MappaBin& mappa,
    const FixedBin& fixed, DungeonBinPack& dungeon_bin, const std::vector<DungeonDefinition>& dungeon_list)>;

// The dungeon tileset (and fixed room) a ground level is drawn with: the first entry of the ground
// tileset table naming the level gives a dungeon and a floor number (from 1); the dungeon list
// gives that floor's place in a floor list of `mappa`, whose layout names the tileset (the members
// dungeon<id>.dma, .dpc, .dpci and .dpl of `dungeon_bin`) and, for a fixed-room level, the fixed
// room of `fixed`. Nothing when the level is neither a tileset nor a fixed-room level, has no
// entry, or anything on the way does not exist (a floor drawn with a dungeon background among
// them). A fixed-room level on a floor without a fixed room is drawn from its map. Failures to
// read a member reach the caller. `dungeon_bin` must be used inside its model context. Calls the
// resolver set by set_level_mapping_resolver instead when there is one.
std::optional<ResolvedLevelMapping> resolve_mapping_for_level(const Pmd2ScriptLevel& level,
                                                              const std::vector<GroundTilesetMapping>& mappings,
                                                              const MappaBin& mappa, const FixedBin& fixed,
                                                              DungeonBinPack& dungeon_bin,
                                                              const std::vector<DungeonDefinition>& dungeon_list);

// Replaces the resolver for the whole process (tests); an empty function restores the built-in
// one.
void set_level_mapping_resolver(LevelMappingResolver resolver);

}  // namespace lanternox_files
