#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"
#include "tessellar/color.h"
#include "tessellar/nearest_search.h"

namespace tessellar {

// The opaque colours of one output palette (entries 1 onwards; entry 0 is always transparency),
// with their Oklab positions for nearest-colour searches.
struct Palette {
    std::vector<lximage::Rgba> colors;  // at most NearestSearch::CAPACITY
    std::vector<Vec3> labs;
    NearestSearch search;

    void add(lximage::Rgba c) {
        colors.push_back(c);
        labs.push_back(to_oklab(c));
        search.set(labs);
    }
    size_t size() const { return colors.size(); }
};

// Which palette each tile uses, and the palettes.
struct TilePalettes {
    std::vector<Palette> palettes;
    std::vector<uint32_t> tile_palette;  // per tile, row by row
};

}  // namespace tessellar
