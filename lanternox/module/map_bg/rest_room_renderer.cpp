/*
 * Turns a script level into a renderer that draws its ground map with a dungeon tileset.
 * resolve_rest_room_renderer keeps only tileset and fixed-room levels and resolves their mapping
 * from the project's dungeon assets while the dungeon.bin context is entered. It then builds a
 * DungeonTilesetMapRenderer from that mapping. The constructor checks the kind of each tileset
 * model up front, so render can dereference them. render takes its tiling rules from the fixed
 * room when one was resolved, or else from the chunks it is given.
 */
#include "lanternox/module/map_bg/rest_room_renderer.h"

#include <stdexcept>

#include "lanternox/module/map_bg/dungeon_assets.h"
#include "lanternox_files/dungeon_bin/dma.h"
#include "lanternox_files/dungeon_bin/dma_drawer.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/fixed_room/fixed_bin.h"
#include "lanternox_files/static_data/pmd2_script_level.h"

namespace lanternox::map_bg {

namespace {

// Casts a resolved model to the tileset kind M. A null model and a model of another kind both give
// a null cast, and so both raise the same exception.
template <typename M>
std::shared_ptr<const M> tileset_model(const std::shared_ptr<lanternox_files::Model>& model) {
    auto typed = std::dynamic_pointer_cast<const M>(model);
    if (!typed) throw std::invalid_argument("The dungeon tileset of the level is incomplete.");
    return typed;
}

}  // namespace

DungeonTilesetMapRenderer::DungeonTilesetMapRenderer(const lanternox_files::ResolvedLevelMapping& mapping)
    : dma(tileset_model<lanternox_files::Dma>(mapping.dma)),
      dpc(tileset_model<lanternox_files::Dpc>(mapping.dpc)),
      dpci(tileset_model<lanternox_files::Dpci>(mapping.dpci)),
      dpl(tileset_model<lanternox_files::Dpl>(mapping.dpl)),
      fixed_room(mapping.fixed_room) {}

// The mapping request treats outside cells as wall (true) and uses variation 0. Only the first of
// the images draw returns is kept.
lximage::Image DungeonTilesetMapRenderer::render(std::span<const int> bma_chunks, int bma_chunk_width) const {
    using lanternox_files::DmaDrawer;
    const DmaDrawer drawer(*dma);
    const auto rules =
        fixed_room ? DmaDrawer::rules_from_fixed_room(*fixed_room) : DmaDrawer::rules_from_bma(bma_chunks, bma_chunk_width);
    auto images = drawer.draw(drawer.get_mappings_for_rules(rules, true, 0), *dpci, *dpc, *dpl);
    return std::move(images.front());
}

std::shared_ptr<const AbstractMapTilesetRenderer> resolve_rest_room_renderer(RomProject& project,
                                                                             const lanternox_files::Pmd2ScriptLevel& level) {
    using lanternox_files::Pmd2ScriptLevelMapType;
    const auto type = level.mapty_enum();
    if (type != Pmd2ScriptLevelMapType::TILESET && type != Pmd2ScriptLevelMapType::FIXED_ROOM) return nullptr;
    const MappingDungeonAssets assets = get_mapping_dungeon_assets(project);
    std::optional<lanternox_files::ResolvedLevelMapping> mapping;
    {
        // The dungeon.bin context stays entered only for this block, which is the span in which
        // resolve_mapping_for_level reads from it.
        auto dungeon_bin = assets.dungeon_bin->enter();
        mapping = lanternox_files::resolve_mapping_for_level(level, assets.mappings, *assets.mappa, *assets.fixed,
                                                             *dungeon_bin, assets.dungeon_list);
    }
    // A level whose mapping does not resolve gives no renderer, as do the map types filtered out
    // above.
    if (!mapping) return nullptr;
    return std::make_shared<DungeonTilesetMapRenderer>(*mapping);
}

}  // namespace lanternox::map_bg
