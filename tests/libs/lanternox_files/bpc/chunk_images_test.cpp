/*
 * Tests render_chunk_images, which renders each chunk of a BPC into RGBA images indexed as
 * collection, chunk, palette frame, then tile frame, each entry a pointer. Most checks compare a
 * rendered frame with expected_rgba, which builds the same picture from the indexed renderer and
 * colour table. The tests also cover which chunks get palette frames, when identical frames share
 * one image, colour-0 transparency, the weird_palette flag, and the hold counts derived from BPA
 * slots and BPL animation descriptions.
 */
#include "lanternox_files/bpc/chunk_images.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "libs/lanternox_files/map_bg_demo.h"
#include "lanternox_files/bpl/bpl.h"

namespace {

using namespace lanternox_files;

// Demo entries (see the demo generator): T00P01 has two layers, animated tiles in slots 2 (4
// frames of 8) and 6 (2 frames of 20) and palettes 1 and 2 animated over 5 frames; T01P02A has a
// chunk on palette 14; D01P11A names a slot whose BPA has no frames.
constexpr size_t S00P01A = 0;
// Indices passed to lxtest::load_demo_map. S00P01A is a single-layer map, and the tests below rely
// on it naming no slot and having no palette animation.
constexpr size_t T00P01 = 1;
constexpr size_t T01P02A = 2;
constexpr size_t D01P11A = 3;

// What a chunk image must look like: the indexed rendering in the given palettes, colour 0 of
// every palette transparent.
lximage::Image expected_rgba(const Bpc& bpc, size_t layer, size_t chunk, const std::vector<Palette>& palettes,
                             BpaSlots bpas, size_t tile_frame) {
    // The indexed renderer returns one image per tile frame, and .at throws if tile_frame is past
    // that count.
    auto indexed = bpc.single_chunk_animated_to_image(layer, chunk, palettes, bpas).at(tile_frame);
    auto colours = joined_colour_table(palettes);
    // The joined table holds 16 colours per palette, so a step of 16 lands on each palette's
    // colour 0. For example, palette 3's colour 0 sits at index 48.
    for (size_t i = 0; i < colours.size(); i += 16) colours[i].a = 0;
    indexed.set_palette(colours);
    return indexed.to_rgba();
}

// Such chunks get one image per palette frame, so comparing them against the base palettes would
// not hold.
bool uses_animated_palette(const Bpc& bpc, const Bpl& bpl, size_t layer, size_t chunk) {
    for (const auto& e : bpc.get_chunk(layer, chunk)) {
        if (bpl.is_palette_affected_by_animation(e.pal_idx)) return true;
    }
    return false;
}

// The collection order is reversed relative to BPC layers, and each collection carries its own
// layer's tile-frame count.
TEST(ChunkImages, TwoBpcLayersGiveTheUpperBpcLayerAsCollectionZero) {
    const auto map = lxtest::load_demo_map(T00P01);
    ASSERT_EQ(map.bpc->number_of_layers, 2);
    const auto result = render_chunk_images(*map.bpc, *map.bpl, map.bpas);
    ASSERT_EQ(result.images.size(), 2u);
    // Collection c shows BPC layer 1 - c, with that layer's animated-tile frames.
    const size_t tile_frames[2] = {2, 4};
    for (size_t collection = 0; collection < 2; ++collection) {
        // Collection 0 maps to layer 1 (2 tile frames, slot 6), and collection 1 maps to layer 0
        // (4 tile frames, slot 2).
        const size_t layer = 1 - collection;
        const auto& chunks = result.images[collection];
        ASSERT_EQ(chunks.size(), map.bpc->layers[layer].chunk_tilemap_len) << "collection " << collection;
        // The loop starts at 1, so chunk 0 is not compared here.
        for (size_t c = 1; c < chunks.size(); ++c) {
            ASSERT_FALSE(chunks[c].empty());
            // Index [0] is the first palette frame, and its size is the number of tile frames.
            ASSERT_EQ(chunks[c][0].size(), tile_frames[collection]) << "collection " << collection << " chunk " << c;
            // Chunks on an animated palette are checked in the next test against the animated
            // palettes instead.
            if (uses_animated_palette(*map.bpc, *map.bpl, layer, c)) continue;
            for (size_t f = 0; f < tile_frames[collection]; ++f) {
                EXPECT_EQ(*chunks[c][0][f], expected_rgba(*map.bpc, layer, c, map.bpl->palettes, map.bpas, f))
                    << "collection " << collection << " chunk " << c << " frame " << f;
            }
        }
    }
    // The layers differ, so the comparison above tells them apart.
    EXPECT_NE(*result.images[0][1][0][0], *result.images[1][1][0][0]);

    // A single-layer map yields exactly one collection, holding BPC layer 0.
    const auto single = lxtest::load_demo_map(S00P01A);
    ASSERT_EQ(single.bpc->number_of_layers, 1);
    const auto one = render_chunk_images(*single.bpc, *single.bpl, single.bpas);
    ASSERT_EQ(one.images.size(), 1u);
    EXPECT_EQ(*one.images[0][1][0][0], expected_rgba(*single.bpc, 0, 1, single.bpl->palettes, single.bpas, 0));
}

TEST(ChunkImages, OnlyChunksOnAnAnimatedPaletteGetPaletteFrames) {
    const auto map = lxtest::load_demo_map(T00P01);
    ASSERT_TRUE(map.bpl->has_palette_animation);
    // There is one palette frame per entry of animation_palette, which is 5 in this demo.
    const size_t frames = map.bpl->animation_palette.size();
    ASSERT_EQ(frames, 5u);
    const auto result = render_chunk_images(*map.bpc, *map.bpl, map.bpas);
    size_t animated = 0, still = 0;
    for (size_t collection = 0; collection < 2; ++collection) {
        const size_t layer = 1 - collection;
        for (size_t c = 0; c < result.images[collection].size(); ++c) {
            const auto& chunk = result.images[collection][c];
            if (!uses_animated_palette(*map.bpc, *map.bpl, layer, c)) {
                // Chunks untouched by palette animation keep a single palette frame, whatever the
                // BPL animates.
                EXPECT_EQ(chunk.size(), 1u) << "collection " << collection << " chunk " << c;
                ++still;
                continue;
            }
            ++animated;
            ASSERT_EQ(chunk.size(), frames);
            for (size_t p = 0; p < frames; ++p) {
                // Palette frame p must equal the chunk rendered with apply_palette_animations(p)
                // at tile frame 0.
                EXPECT_EQ(*chunk[p][0], expected_rgba(*map.bpc, layer, c, map.bpl->apply_palette_animations(p),
                                                     map.bpas, 0))
                    << "collection " << collection << " chunk " << c << " palette frame " << p;
            }
        }
    }
    // The demo map has both kinds.
    EXPECT_GT(animated, 0u);
    EXPECT_GT(still, 0u);
}

// Tile frames that render alike must be the same pointer, and frames that differ must not be.
TEST(ChunkImages, FramesThatLookAlikeShareTheirImage) {
    const auto map = lxtest::load_demo_map(T00P01);
    const auto result = render_chunk_images(*map.bpc, *map.bpl, map.bpas);
    // Collection 1 is BPC layer 0, whose slot 2 animates over 4 frames.
    size_t shared = 0, animated = 0;
    for (const auto& chunk : result.images[1]) {
        const auto& frames = chunk[0];
        // Every chunk of the layer has 4 tile frames, even one whose tiles never animate.
        ASSERT_EQ(frames.size(), 4u);
        // This compares pointers, not pixels: one shared image for all four frames.
        if (frames[0] == frames[1] && frames[1] == frames[2] && frames[2] == frames[3]) {
            ++shared;
        } else {
            ++animated;
            for (size_t f = 1; f < frames.size(); ++f) {
                // Pointer equality must match pixel equality for each neighbouring pair of frames.
                EXPECT_EQ(frames[f] == frames[f - 1], *frames[f] == *frames[f - 1]);
            }
        }
    }
    EXPECT_GT(shared, 0u);
    EXPECT_GT(animated, 0u);
}

TEST(ChunkImages, ColourZeroOfEveryPaletteIsTransparent) {
    Bpc bpc;
    // Pixel (0,0) uses colour 0 and pixel (1,0) uses colour 5; every other pixel stays 0.
    Tile tile{};
    tile[0] = 0;
    tile[1] = 5;
    bpc.layers[0].tiles.push_back(tile);
    bpc.layers[0].number_tiles = 1;
    // One chunk's worth of entries, all tile 1 on palette 3. The test reads them as chunk 1 and
    // expects chunk 0 to be blank.
    for (size_t e = 0; e < BPC_CHUNK_ENTRIES; ++e) bpc.layers[0].tilemap.push_back({.idx = 1, .pal_idx = 3});
    bpc.layers[0].chunk_tilemap_len = 2;
    Bpl bpl;
    bpl.number_palettes = 4;
    // 48 bytes of 200 make 16 colours of (200,200,200), so colour 5 renders grey.
    bpl.palettes[3] = Palette(48, 200);
    // Empty BPA slots give a single tile frame.
    const auto result = render_chunk_images(bpc, bpl, {});
    const auto& image = *result.images.at(0).at(1).at(0).at(0);
    // Colour 0 has alpha 0 even though its RGB is 200, as set by the palette.
    EXPECT_EQ(image.get_rgba(0, 0).a, 0);
    EXPECT_EQ(image.get_rgba(1, 0), (lximage::Rgba{200, 200, 200, 255}));
    // Chunk 0 is blank: transparent through and through.
    EXPECT_EQ(result.images[0][0][0][0]->get_rgba(12, 12).a, 0);
}

// weird_palette is set when a chunk entry uses palette 14 or above, or a palette past the BPL's
// count.
TEST(ChunkImages, PalettesPastTheBplOrThePrimaryRangeAreWeird) {
    struct Case {
        uint16_t number_palettes;
        uint8_t pal_idx;
        bool weird;
    };
    // Palette 13 of 15 passes; palette 14 is flagged even when 15 exist; palette 4 is flagged when
    // only 4 exist.
    const Case cases[] = {
        {15, 13, false},  // the last palette of a primary background
        {15, 14, true},   // 0xE3: the secondary background's palette
        {4, 3, false},
        {4, 4, true},  // past the BPL's palettes
    };
    for (const Case& c : cases) {
        Bpc bpc;
        Tile tile{};
        // The pixel values do not matter here; only the flag is checked.
        tile.fill(3);
        bpc.layers[0].tiles.push_back(tile);
        bpc.layers[0].number_tiles = 1;
        for (size_t e = 0; e < BPC_CHUNK_ENTRIES; ++e) bpc.layers[0].tilemap.push_back({.idx = 1, .pal_idx = c.pal_idx});
        bpc.layers[0].chunk_tilemap_len = 2;
        Bpl bpl;
        bpl.number_palettes = c.number_palettes;
        EXPECT_EQ(render_chunk_images(bpc, bpl, {}).weird_palette, c.weird)
            << c.number_palettes << " palettes, chunk on palette " << int{c.pal_idx};
    }

    // Demo T01P02A has a chunk on palette 14; the primary T00P01 stays in range.
    const auto secondary = lxtest::load_demo_map(T01P02A);
    EXPECT_TRUE(render_chunk_images(*secondary.bpc, *secondary.bpl, secondary.bpas).weird_palette);
    const auto primary = lxtest::load_demo_map(T00P01);
    EXPECT_FALSE(render_chunk_images(*primary.bpc, *primary.bpl, primary.bpas).weird_palette);
}

// Each hold count is the longest duration among its sources.
TEST(ChunkImages, HoldCountsAreTheLongestFrames) {
    struct Case {
        size_t entry;
        int bpa;
        int palette;
    };
    const Case cases[] = {
        {S00P01A, 0, 0},                       // no slot named, no palette animation
        {T00P01, 20, 10},                      // slots of 8 and 20; palette descriptions of 10 and 6
        {D01P11A, BPA_NO_FRAMES_DURATION, 0},  // a named slot without frames
    };
    for (const Case& c : cases) {
        const auto map = lxtest::load_demo_map(c.entry);
        // For T00P01, slots of 8 and 20 give 20. A named slot without frames gives
        // BPA_NO_FRAMES_DURATION.
        EXPECT_EQ(bpa_hold_count(map.bpas), c.bpa) << map.entry.bma_name;
        // For T00P01, descriptions of 10 and 6 give 10, and a BPL without palette animation gives
        // 0.
        EXPECT_EQ(palette_hold_count(*map.bpl), c.palette) << map.entry.bma_name;
    }
    // This pins the sentinel's value so the expectations above keep their meaning.
    EXPECT_EQ(BPA_NO_FRAMES_DURATION, 9999);
}

}  // namespace
