#pragma once

#include "image/image.h"
#include "tessellar/dithering_mode.h"
#include "tessellar/palette.h"
#include "tessellar/tile_image.h"

namespace tessellar {

// Draws every tile with its palette's colours and builds the output: an indexed image of the
// input's size with `num_pals` * 16 palette entries, palette p at 16p..16p+15, 16p being the
// transparent colour. Ordered dithering mixes each pixel from the two palette colours that
// best blend into it, on an 8x8 Bayer pattern; Floyd-Steinberg spreads the error over the whole
// image, tile borders included. `level` (0..1) scales either; 0 draws nearest colours.
lximage::Image render_tiles(const TileImage& image, const TilePalettes& palettes, int num_pals, DitheringMode mode,
                            float level);

}  // namespace tessellar
