/*
 * Checks that build_chunk_images gives each chunk one image per frame of the palette animations it
 * uses, and that the duration it reports is the shortest animated one. It also checks that the
 * palette and tile providers read the same tileset models. A Tileset holds the four models behind
 * shared pointers, so a provider built from them sees later calls to animate. Each test builds a
 * fresh Tileset, optionally animates palettes, then inspects the result.
 */
#include "lanternox/module/dungeon_graphics/chunk_images.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lanternox/module/dungeon_graphics/dungeon_providers.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"
#include "lanternox_files/dungeon_bin/dpla.h"

namespace lanternox_test {
namespace {

using namespace lanternox_files;
using lanternox::dungeon_graphics::build_chunk_images;
using lanternox::dungeon_graphics::DungeonPalettesProvider;
using lanternox::dungeon_graphics::DungeonTilesProvider;

// A tileset with one tile (all colour 1) and three chunks: chunk 0 in palette 3, chunk 1 with one
// tile in palette 10, chunk 2 with one tile in palette 11.
struct Tileset {
    // Shared pointers because the providers take them; build_chunk_images is handed the
    // dereferenced models instead.
    std::shared_ptr<Dpc> dpc = std::make_shared<Dpc>();
    std::shared_ptr<Dpci> dpci = std::make_shared<Dpci>();
    std::shared_ptr<Dpl> dpl = std::make_shared<Dpl>();
    std::shared_ptr<Dpla> dpla = std::make_shared<Dpla>();

    Tileset() {
        Tile tile{};
        tile.fill(1);
        // Tile 0 stays blank and tile 1 is filled with colour 1, so every entry below points at
        // tile 1.
        dpci->tiles = {Tile{}, tile};
        dpc->chunks.resize(3);
        for (size_t c = 0; c < 3; ++c) {
            // Every entry of every chunk starts as tile 1 in palette 3.
            for (auto& entry : dpc->chunks[c]) entry = TilemapEntry{.idx = 1, .pal_idx = 3};
        }
        // Entry 4 is the middle tile of a chunk: the pixel at (12, 12) of a 24-pixel chunk comes
        // from it.
        dpc->chunks[1][4].pal_idx = 10;
        dpc->chunks[2][4].pal_idx = 11;
        for (size_t p = 0; p < DPL_MAX_PAL; ++p) {
            // Bytes 3 to 5 of a palette are colour 1's red, green and blue, so palette 3's colour
            // 1 becomes (60, 61, 62) and palette 4's becomes (80, 81, 82).
            for (size_t k = 0; k < 3; ++k) dpl->palettes[p][3 + k] = static_cast<uint8_t>(p * 20 + k);
        }
    }

