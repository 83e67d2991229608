#pragma once

#include <memory>

#include "image/image.h"
#include "tessellar/dithering_mode.h"
#include "tessellar/errors.h"

namespace tessellar {

class TileImage;

// Turns an image into what tiled backgrounds need: every 8x8 tile drawn from one palette of 16
// colours, at most `num_pals` palettes, colour 0 of each palette being transparency.
//
// Both conversions return an indexed image of the input's size whose palette holds num_pals * 16
// entries: palette p is entries 16p..16p+15, entry 16p is the transparent colour (opaque, as the
// game shows it through) and unused entries are black. Pixels of the transparent colour, and
// pixels with alpha below 128, get index 16p of their tile's palette p; no other pixel does.
// Sizes that are not a multiple of 8 are treated as padded with transparency on the right and
// bottom. The result depends only on the input and the arguments, never on timing or threads.
class Tessellar {
public:
    // The alpha of `transparent_color` is ignored: it is matched by red, green and blue.
    Tessellar(const lximage::Image& image, lximage::Rgba transparent_color);
    ~Tessellar();
    Tessellar(Tessellar&&) noexcept;
    Tessellar& operator=(Tessellar&&) noexcept;

    // Only rearranges the image's colours into palettes; every pixel keeps its exact colour.
    // `num_pals` is 1..16 and `colors_per_pal` 2..16 (transparency included).
    // Throws DoesNotFitError when no arrangement was found, ConversionError for bad counts.
    lximage::Image simple_convert(int num_pals, int colors_per_pal = 16) const;

    // Reduces the colours where needed; an image whose colours can simply be rearranged comes out
    // unchanged. `dithering_level` runs from 0 (none) to 1 (full) and is clamped to that range.
    // Pass counts bound the colour (k-means) and tile (palette choice) refinement rounds; 0 lets
    // the quantizer choose. Throws ConversionError for a palette count outside 1..16 or a negative
    // pass count.
    lximage::Image convert(int num_pals, DitheringMode dithering_mode = DitheringMode::NONE,
                           double dithering_level = 1.0, int color_passes = 0, int tile_passes = 0) const;

private:
    std::unique_ptr<TileImage> tiles;
};

}  // namespace tessellar
