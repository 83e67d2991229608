#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lanternox/module/tiled_img/abstract_tile_palettes_provider.h"

namespace lanternox_files {
class Bpl;
}

namespace lanternox::map_bg {

// The palettes of a BPL and their animation.
class MapBgPaletteProvider : public tiled_img::AbstractTilePalettesProvider {
public:
    explicit MapBgPaletteProvider(std::shared_ptr<lanternox_files::Bpl> bpl);
    std::vector<lanternox_files::Palette> get() override;
    bool is_palette_affected_by_animation(size_t pal_idx) override;
    size_t animation_length() override;
    std::vector<lanternox_files::Palette> apply_palette_animations(size_t frame) override;
    // Always 16: a map may use every palette number, whatever its BPL holds.
    size_t number_of_palettes() override;

private:
    std::shared_ptr<lanternox_files::Bpl> bpl;
};

}  // namespace lanternox::map_bg
