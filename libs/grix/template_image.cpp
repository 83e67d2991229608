/*
 * Draws the rule sheet template as an RGBA image on a dark background. For every rule type block
 * and neighbour key, the cell's middle tile is filled with the type's colour, and so is each
 * neighbour tile whose key bit is set.
 */
#include "grix/template_image.h"

namespace lxgrix {

namespace {

constexpr lximage::Rgba TYPE_COLOURS[RULE_TYPES] = {{150, 150, 150, 255}, {70, 120, 220, 255}, {170, 120, 70, 255}};
constexpr lximage::Rgba OTHER_KIND = {40, 40, 48, 255};
constexpr lximage::Rgba BORDER = {0, 0, 0, 255};

void fill(lximage::Image& image, int x0, int y0, int size, lximage::Rgba colour) {
    for (int y = y0; y < y0 + size; ++y) {
        for (int x = x0; x < x0 + size; ++x) image.set_rgba(x, y, colour);
    }
}

}  // namespace

lximage::Image draw_template_image() {
    auto image = lximage::Image::new_rgba(RULE_SHEET_WIDTH, RULE_SHEET_HEIGHT, OTHER_KIND);
    for (int type = 0; type < RULE_TYPES; ++type) {
        for (int key = 0; key < NEIGHBOR_KEYS; ++key) {
            const int cx = (type * KEYS_PER_ROW + key % KEYS_PER_ROW) * CHUNK_PX;
            const int cy = (key / KEYS_PER_ROW) * CHUNK_PX;
            fill(image, cx + TILE_PX, cy + TILE_PX, TILE_PX, TYPE_COLOURS[type]);
            for (int bit = 0; bit < 8; ++bit) {
                if ((key & (1 << bit)) == 0) continue;
                // A bit's offset selects tile (1 + dx, 1 + dy) of the cell: bit 2, east at offset
                // (1, 0), fills the tile at cell pixel (16, 8).
                fill(image, cx + (1 + NEIGHBOR_OFFSETS[bit][0]) * TILE_PX, cy + (1 + NEIGHBOR_OFFSETS[bit][1]) * TILE_PX,
                     TILE_PX, TYPE_COLOURS[type]);
            }
            // Only each cell's top and left edges are drawn; the lines of the next cells close the
            // other sides.
            for (int i = 0; i < CHUNK_PX; ++i) {
                image.set_rgba(cx + i, cy, BORDER);
                image.set_rgba(cx, cy + i, BORDER);
            }
        }
    }
    return image;
}

}  // namespace lxgrix
