/*
 * Adapts a dungeon tileset's or background's tile and palette models to the chunk editor's
 * provider interfaces. Each provider holds shared pointers to the same models the page edits, so
 * every call reads their current contents. The animation length is also offered as a free function
 * for code that has only the Dpla.
 */
#include "lanternox/module/dungeon_graphics/dungeon_providers.h"

#include <utility>

#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lanternox::dungeon_graphics {

using namespace lanternox_files;

DungeonTilesProvider::DungeonTilesProvider(std::shared_ptr<Dpci> dpci_) : dpci(std::move(dpci_)) {}

std::vector<lximage::Image> DungeonTilesProvider::get_image(const std::vector<Palette>& palettes, size_t pal_idx) {
    // The palette index is narrowed to uint8_t before the tile sheet is drawn from the Dpci.
    return {dpci->tiles_to_image(palettes, 1, static_cast<uint8_t>(pal_idx))};
}

size_t DungeonTilesProvider::count() {
    return dpci->tiles.size();
}

DungeonPalettesProvider::DungeonPalettesProvider(std::shared_ptr<Dpl> dpl_, std::shared_ptr<Dpla> dpla_)
    : dpl(std::move(dpl_)), dpla(std::move(dpla_)) {}

std::vector<Palette> DungeonPalettesProvider::get() {
    return dpl->palettes;
}

bool DungeonPalettesProvider::is_palette_affected_by_animation(size_t pal_idx) {
    // Indices below the first animated palette return false before the subtraction, so the
    // unsigned offset never wraps. For indices at or past it, the answer is whether the Dpla has
    // an animation for that offset.
    return pal_idx >= DPLA_FIRST_ANIMATED_PALETTE && dpla->has_for_palette(pal_idx - DPLA_FIRST_ANIMATED_PALETTE);
}

size_t palette_animation_length(const Dpla& dpla) {
    std::vector<size_t> counts;
    for (size_t p = 0; p < DPLA_ANIMATED_PALETTES; ++p) {
        // Only animations the Dpla has for a palette are counted, so a disabled one does not
        // stretch the cycle.
        if (dpla.has_for_palette(p)) counts.push_back(dpla.get_frame_count_for_palette(p));
    }
    if (counts.empty()) return 0;
    if (counts.size() == 1) return counts[0];
    // With two animations of, say, 4 and 6 frames, the result is lcm 12, after which both cycles
    // start together again.
    return lcm(counts[0], counts[1]);
}

size_t DungeonPalettesProvider::animation_length() {
    return palette_animation_length(*dpla);
}

std::vector<Palette> DungeonPalettesProvider::apply_palette_animations(size_t frame) {
    return dpla->apply_palette_animations(dpl->palettes, frame);
}

size_t DungeonPalettesProvider::number_of_palettes() {
    return DPL_MAX_PAL;
}

}  // namespace lanternox::dungeon_graphics