    // Animated palette p with `frames` frames held `duration` ticks; colour 1 of frame f is (f, f, f).
    void animate(size_t p, size_t frames, uint16_t duration) {
        // Animated palette p recolours palette 10 + p, as the provider test shows for p = 1 and
        // palette 11.
        dpla->enable_for_palette(p);
        for (size_t c = 0; c < DPLA_COLORS_PER_PALETTE; ++c) {
            auto& colour = dpla->colors[p * DPLA_COLORS_PER_PALETTE + c];
            colour.clear();
            // Each frame adds three equal bytes f * 30 + c, so colour 1 of frame 2 is (61, 61,
            // 61).
            for (size_t f = 0; f < frames; ++f) colour.insert(colour.end(), 3, static_cast<uint8_t>(f * 30 + c));
            dpla->durations_per_frame_for_colors[p * DPLA_COLORS_PER_PALETTE + c] = duration;
        }
    }
};

// One parameter set: the animate calls to make and what build_chunk_images and the provider should
// then report.
struct FrameCase {
    std::string name;
    std::vector<std::tuple<size_t, size_t, uint16_t>> animations;  // palette, frames, duration
    // Expected frame counts for chunks 0, 1 and 2 in that order.
    std::vector<size_t> frames_per_chunk;
    // Expected duration from build_chunk_images; 9999 when nothing is animated.
    int pal_ani_durations;
    // Expected animation_length of a DungeonPalettesProvider built over the same models.
    size_t animation_length;
};

class ChunkFramesTest : public testing::TestWithParam<FrameCase> {};

TEST_P(ChunkFramesTest, AnimatedChunksGetTheSharedFrameCountAndTheShortestDuration) {
    const FrameCase& c = GetParam();
    Tileset t;
    for (const auto& [p, frames, duration] : c.animations) t.animate(p, frames, duration);

    // The models are built and animated before this call, so the images see every animation.
    const auto images = build_chunk_images(*t.dpc, *t.dpci, *t.dpl, *t.dpla);

    ASSERT_EQ(images.surfaces.size(), c.frames_per_chunk.size());
    for (size_t chunk = 0; chunk < c.frames_per_chunk.size(); ++chunk) {
        EXPECT_EQ(images.surfaces[chunk].size(), c.frames_per_chunk[chunk]) << "chunk " << chunk;
        // Every frame of a chunk is a single surface.
        for (const auto& frame : images.surfaces[chunk]) ASSERT_EQ(frame.size(), 1u);
    }
    EXPECT_EQ(images.pal_ani_durations, c.pal_ani_durations);
    DungeonPalettesProvider provider(t.dpl, t.dpla);
    EXPECT_EQ(provider.animation_length(), c.animation_length);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkFramesTest,
    testing::Values(FrameCase{"NoAnimation", {}, {1, 1, 1}, 9999, 0},
                    FrameCase{"FourFramesAtEightAndSixAtThree", {{0, 4, 8}, {1, 6, 3}}, {1, 12, 12}, 3, 12},
                    FrameCase{"OnlySecondAnimation", {{1, 5, 6}}, {1, 1, 5}, 6, 5}),
    [](const testing::TestParamInfo<FrameCase>& p) { return p.param.name; });

TEST(ChunkImagesTest, AnimatedFramesRecolourOnlyTheAnimatedTile) {
    Tileset t;
    t.animate(0, 3, 2);
    const auto images = build_chunk_images(*t.dpc, *t.dpci, *t.dpl, *t.dpla);
    ASSERT_EQ(images.surfaces[1].size(), 3u);
    // Pixel of the middle tile (palette 10) and of the top-left tile (palette 3), frame by frame.
    auto pixel = [&](size_t frame, int x, int y) {
        auto surface = images.surfaces[1][frame][0];
        surface->flush();
        const unsigned char* data = surface->get_data();
        // Four bytes a pixel, rows stride bytes apart.
        const unsigned char* px = data + y * surface->get_stride() + x * 4;
        return std::vector<int>{px[0], px[1], px[2], px[3]};
    };
    for (size_t f = 0; f < 3; ++f) {
        const int v = static_cast<int>(f * 30 + 1);
        // The middle tile uses palette 10, animated by palette 0, so its colour 1 in frame f is f
        // * 30 + 1 in every channel.
        EXPECT_EQ(pixel(f, 12, 12), (std::vector<int>{v, v, v, 255})) << "frame " << f;
        // Palette 3, colour 1: (60, 61, 62), stored blue first.
        EXPECT_EQ(pixel(f, 1, 1), (std::vector<int>{62, 61, 60, 255})) << "frame " << f;
    }
}

TEST(ChunkImagesTest, AnEnabledAnimationWithoutFramesLeavesEveryChunkOneImage) {
    Tileset t;
    // Enabled without colours or durations; build_chunk_images must not add frames for it.
    t.dpla->enabled[0] = true;  // switched on by hand, no colours at all
    const auto images = build_chunk_images(*t.dpc, *t.dpci, *t.dpl, *t.dpla);
    for (const auto& chunk : images.surfaces) EXPECT_EQ(chunk.size(), 1u);
}

TEST(DungeonProvidersTest, AnimationAffectsOnlyEnabledPalettesTenAndEleven) {
    Tileset t;
    DungeonPalettesProvider provider(t.dpl, t.dpla);
    // With nothing enabled, no palette is affected.
    for (size_t p = 0; p < 12; ++p) EXPECT_FALSE(provider.is_palette_affected_by_animation(p)) << p;
    // The provider already exists; it sees this animation through the shared models.
    t.animate(1, 5, 4);
    EXPECT_FALSE(provider.is_palette_affected_by_animation(10));
    EXPECT_TRUE(provider.is_palette_affected_by_animation(11));
    for (size_t p = 0; p < 10; ++p) EXPECT_FALSE(provider.is_palette_affected_by_animation(p)) << p;
    // Frame 2 of palette 11's colour 1 is 2 * 30 + 1 = 61, stored at byte 3.
    EXPECT_EQ(provider.apply_palette_animations(2)[11][3], 61);
    EXPECT_EQ(provider.get(), t.dpl->palettes);

    // Shrinking the palette list does not change the reported count of 12.
    t.dpl->palettes.resize(3);
    EXPECT_EQ(provider.number_of_palettes(), 12u);
}

TEST(DungeonProvidersTest, TilesComeOneBelowTheOtherInTheAskedPalette) {
    Tileset t;
    DungeonTilesProvider provider(t.dpci);
    EXPECT_EQ(provider.count(), 2u);
    // Both tiles are drawn in palette 4.
    const auto images = provider.get_image(t.dpl->palettes, 4);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width(), 8);
    EXPECT_EQ(images[0].height(), 16);
    // Pixel (3, 11) lies in tile 1, which is drawn below tile 0, and has colour 1; in palette 4
    // that is index 4 * 16 + 1 = 65.
    EXPECT_EQ(images[0].get_index(3, 11), 4 * 16 + 1);
}

}  // namespace
}  // namespace lanternox_test
