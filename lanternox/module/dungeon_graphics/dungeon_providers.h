#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lanternox/module/tiled_img/abstract_tile_graphics_provider.h"
#include "lanternox/module/tiled_img/abstract_tile_palettes_provider.h"

namespace lanternox_files {
class Dpci;
class Dpl;
class Dpla;
}  // namespace lanternox_files

namespace lanternox::dungeon_graphics {

// The tiles of a dungeon tileset or background, for the chunk editor.
class DungeonTilesProvider : public tiled_img::AbstractTileGraphicsProvider {
public:
    explicit DungeonTilesProvider(std::shared_ptr<lanternox_files::Dpci> dpci);

    // One image, one tile per row of tiles, in palette `pal_idx` over all `palettes` end to end.
    std::vector<lximage::Image> get_image(const std::vector<lanternox_files::Palette>& palettes,
                                          size_t pal_idx) override;
    size_t count() override;

private:
    std::shared_ptr<lanternox_files::Dpci> dpci;
};

// The palettes of a dungeon tileset or background and their animation: animated palettes 0 and 1
// drive palettes 10 and 11.
class DungeonPalettesProvider : public tiled_img::AbstractTilePalettesProvider {
public:
    DungeonPalettesProvider(std::shared_ptr<lanternox_files::Dpl> dpl, std::shared_ptr<lanternox_files::Dpla> dpla);

    std::vector<lanternox_files::Palette> get() override;
    bool is_palette_affected_by_animation(size_t pal_idx) override;
    // The frame count of the one enabled animation, the least common multiple of both, or 0.
    size_t animation_length() override;
    std::vector<lanternox_files::Palette> apply_palette_animations(size_t frame) override;
    // Always the 12 palettes of a tileset, whatever the palette file holds.
    size_t number_of_palettes() override;

private:
    std::shared_ptr<lanternox_files::Dpl> dpl;
    std::shared_ptr<lanternox_files::Dpla> dpla;
};

// The palette-animation frame count shared by every animated chunk: as animation_length() above.
size_t palette_animation_length(const lanternox_files::Dpla& dpla);

}  // namespace lanternox::dungeon_graphics
