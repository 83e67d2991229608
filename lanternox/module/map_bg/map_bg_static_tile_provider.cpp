/*
 * Adapts the tiles of one layer of a shared BPC model to the chunk editor's tile-graphics
 * interface; the layer is fixed at construction.
 */
#include "lanternox/module/map_bg/map_bg_static_tile_provider.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "lanternox_files/bpc/bpc.h"

namespace lanternox::map_bg {

MapBgStaticTileProvider::MapBgStaticTileProvider(std::shared_ptr<lanternox_files::Bpc> bpc_, size_t layer)
    : bpc(std::move(bpc_)), layer_number(layer) {}

std::vector<lximage::Image> MapBgStaticTileProvider::get_image(const std::vector<lanternox_files::Palette>& palettes,
                                                               size_t pal_idx) {
    // The BPC takes an 8-bit palette number, so larger values are rejected here rather than
    // truncated by the cast; e.g. 256 would otherwise become 0.
    if (pal_idx > UINT8_MAX) throw std::out_of_range("No palette has the number " + std::to_string(pal_idx) + ".");
    return {bpc->tiles_to_image(layer_number, palettes, 1, static_cast<uint8_t>(pal_idx))};
}

size_t MapBgStaticTileProvider::count() {
    // at() throws std::out_of_range when the layer number is past the BPC's layers.
    return bpc->layers.at(layer_number).tiles.size();
}

}  // namespace lanternox::map_bg
