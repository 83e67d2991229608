#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/image.h"
#include "tessellar/color.h"

namespace tessellar {

constexpr int TILE = 8;

// A colour of a tile and how many of the tile's pixels have it.
struct ColorCount {
    uint32_t color = 0;  // index into TileImage::colors
    uint32_t count = 0;
};

// The input split into 8x8 tiles, with every distinct opaque colour numbered once. Sizes that are
// not a multiple of 8 are padded with transparent pixels, which add no colours to any tile.
class TileImage {
public:
    static constexpr uint32_t TRANSPARENT = UINT32_MAX;

    TileImage(const lximage::Image& image, lximage::Rgba transparent_color);

    int width() const { return w; }  // of the input, before padding
    int height() const { return h; }
    int tiles_x() const { return tx; }
    int tiles_y() const { return ty; }
    size_t tile_count() const { return size_t(tx) * size_t(ty); }
    int padded_width() const { return tx * TILE; }
    lximage::Rgba transparent_color() const { return transparent; }

    // Colour number of a padded pixel, or TRANSPARENT.
    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * size_t(padded_width()) + size_t(x)]; }
    size_t color_count() const { return rgb.size(); }
    lximage::Rgba color(uint32_t number) const { return unpack_rgb(rgb[number]); }
    Vec3 lab(uint32_t number) const { return labs[number]; }
    // The distinct opaque colours of a tile (tiles count row by row), in order of first appearance.
    std::span<const ColorCount> tile_colors(size_t tile) const {
        return std::span<const ColorCount>(entries).subspan(tile_begin[tile], tile_begin[tile + 1] - tile_begin[tile]);
    }
    uint32_t tile_opaque_pixels(size_t tile) const { return opaque[tile]; }

private:
    int w = 0, h = 0, tx = 0, ty = 0;
    lximage::Rgba transparent;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> rgb;
    std::vector<Vec3> labs;
    std::vector<ColorCount> entries;
    std::vector<size_t> tile_begin;
    std::vector<uint32_t> opaque;
};

}  // namespace tessellar
