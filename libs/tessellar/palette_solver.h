#pragma once

#include <vector>

#include "tessellar/palette.h"
#include "tessellar/tile_image.h"

namespace tessellar {

// Finds `num_pals` palettes of `opaque_per_pal` colours and a palette for every tile so that the
// tiles, each drawn with the nearest colours of its palette, stay as close to the input as it can
// get them. Tiles are grouped by splitting the worst-served group in two along the main direction
// of its tiles' average colours; then tiles and palettes are refined in turns, as in k-means with
// tiles as points and "error of this tile drawn with this palette" as distance.
class PaletteSolver {
public:
    PaletteSolver(const TileImage& image, int num_pals, int opaque_per_pal, int color_passes, int tile_passes);

    TilePalettes run();

private:
    struct Group {
        std::vector<uint32_t> tiles;
        Palette palette;
        double error = 0;
    };

    Palette make_palette(const std::vector<uint32_t>& tiles, const Palette* start) const;
    double tile_error(size_t tile, const Palette& palette) const;
    // Parts a group's tiles in two, each with its own palette; false when that gains nothing.
    bool split(const Group& group, Group& a, Group& b) const;
    void refine(std::vector<Group>& groups) const;

    const TileImage& image;
    size_t num_pals;
    size_t opaque_per_pal;
    int color_passes;
    int tile_passes;
};

}  // namespace tessellar
