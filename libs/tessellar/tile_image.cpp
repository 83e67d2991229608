/*
 * Numbers every distinct opaque RGB colour once, in the order first met in row-by-row scanning. It
 * stores a padded pixel grid of those numbers and builds a per-tile list of distinct colours with
 * counts. The list is flat, and tile t's colours are entries from tile_begin[t] to tile_begin[t +
 * 1].
 */
#include "tessellar/tile_image.h"

#include <unordered_map>

namespace tessellar {

// Tile counts round up: a width of 20 gives (20 + 7) / 8 = 3 tiles and a padded width of 24. The
// transparent colour's alpha is forced to 255.
TileImage::TileImage(const lximage::Image& image, lximage::Rgba transparent_color)
    : w(image.width()),
      h(image.height()),
      tx((image.width() + TILE - 1) / TILE),
      ty((image.height() + TILE - 1) / TILE),
      transparent{transparent_color.r, transparent_color.g, transparent_color.b, 255} {
    const lximage::Image rgba = image.to_rgba();
    const auto data = rgba.data();
    const size_t pw = size_t(tx) * TILE;
    // Every cell starts as TRANSPARENT, so padding cells need no separate handling.
    pixels.assign(pw * size_t(ty) * TILE, TRANSPARENT);
    const uint32_t transparent_rgb = pack_rgb(transparent);
    std::unordered_map<uint32_t, uint32_t> numbers;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &data[(size_t(y) * size_t(w) + size_t(x)) * 4];
            // Half-transparent edges count as transparent: the game has no partial transparency,
            // and anti-aliased cut-outs should not leave a dark fringe.
            if (p[3] < 128) continue;
            // The packing puts red in the low byte. It must agree with pack_rgb, which it is
            // compared against, and with unpack_rgb, which color() applies to rgb.
            const uint32_t packed = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            if (packed == transparent_rgb) continue;
            // The next free number is rgb.size(), so numbers run 0, 1, 2 … in order of first
            // appearance.
            auto [it, added] = numbers.try_emplace(packed, static_cast<uint32_t>(rgb.size()));
            if (added) rgb.push_back(packed);
            pixels[size_t(y) * pw + size_t(x)] = it->second;
        }
    }
    labs.reserve(rgb.size());
    for (uint32_t packed : rgb) labs.push_back(to_oklab(unpack_rgb(packed)));

    // Per tile: distinct colours with counts. A small list beats a map for at most 64 colours.
    tile_begin.reserve(tile_count() + 1);
    opaque.reserve(tile_count());
    // A leading 0 gives tile_begin tile_count() + 1 offsets, so every tile's range is from its own
    // offset to the next.
    tile_begin.push_back(0);
    for (int t_y = 0; t_y < ty; ++t_y) {
        for (int t_x = 0; t_x < tx; ++t_x) {
            const size_t begin = entries.size();
            uint32_t count = 0;
            for (int y = t_y * TILE; y < (t_y + 1) * TILE; ++y) {
                for (int x = t_x * TILE; x < (t_x + 1) * TILE; ++x) {
                    const uint32_t c = pixels[size_t(y) * pw + size_t(x)];
                    if (c == TRANSPARENT) continue;
                    ++count;
                    // The search starts at this tile's begin, so it only looks at entries of the
                    // current tile.
                    size_t i = begin;
                    while (i < entries.size() && entries[i].color != c) ++i;
                    if (i == entries.size()) {
                        entries.push_back({c, 1});
                    } else {
                        ++entries[i].count;
                    }
                }
            }
            tile_begin.push_back(entries.size());
            opaque.push_back(count);
        }
    }
}

}  // namespace tessellar
