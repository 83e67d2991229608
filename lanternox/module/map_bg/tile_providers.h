#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lanternox/module/tiled_img/abstract_tile_graphics_provider.h"
#include "lanternox/module/tiled_img/abstract_tile_palettes_provider.h"

namespace lanternox_files {
class Bpa;
class Bpc;
class Bpl;
}  // namespace lanternox_files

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
