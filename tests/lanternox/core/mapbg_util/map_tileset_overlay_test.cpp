/*
 * Checks that MapTilesetOverlay draws the image a tileset renderer makes for a chunk list and
 * width, and asks the renderer again only when the chunks or the width change. A fake renderer
 * paints each chunk in one flat colour derived from its number and counts its calls, so pixel
 * checks can name the expected colour. The tests cover the cache, placement and hard chunk edges
 * under a zoomed context, the opaque surface from create(), and rejection of a null renderer.
 */
#include "lanternox/core/mapbg_util/map_tileset_overlay.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "lanternox/support/drawing_test_support.h"
#include "lanternox/core/mapbg_util/abstract_map_tileset_renderer.h"

namespace {

using lanternox::MapTilesetOverlay;
using lanternox_test::Canvas;
using lanternox_test::pixel_at;

constexpr int CHUNK = MapTilesetOverlay::CHUNK_DIM;

// An in-memory tileset: every chunk is one flat colour made from its chunk number, and the
// renderer counts how often it was asked.
class FlatTileset : public lanternox::AbstractMapTilesetRenderer {
public:
    static lximage::Rgba colour_of(int chunk) {
        return {static_cast<uint8_t>(chunk * 40), static_cast<uint8_t>(255 - chunk * 30), 90, 255};
    }
    // Chunk i goes to column i % width and row i / width; rows rounds up, so 6 chunks at width 3
    // give a 3 x 2 chunk image.
    lximage::Image render(std::span<const int> chunks, int width) const override {
        ++renders;
        const int rows = width > 0 ? static_cast<int>((chunks.size() + width - 1) / width) : 0;
        auto image = lximage::Image::new_rgba(width * CHUNK, rows * CHUNK);
        for (size_t i = 0; i < chunks.size(); ++i) {
            const int cx = static_cast<int>(i) % width;
            const int cy = static_cast<int>(i) / width;
            for (int y = 0; y < CHUNK; ++y) {
                for (int x = 0; x < CHUNK; ++x) image.set_rgba(cx * CHUNK + x, cy * CHUNK + y, colour_of(chunks[i]));
            }
        }
        return image;
    }
    // Mutable because render is const; counting calls lets the tests detect cache hits.
    mutable int renders = 0;
};

// Builds the 32-bit word in which cairo stores an opaque pixel, with alpha in the top byte;
// colour_of(0) = (0, 255, 90) gives 0xff00ff5a.
uint32_t opaque_word(lximage::Rgba c) {
    return 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

TEST(MapTilesetOverlayTest, RendersAgainOnlyWhenChunksOrWidthChange) {
    auto tileset = std::make_shared<FlatTileset>();
    MapTilesetOverlay overlay(tileset);
    EXPECT_TRUE(overlay.enabled);
    std::vector<int> chunks{1, 2, 3, 4, 5, 6};
    Canvas canvas(3 * CHUNK, 2 * CHUNK);

    overlay.draw_full(canvas.ctx, chunks, 3, 2);
    overlay.draw_full(canvas.ctx, chunks, 3, 2);
    EXPECT_EQ(tileset->renders, 1);

    overlay.draw_full(canvas.ctx, chunks, 3, 5);  // the height is no part of the cache
    EXPECT_EQ(tileset->renders, 1);

    // Index 4 sits at column 1, row 1 at width 3, which is why the pixel at (CHUNK + 5, CHUNK + 5)
    // must now show colour 0.
    chunks[4] = 0;
    overlay.draw_full(canvas.ctx, chunks, 3, 2);
    EXPECT_EQ(tileset->renders, 2);
    EXPECT_EQ(pixel_at(canvas.surface, CHUNK + 5, CHUNK + 5), opaque_word(FlatTileset::colour_of(0)));

    overlay.draw_full(canvas.ctx, chunks, 2, 3);
    EXPECT_EQ(tileset->renders, 3);
    overlay.draw_full(canvas.ctx, chunks, 2, 3);
    EXPECT_EQ(tileset->renders, 3);
}

TEST(MapTilesetOverlayTest, PaintsAtTheOriginWithSharpPixelsWhenZoomed) {
    auto tileset = std::make_shared<FlatTileset>();
    MapTilesetOverlay overlay(tileset);
    Canvas canvas(2 * CHUNK * 2 + 10, CHUNK * 2 + 10);
    canvas.ctx->translate(10, 10);
    canvas.ctx->scale(2, 2);
    overlay.draw_full(canvas.ctx, {1, 2}, 2, 1);
    // With a translation of 10 and a scale of 2, chunk 1 covers device pixels 10 to 10 + 2 * CHUNK
    // - 1, so the pixel at (9, 9) stays transparent.
    EXPECT_EQ(pixel_at(canvas.surface, 9, 9) >> 24, 0u);
    EXPECT_EQ(pixel_at(canvas.surface, 10, 10), opaque_word(FlatTileset::colour_of(1)));
    // The chunk border stays a hard edge at twice the size.
    EXPECT_EQ(pixel_at(canvas.surface, 10 + 2 * CHUNK - 1, 20), opaque_word(FlatTileset::colour_of(1)));
    EXPECT_EQ(pixel_at(canvas.surface, 10 + 2 * CHUNK, 20), opaque_word(FlatTileset::colour_of(2)));
}

TEST(MapTilesetOverlayTest, CreateGivesAnOpaqueSurfaceOfTheMapSize) {
    auto tileset = std::make_shared<FlatTileset>();
    MapTilesetOverlay overlay(tileset);
    auto surface = overlay.create({3, 1, 4, 1, 5, 9}, 2, 3);
    EXPECT_EQ(surface->get_format(), Cairo::FORMAT_RGB24);
    EXPECT_EQ(surface->get_width(), 2 * CHUNK);
    EXPECT_EQ(surface->get_height(), 3 * CHUNK);
    // An RGB24 surface leaves the top byte unused, so only the colour bits are compared; value 9
    // is index 5, which is column 1, row 2 at width 2.
    EXPECT_EQ(pixel_at(surface, CHUNK + 1, 2 * CHUNK + 1) & 0xffffff,
              opaque_word(FlatTileset::colour_of(9)) & 0xffffff);
    // create() and draw_full() share the cache.
    Canvas canvas(2 * CHUNK, 3 * CHUNK);
    overlay.draw_full(canvas.ctx, {3, 1, 4, 1, 5, 9}, 2, 3);
    EXPECT_EQ(tileset->renders, 1);

    EXPECT_THROW(MapTilesetOverlay(nullptr), std::invalid_argument);
}

}  // namespace
