/*
 * Adapts a map background's BPC, BPA and BPL models to the tiled-image provider interfaces that
 * the chunk editor uses. Each provider holds a shared pointer to its model and forwards most calls
 * to it. The only additions are range checks and a fixed palette count.
 */
#include "lanternox/module/map_bg/tile_providers.h"

#include <stdexcept>
#include <utility>

#include "lanternox_files/bpa/bpa.h"
#include "lanternox_files/bpc/bpc.h"
#include "lanternox_files/bpl/bpl.h"

namespace lanternox::map_bg {

MapBgStaticTileProvider::MapBgStaticTileProvider(std::shared_ptr<lanternox_files::Bpc> bpc_, size_t layer)
    : bpc(std::move(bpc_)), layer_number(layer) {}

std::vector<lximage::Image> MapBgStaticTileProvider::get_image(const std::vector<lanternox_files::Palette>& palettes,
                                                               size_t pal_idx) {
    // tiles_to_image takes the palette number as uint8_t, so anything above 255 is refused here.
    // Without this check, 256 would be truncated to palette 0.
    if (pal_idx > UINT8_MAX) throw std::out_of_range("No palette has the number " + std::to_string(pal_idx) + ".");
    return {bpc->tiles_to_image(layer_number, palettes, 1, static_cast<uint8_t>(pal_idx))};
}

size_t MapBgStaticTileProvider::count() {
    // at() throws std::out_of_range for a layer number the BPC does not have.
    return bpc->layers.at(layer_number).tiles.size();
}

MapBgAnimatedTileProvider::MapBgAnimatedTileProvider(std::shared_ptr<lanternox_files::Bpa> bpa_)
    : bpa(std::move(bpa_)) {}

std::vector<lximage::Image> MapBgAnimatedTileProvider::get_image(const std::vector<lanternox_files::Palette>& palettes,
                                                                 size_t pal_idx) {
    // at() throws for a palette number past the end of the list. Each animation frame comes back
    // as its own image.
    return bpa->tiles_to_image_separate(palettes.at(pal_idx), 1);
}

size_t MapBgAnimatedTileProvider::count() {
    return bpa->number_of_tiles;
}

MapBgPaletteProvider::MapBgPaletteProvider(std::shared_ptr<lanternox_files::Bpl> bpl_) : bpl(std::move(bpl_)) {}

std::vector<lanternox_files::Palette> MapBgPaletteProvider::get() {
    return bpl->palettes;
}

bool MapBgPaletteProvider::is_palette_affected_by_animation(size_t pal_idx) {
    return bpl->is_palette_affected_by_animation(pal_idx);
}

size_t MapBgPaletteProvider::animation_length() {
    // The frame count is the number of entries in the BPL's animation palette.
    return bpl->animation_palette.size();
}

std::vector<lanternox_files::Palette> MapBgPaletteProvider::apply_palette_animations(size_t frame) {
    return bpl->apply_palette_animations(frame);
}

size_t MapBgPaletteProvider::number_of_palettes() {
    return 16;
}

}  // namespace lanternox::map_bg
