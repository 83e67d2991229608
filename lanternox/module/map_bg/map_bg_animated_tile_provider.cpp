/*
 * Adapts one shared BPA model's animated tiles to the chunk editor's tile-graphics interface,
 * forwarding image and count requests to the BPA.
 */
#include "lanternox/module/map_bg/map_bg_animated_tile_provider.h"

#include <utility>

#include "lanternox_files/bpa/bpa.h"

namespace lanternox::map_bg {

MapBgAnimatedTileProvider::MapBgAnimatedTileProvider(std::shared_ptr<lanternox_files::Bpa> bpa_)
    : bpa(std::move(bpa_)) {}

std::vector<lximage::Image> MapBgAnimatedTileProvider::get_image(const std::vector<lanternox_files::Palette>& palettes,
                                                                 size_t pal_idx) {
    // palettes.at throws std::out_of_range when pal_idx is past the given palettes, before the BPA
    // renders anything.
    return bpa->tiles_to_image_separate(palettes.at(pal_idx), 1);
}

size_t MapBgAnimatedTileProvider::count() {
    return bpa->number_of_tiles;
}

}  // namespace lanternox::map_bg
