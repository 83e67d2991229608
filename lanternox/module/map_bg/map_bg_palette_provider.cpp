/*
 * Exposes a shared BPL model's palettes and palette animation to the tile editors, forwarding each
 * query straight to the BPL.
 */
#include "lanternox/module/map_bg/map_bg_palette_provider.h"

#include <utility>

#include "lanternox_files/bpl/bpl.h"

namespace lanternox::map_bg {

MapBgPaletteProvider::MapBgPaletteProvider(std::shared_ptr<lanternox_files::Bpl> bpl_) : bpl(std::move(bpl_)) {}

std::vector<lanternox_files::Palette> MapBgPaletteProvider::get() {
    return bpl->palettes;
}

bool MapBgPaletteProvider::is_palette_affected_by_animation(size_t pal_idx) {
    return bpl->is_palette_affected_by_animation(pal_idx);
}

size_t MapBgPaletteProvider::animation_length() {
    // The animation length is the count of the BPL's animation palettes, so a BPL without any
    // reports 0.
    return bpl->animation_palette.size();
}

std::vector<lanternox_files::Palette> MapBgPaletteProvider::apply_palette_animations(size_t frame) {
    return bpl->apply_palette_animations(frame);
}

size_t MapBgPaletteProvider::number_of_palettes() {
    return 16;
}

}  // namespace lanternox::map_bg
