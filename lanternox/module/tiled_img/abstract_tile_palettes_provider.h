#pragma once

#include <cstddef>
#include <vector>

#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox::tiled_img {

// Where an editor's palettes come from, for dialogs that must not know the file formats.
class AbstractTilePalettesProvider {
public:
    virtual ~AbstractTilePalettesProvider() = default;

    virtual std::vector<lanternox_files::Palette> get() = 0;
    virtual bool is_palette_affected_by_animation(size_t pal_idx) = 0;
    // Palette-animation frames; 0 without palette animation.
    virtual size_t animation_length() = 0;
    // Every palette as it is in animation frame `frame`.
    virtual std::vector<lanternox_files::Palette> apply_palette_animations(size_t frame) = 0;
    // How many palette numbers an editor offers; may differ from the length of get().
    virtual size_t number_of_palettes() = 0;
};

}  // namespace lanternox::tiled_img
