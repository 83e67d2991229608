#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {
class Bpa;
class Bpc;
class Bpl;
}  // namespace lanternox_files

namespace lanternox::tiled_img {
class AbstractTileGraphicsProvider;
class AbstractTilePalettesProvider;
}  // namespace lanternox::tiled_img

namespace lanternox::map_bg {

class LxMapBgBgPage;

// The menu commands of a map background page that run the chunk and palette editors. Every
// command that changes the map ends with the page's reload_all() and mark_as_modified().
//
// The page speaks of layer 1 and 2; with two layers, layer 1 is BPC layer 1 and layer 2 BPC
// layer 0, with one layer, layer 1 is BPC layer 0 and layer 2 does not exist.
class BgMenuController {
public:
    explicit BgMenuController(LxMapBgBgPage& parent);

    void on_men_chunks_layer1_edit_activate();
    void on_men_chunks_layer2_edit_activate();
    void on_men_palettes_edit_activate();
    void on_men_palettes_ani_edit_activate();

    // What the chunk editor gets for one BPC layer: its entries, a provider of its tiles, one of
    // its four animated-tile slots each (slots 1 to 4 for BPC layer 0, 5 to 8 for BPC layer 1;
    // null for an empty slot) and one of the palettes.
    struct ChunkEditorInput {
        std::vector<lanternox_files::TilemapEntry> mappings;
        std::shared_ptr<tiled_img::AbstractTileGraphicsProvider> tiles;
        std::array<std::shared_ptr<tiled_img::AbstractTileGraphicsProvider>, 4> animated;
        std::shared_ptr<tiled_img::AbstractTilePalettesProvider> palettes;
    };
    static ChunkEditorInput get_chunk_editor_provider(size_t layer, const std::shared_ptr<lanternox_files::Bpc>& bpc,
                                                      const std::shared_ptr<lanternox_files::Bpl>& bpl,
                                                      const std::vector<std::shared_ptr<lanternox_files::Bpa>>& bpas);

private:
    void edit_chunks(size_t bpc_layer);
    void reload_and_mark();

    LxMapBgBgPage& parent;
};

}  // namespace lanternox::map_bg
