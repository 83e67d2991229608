#pragma once

#include <optional>
#include <string>

#include "tessellar/palette.h"
#include "tessellar/tile_image.h"

namespace tessellar {

// Arranges the image's exact colours into at most `num_pals` palettes of `opaque_per_pal` colours
// each so that every tile finds all its colours in one palette. This is bin packing where a bin
// holds the union of its items, so it is solved by heuristics: a few greedy orders, first one
// that fits wins. Without an arrangement, returns nothing and says why in `reason`.
std::optional<TilePalettes> pack_palettes(const TileImage& image, int num_pals, int opaque_per_pal,
                                          std::string* reason);

}  // namespace tessellar
