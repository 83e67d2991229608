#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lanternox/module/tiled_img/abstract_tile_graphics_provider.h"

namespace lanternox_files {
class Bpa;
}

namespace lanternox::map_bg {

// The animated tiles of one BPA, for the chunk editor.
class MapBgAnimatedTileProvider : public tiled_img::AbstractTileGraphicsProvider {
public:
    explicit MapBgAnimatedTileProvider(std::shared_ptr<lanternox_files::Bpa> bpa);
    // One image per frame, tile i in row i, in palette `pal_idx`.
    std::vector<lximage::Image> get_image(const std::vector<lanternox_files::Palette>& palettes,
                                          size_t pal_idx) override;
    // Tiles per frame.
    size_t count() override;

private:
    std::shared_ptr<lanternox_files::Bpa> bpa;
};

}  // namespace lanternox::map_bg
