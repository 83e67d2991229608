/*
 * Tests for DrawerTiled, which takes either one tilemap entry (an 8x8 image) or nine (a 24x24
 * chunk), paints tiles from a surface table indexed by palette then tile, mirrors them by the
 * entry's flips, scales with sharp pixels and follows its animation context. Each synthetic tile
 * encodes its tile number and pixel position in the colour, so the assertions can tell exactly
 * which source pixel landed where.
 */
#include "lanternox/module/tiled_img/drawer_tiled.h"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lanternox::tiled_img::AnimationContext;
using lanternox::tiled_img::DrawerTiled;
using lanternox_files::TilemapEntry;

constexpr uint32_t BLACK = 0xff000000;

// Every pixel of every tile differs from the others, and no tile equals itself mirrored.
uint32_t tile_pixel(int tile, int x, int y) {
    // All channels stay below 256 and alpha is full, so ARGB32's premultiplication leaves the
    // stored word equal to the colour; e.g. tile 5, x 2, y 3 gives 0xff643c64.
    return 0xff000000u | static_cast<uint32_t>(tile * 20) << 16 | static_cast<uint32_t>(x * 30) << 8 |
           static_cast<uint32_t>(y * 30 + 10);
}

AnimationContext::Surface tile_surface(int tile) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 8, 8);
    // Cairo needs pending drawing flushed before its memory is written directly, and mark_dirty
    // afterwards so it rereads the pixels.
    surface->flush();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t word = tile_pixel(tile, x, y);
            // The word is stored in native byte order, which is how Cairo lays out an ARGB32
            // pixel.
            std::memcpy(surface->get_data() + y * surface->get_stride() + x * 4, &word, sizeof word);
        }
    }
    surface->mark_dirty();
    return surface;
}

// One palette (collection 0) of tiles 0 to 9, none animated.
AnimationContext::SurfaceTable ten_tiles() {
    AnimationContext::SurfaceTable table(1);
    // Each tile gets one palette frame holding one tile frame, so the animation counters never
    // change which surface is drawn.
    for (int tile = 0; tile < 10; ++tile) table[0].push_back({{tile_surface(tile)}});
    return table;
}

uint32_t pixel_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    // Flushing makes Cairo's drawing visible in the raw data before it is read.
    surface->flush();
    uint32_t word;
    std::memcpy(&word, surface->get_data() + y * surface->get_stride() + x * 4, sizeof word);
    return word;
}

TilemapEntry entry(uint16_t idx, bool flip_x = false, bool flip_y = false, uint8_t pal_idx = 0) {
    return {.idx = idx, .flip_x = flip_x, .flip_y = flip_y, .pal_idx = pal_idx};
}

TEST(DrawerTiled, TakesOneTileOrOneChunk) {
    // Only counts 1 and 9 are accepted, including zero entries; the constructor rejects other
    // counts the same way.
    for (size_t count : {0u, 2u, 4u, 8u, 10u}) {
        DrawerTiled drawer(nullptr, {}, 0, 0, ten_tiles());
        try {
            drawer.set_tile_mappings(std::vector<TilemapEntry>(count));
            ADD_FAILURE() << count << " entries were taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "Only 1x1 or 3x3 supported.");
        }
    }
    EXPECT_THROW(DrawerTiled(nullptr, std::vector<TilemapEntry>(4), 0, 0, ten_tiles()), std::invalid_argument);

    DrawerTiled drawer(nullptr, {entry(1)}, 0, 0, ten_tiles());
    EXPECT_EQ(drawer.get_width(), 8);
    EXPECT_EQ(drawer.get_height(), 8);
    drawer.set_tile_mappings(std::vector<TilemapEntry>(9));
    EXPECT_EQ(drawer.get_width(), 24);
    EXPECT_EQ(drawer.get_height(), 24);
}

TEST(DrawerTiled, DrawsAChunkRowByRowWithFlips) {
    struct Cell {
        TilemapEntry entry;
        int tile;  // -1: stays black
    };
    const Cell cells[9] = {
        {entry(0), -1},  // tile 0 is never painted
        {entry(5), 5},
        {entry(9, true), 9},
        {entry(9, false, true), 9},
        {entry(9, true, true), 9},
        {entry(10), -1},                  // past the palette's tiles
        {entry(5, false, false, 3), -1},  // a palette without surfaces
        {entry(1), 1},
        {entry(7, true), 7},
    };
    std::vector<TilemapEntry> mappings;
    for (const Cell& cell : cells) mappings.push_back(cell.entry);

    // Hold counts of zero keep every tile on its first frame.
    DrawerTiled drawer(nullptr, mappings, 0, 0, ten_tiles());
    // A larger canvas than the chunk, white: nothing may be drawn outside 24x24.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 32, 32);
    auto ctx = Cairo::Context::create(surface);
    ctx->set_source_rgb(1, 1, 1);
    ctx->paint();
    // Cells without a tile must still read opaque black, so the drawer fills its 24x24 area black
    // under the tiles.
    drawer.draw(ctx);

    for (int i = 0; i < 9; ++i) {
        const Cell& cell = cells[i];
        SCOPED_TRACE(testing::Message() << "cell " << i);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const int src_x = cell.entry.flip_x ? 7 - x : x;
                const int src_y = cell.entry.flip_y ? 7 - y : y;
                const uint32_t expected = cell.tile < 0 ? BLACK : tile_pixel(cell.tile, src_x, src_y);
                // Cell i sits at column i mod 3 and row i / 3, e.g. cell 5 starts at pixel (16,
                // 8).
                ASSERT_EQ(pixel_at(surface, (i % 3) * 8 + x, (i / 3) * 8 + y), expected) << "at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(pixel_at(surface, 24, 0), 0xffffffffu);
    EXPECT_EQ(pixel_at(surface, 0, 24), 0xffffffffu);
}

TEST(DrawerTiled, ScalesWithSharpPixels) {
    DrawerTiled drawer(nullptr, {entry(5)}, 0, 0, ten_tiles());
    drawer.scale = 3;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 24, 24);
    drawer.draw(Cairo::Context::create(surface));
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // With scale 3 each source pixel fills a 3x3 block, so output (7, 4) shows source (2,
            // 1).
            ASSERT_EQ(pixel_at(surface, x, y), tile_pixel(5, x / 3, y / 3)) << "at " << x << "," << y;
        }
    }
}

TEST(DrawerTiled, DrawsTheAnimationsCurrentFrame) {
    // Tile 1 has two animated-tile frames shown two ticks each.
    AnimationContext::SurfaceTable table{{{{tile_surface(0)}}, {{tile_surface(3), tile_surface(4)}}}};
    // Hold count 2 for tiles: before any tick the tile counter is 0 and tile surface 3 shows; the
    // first tick moves it to 1, picking surface 4.
    DrawerTiled drawer(nullptr, {entry(1)}, 2, 0, table);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 8, 8);
    auto ctx = Cairo::Context::create(surface);
    drawer.draw(ctx);
    EXPECT_EQ(pixel_at(surface, 2, 3), tile_pixel(3, 2, 3));
    drawer.get_animation_context().advance();
    drawer.draw(ctx);
    EXPECT_EQ(pixel_at(surface, 2, 3), tile_pixel(4, 2, 3));
}

}  // namespace
