#pragma once

#include <memory>
#include <span>

#include "lanternox/core/mapbg_util/abstract_map_tileset_renderer.h"
#include "lanternox_files/dungeon_data/resolve_mapping.h"

namespace lanternox_files {
class Dma;
class Dpc;
class Dpci;
class Dpl;
struct FixedFloor;
struct Pmd2ScriptLevel;
}  // namespace lanternox_files

namespace lanternox {
class RomProject;
}

namespace lanternox::map_bg {

// Draws a ground map with the dungeon tileset a level resolved to: the rules of its fixed room
// when it has one, else those read from the map's first chunk layer, outside counting as wall,
// the first variation of every chunk, no palette animation.
class DungeonTilesetMapRenderer : public AbstractMapTilesetRenderer {
public:
    // std::invalid_argument when a tileset model is missing or of another kind.
    explicit DungeonTilesetMapRenderer(const lanternox_files::ResolvedLevelMapping& mapping);
    lximage::Image render(std::span<const int> bma_chunks, int bma_chunk_width) const override;

private:
    std::shared_ptr<const lanternox_files::Dma> dma;
    std::shared_ptr<const lanternox_files::Dpc> dpc;
    std::shared_ptr<const lanternox_files::Dpci> dpci;
    std::shared_ptr<const lanternox_files::Dpl> dpl;
    std::shared_ptr<const lanternox_files::FixedFloor> fixed_room;
};

// The dungeon-tile rendering of a tileset or fixed-room level of the project, or null when the
// level resolves to no tileset. Reads the dungeon assets (get_mapping_dungeon_assets) and resolves
// the level inside the dungeon.bin model context. Library failures reach the caller.
std::shared_ptr<const AbstractMapTilesetRenderer> resolve_rest_room_renderer(RomProject& project,
                                                                             const lanternox_files::Pmd2ScriptLevel& level);

}  // namespace lanternox::map_bg
