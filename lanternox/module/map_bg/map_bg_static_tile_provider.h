#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lanternox/module/tiled_img/abstract_tile_graphics_provider.h"

namespace lanternox_files {
class Bpc;
}

namespace lanternox::map_bg {

// The tiles of one BPC layer, for the chunk editor.
class MapBgStaticTileProvider : public tiled_img::AbstractTileGraphicsProvider {
public:
    MapBgStaticTileProvider(std::shared_ptr<lanternox_files::Bpc> bpc, size_t layer_number);
    // One image, tile i in row i, in palette `pal_idx`.
    std::vector<lximage::Image> get_image(const std::vector<lanternox_files::Palette>& palettes,
                                          size_t pal_idx) override;
    size_t count() override;

private:
    std::shared_ptr<lanternox_files::Bpc> bpc;
    size_t layer_number;
};

}  // namespace lanternox::map_bg
