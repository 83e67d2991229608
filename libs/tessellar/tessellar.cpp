/*
 * Validates the conversion arguments and picks a route. Colours that can be rearranged into
 * palettes go through pack_palettes unchanged. Otherwise convert falls back to PaletteSolver and
 * renders with the requested dithering.
 */
#include "tessellar/tessellar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tessellar/palette_packer.h"
#include "tessellar/tile_image.h"
#include "tessellar/palette_solver.h"
#include "tessellar/tile_renderer.h"

namespace tessellar {

namespace {

constexpr int MAX_PALETTES = 16;  // 16 palettes of 16 fill the 256 entries of an indexed image
constexpr int COLORS_PER_PALETTE = 16;

// Shared by both conversions, so both reject the same palette counts with the same message.
void check_palette_count(int num_pals) {
    if (num_pals < 1 || num_pals > MAX_PALETTES) {
        throw ConversionError("The number of palettes must be between 1 and " + std::to_string(MAX_PALETTES) +
                              ", not " + std::to_string(num_pals) + ".");
    }
}

}  // namespace

Tessellar::Tessellar(const lximage::Image& image, lximage::Rgba transparent_color)
    : tiles(std::make_unique<TileImage>(image, transparent_color)) {}

Tessellar::~Tessellar() = default;
Tessellar::Tessellar(Tessellar&&) noexcept = default;
Tessellar& Tessellar::operator=(Tessellar&&) noexcept = default;

lximage::Image Tessellar::simple_convert(int num_pals, int colors_per_pal) const {
    check_palette_count(num_pals);
    if (colors_per_pal < 2 || colors_per_pal > COLORS_PER_PALETTE) {
        throw ConversionError("The number of colours per palette must be between 2 and " +
                              std::to_string(COLORS_PER_PALETTE) + ", not " + std::to_string(colors_per_pal) + ".");
    }
    std::string reason;
    // One slot of every palette is reserved for transparency, so only colors_per_pal - 1 opaque
    // colours are packed.
    auto packed = pack_palettes(*tiles, num_pals, colors_per_pal - 1, &reason);
    if (!packed) throw DoesNotFitError(reason);
    return render_tiles(*tiles, *packed, num_pals, DitheringMode::NONE, 0);
}

lximage::Image Tessellar::convert(int num_pals, DitheringMode dithering_mode, double dithering_level, int color_passes,
                                  int tile_passes) const {
    check_palette_count(num_pals);
    if (color_passes < 0 || tile_passes < 0) {
        throw ConversionError("The numbers of clustering passes cannot be negative.");
    }
    // NaN cannot be clamped meaningfully, so it means no dithering; any other value is clamped
    // into 0..1.
    const float level = std::isnan(dithering_level) ? 0.0f : float(std::clamp(dithering_level, 0.0, 1.0));
    std::string reason;
    // When an exact arrangement exists, dithering is skipped whatever mode was asked for, because
    // every pixel is then drawn in its own colour.
    if (auto packed = pack_palettes(*tiles, num_pals, COLORS_PER_PALETTE - 1, &reason)) {
        return render_tiles(*tiles, *packed, num_pals, DitheringMode::NONE, 0);
    }
    // Pass counts of 0 pass through unchanged and make the solver use its defaults.
    PaletteSolver quantizer(*tiles, num_pals, COLORS_PER_PALETTE - 1, color_passes, tile_passes);
    return render_tiles(*tiles, quantizer.run(), num_pals, dithering_mode, level);
}

}  // namespace tessellar
