/*
 * Tests Dbg::from_image, which rebuilds a dungeon background's map, chunks, tiles and palettes
 * from an indexed 768x768 image, by comparing it with Dbg::to_image. The first test exports
 * bg_sample and imports the result with chunk sharing on and then off, expecting the same pixels
 * both times. The second test feeds in images the background cannot hold. Each must throw
 * UserValueError naming the limit and leave all four models equal to a fresh sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/dbg.h"
#include "lanternox_files/dungeon_bin/dpc.h"
#include "lanternox_files/dungeon_bin/dpci.h"
#include "lanternox_files/dungeon_bin/dpl.h"

namespace lanternox_files {
namespace {

// Each side holds 32 chunks of 24 pixels.
constexpr int BG_SIDE = 32 * 24;

// A background whose map uses chunks in every way: empty cells, chunks past the list, chunks used
// twice, mirrored tiles, blank tiles in other palettes than 0.
struct BgSample {
    Dbg dbg;
    Dpc dpc;
    Dpci dpci;
    Dpl dpl;
};

BgSample bg_sample() {
    BgSample s;
    for (size_t t = 0; t < 10; ++t) {
        Tile tile{};
        // Tile t gets a pattern of values from 0 to 15 that differs for each t. Tile 0 is then
        // made blank.
        for (size_t p = 0; p < tile.size(); ++p) tile[p] = static_cast<uint8_t>((p * (t + 3) + t) % 16);
        s.dpci.tiles.push_back(tile);
    }
    s.dpci.tiles[0] = Tile{};
    for (size_t c = 0; c < 15; ++c) {
        DpcChunk chunk{};
        for (size_t i = 0; i < chunk.size(); ++i) {
            // Chunk c uses tiles (2c + i) mod 10, with flips and palettes 0 to 11 varying by
            // position. This puts some blank tiles in palettes other than 0.
            chunk[i].idx = static_cast<uint16_t>((c * 2 + i) % 10);
            chunk[i].flip_x = (c + i) % 4 == 1;
            chunk[i].flip_y = (c + i) % 7 == 2;
            chunk[i].pal_idx = static_cast<uint8_t>((c + i) % 12);
        }
        s.dpc.chunks.push_back(chunk);
    }
    for (size_t p = 0; p < s.dpl.palettes.size(); ++p) {
        for (size_t v = 0; v < s.dpl.palettes[p].size(); ++v) s.dpl.palettes[p][v] = static_cast<uint8_t>(p * 19 + v);
    }
    // i x 5 mod 17 gives values from 0 to 16. A value of 0 is an empty cell, 1 to 14 are drawn
    // chunks, and 15 and 16 lie past the 15-chunk list.
    for (size_t i = 0; i < s.dbg.mappings.size(); ++i) s.dbg.mappings[i] = static_cast<uint16_t>(i * 5 % 17);
    return s;
}

TEST(DungeonBgFromImage, AnExportedMapComesBackPixelForPixelInBothChunkModes) {
    const BgSample s = bg_sample();
    const auto first = s.dbg.to_image(s.dpc, s.dpci, s.dpl.palettes);
    // filled counts the cells that show a real chunk, neither 0 nor past the list.
    const size_t filled = static_cast<size_t>(
        std::count_if(s.dbg.mappings.begin(), s.dbg.mappings.end(), [](uint16_t c) { return c != 0 && c < 15; }));
    for (const bool share : {true, false}) {
        Dbg dbg;
        Dpc dpc;
        Dpci dpci;
        Dpl dpl;
        dbg.from_image(dpc, dpci, dpl, first, share);
        const auto second = dbg.to_image(dpc, dpci, dpl.palettes);
        ASSERT_EQ(second.width(), BG_SIDE);
        // The pixel indices must match one for one, not just look alike.
        EXPECT_TRUE(std::equal(first.data().begin(), first.data().end(), second.data().begin())) << share;
        EXPECT_EQ(dpl.palettes, s.dpl.palettes);
        for (size_t i = 0; i < dbg.mappings.size(); ++i) {
            const bool drawn = s.dbg.mappings[i] != 0 && s.dbg.mappings[i] < 15;
            ASSERT_EQ(dbg.mappings[i] != 0, drawn) << "cell " << i << " (empty cells and missing chunks get 0)";
        }
        // Chunk 0 stands for no chunk; sharing gives one chunk per distinct cell (14 drawn chunks).
        EXPECT_EQ(dpc.chunks.size(), share ? 15u : filled + 1);
        // Tiles may be merged, but the import never ends up with more than one tile over the
        // sample's count.
        EXPECT_LE(dpci.tiles.size(), s.dpci.tiles.size() + 1);
    }
}

TEST(DungeonBgFromImage, ImagesTheBackgroundCannotHoldChangeNoneOfTheFourModels) {
    const BgSample s = bg_sample();
    const auto exported = s.dbg.to_image(s.dpc, s.dpci, s.dpl.palettes);
    struct Case {
        const char* what;
        std::function<lximage::Image()> make;
        const char* message_part;
    };
    const std::vector<Case> cases = {
        {"one chunk row short", [&] { return exported.crop(0, 0, BG_SIDE, BG_SIDE - 24); }, "768x768"},
        {"one pixel wider",
         [&] { return lximage::Image::new_indexed(BG_SIDE + 1, BG_SIDE, exported.palette()); }, "768x768"},
        {"not indexed", [] { return lximage::Image::new_rgba(BG_SIDE, BG_SIDE); }, "indexed"},
        {"17 colours in one tile",
         [&] {
             auto image = exported;
             // The first 17 pixels of the top-left tile get 17 distinct indices, 0 to 16, one more
             // than a 16-colour palette holds.
             for (int i = 0; i < 17; ++i) image.set_index(i % 8, i / 8, static_cast<uint8_t>(i));
             return image;
         },
         "17 colours"},
        {"a tile in palette 12",
         [&] {
             auto image = exported;
             image.set_index(3, 3, 12 * 16 + 3);  // cell 0 is empty
             return image;
         },
         "palette 12"},
        {"more than 1024 distinct tiles",
         [&] {
             auto image = lximage::Image::new_indexed(BG_SIDE, BG_SIDE, exported.palette());
             // The image is 96 x 96 tiles of 8 pixels. Bits 0 to 13 of k pick colour 1 or 2 for
             // the first 14 pixels. Since k < 9216 < 16384, no two tiles share a pattern, which
             // gives 9216 distinct tiles, far over 1024.
             for (int k = 0; k < 96 * 96; ++k) {
                 const int x0 = k % 96 * 8;
                 const int y0 = k / 96 * 8;
                 for (int y = 0; y < 8; ++y) {
                     for (int x = 0; x < 8; ++x) {
                         const int bit = y * 8 + x;
                         image.set_index(x0 + x, y0 + y, static_cast<uint8_t>(bit < 14 ? 1 + ((k >> bit) & 1) : 3));
                     }
                 }
                 image.set_index(x0 + 7, y0 + 7, 4);  // no tile is another one mirrored
             }
             return image;
         },
         "1024"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh sample, so the checks after it compare against data that nothing
        // has touched.
        BgSample t = bg_sample();
        try {
            t.dbg.from_image(t.dpc, t.dpci, t.dpl, c.make(), true);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const UserValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.what << ": " << e.what();
        }
        // A refused image must leave the map, chunks, tiles and palettes all unchanged.
        EXPECT_TRUE(t.dbg == s.dbg) << c.what;
        EXPECT_TRUE(t.dpc == s.dpc) << c.what;
        EXPECT_TRUE(t.dpci == s.dpci) << c.what;
        EXPECT_TRUE(t.dpl == s.dpl) << c.what;
    }
}

}  // namespace
}  // namespace lanternox_files
