#include "lanternox_files/tiled_image/tiled_image.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "lanternox_files/bgp/bgp.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {
namespace {

std::vector<lximage::Rgba> colours256() {
    std::vector<lximage::Rgba> colours;
    for (int i = 0; i < 256; ++i) colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 9, 255});
    return colours;
}

lximage::Image blank(int width, int height) {
    return lximage::Image::new_indexed(width, height, colours256(), 0x21);
}

// A tile holding `n` in a way no mirror of another such tile equals: a marker in the top-left
// corner, the number in three base-15 digits in the middle.
void mark_tile(lximage::Image& image, int tile_x, int tile_y, int n) {
    const int x = tile_x * 8, y = tile_y * 8;
    image.set_index(x, y, 0x2f);
    image.set_index(x + 1, y, 0x2f);
    for (int d = 0; d < 3; ++d) {
        image.set_index(x + 2 + d, y + 4, static_cast<uint8_t>(0x20 + 1 + n % 15));
        n /= 15;
    }
}

TEST(TiledImage, UnusableImagesAreClearUserErrors) {
    auto seventeen = blank(16, 8);
    for (int i = 0; i < 64; ++i) seventeen.set_index(i % 8, i / 8, static_cast<uint8_t>(i % 17));
    auto two_palettes = blank(16, 8);
    two_palettes.set_index(9, 3, 0x35);
    auto past_max = blank(16, 8);
    for (int i = 0; i < 64; ++i) past_max.set_index(i % 8, i / 8, 0xe1);
    auto too_many = blank(33 * 8, 32 * 8);
    for (int n = 0; n < 1025; ++n) mark_tile(too_many, n % 33, n / 33, n);

    struct Case {
        const char* name;
        lximage::Image image;
        size_t max_pal;
        const char* says;
    };
    const Case cases[] = {
        {"17 colours in a tile", seventeen, 16, "17 colours"},
        {"colours of two palettes in a tile", two_palettes, 16, "palettes 2 and 3"},
        {"a palette past the limit", past_max, 14, "palette 14"},
        {"1025 distinct tiles", too_many, 16, "more than 1024"},
        {"an RGBA image", lximage::Image::new_rgba(16, 8), 16, "indexed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            from_image(c.image, 16, c.max_pal, 8, c.image.width(), c.image.height());
            ADD_FAILURE() << "accepted";
        } catch (const UserValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // Exactly 1024 distinct tiles fit.
    auto just_fits = blank(32 * 8, 32 * 8);
    for (int n = 0; n < 1024; ++n) mark_tile(just_fits, n % 32, n / 32, n);
    EXPECT_EQ(from_image(just_fits, 16, 16, 8, 256, 256).tiles.size(), 1024u);
    EXPECT_THROW(from_image(blank(24, 24), 16, 16, 8, 24, 24, 2, 2), UserValueError);  // not whole chunks
    EXPECT_THROW(from_image(blank(24, 24), 16, 16, 8, 24, 16), UserValueError);        // not the size asked
}

TEST(TiledImage, MirroredTilesShareOneAndChunksComeInOrder) {
    auto image = blank(48, 24);  // 2 x 1 chunks of 3 x 3 tiles
    mark_tile(image, 0, 0, 5);
    // Tile (1, 0) is tile (0, 0) mirrored both ways, in palette 2 still.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) image.set_index(8 + 7 - x, 7 - y, image.get_index(x, y));
    }
    mark_tile(image, 3, 0, 6);  // first tile of the second chunk
    auto palette3 = image;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) palette3.set_index(16 + x, 8 + y, static_cast<uint8_t>(0x30 + (x + y) % 4));
    }
    palette3.set_index(16, 8, 0x00);  // colour 0 of another palette is transparency and fits
    auto result = from_image(palette3, 16, 16, 8, 48, 24, 3, 3);
    ASSERT_EQ(result.tilemap.size(), 18u);
    EXPECT_EQ(result.tiles.size(), 4u);  // blank, marked 5, palette-3 ramp, marked 6
    EXPECT_EQ(result.tilemap[0], (TilemapEntry{0, false, false, 2}));
    EXPECT_EQ(result.tilemap[1], (TilemapEntry{0, true, true, 2}));
    EXPECT_EQ(result.tilemap[2].idx, 1);
    EXPECT_EQ(result.tilemap[5].pal_idx, 3);  // tile (2, 1): the third of the chunk's second row
    EXPECT_EQ(result.tilemap[9].idx, 3);      // the second chunk begins with tile (3, 0)
    ASSERT_EQ(result.palettes.size(), 16u);
    EXPECT_EQ(result.palettes[2][3], 0x21);
}

TEST(TiledImage, AGoodPictureRoundTripsThroughABackground) {
    auto image = lximage::Image::new_indexed(256, 192, colours256());
    for (int y = 0; y < 192; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int pal = (x / 8 + y / 8) % 16;
            image.set_index(x, y, static_cast<uint8_t>(pal * 16 + (x * y / 8 + x / 16) % 16));
        }
    }
    Bgp bgp;
    bgp.from_image(image, true);
    EXPECT_EQ(bgp.to_image(), image);
}

TEST(TiledImage, RepeatedColoursAreMadeUniqueWithSmallShifts) {
    // Two palettes of 16 black colours, and a white one repeated.
    std::vector<Palette> palettes = {Palette(48, 0), Palette(48, 0)};
    palettes[1][0] = palettes[1][1] = palettes[1][2] = 255;
    palettes[1][3] = palettes[1][4] = palettes[1][5] = 255;
    auto unique = make_palette_colors_unique(palettes);
    std::set<std::array<uint8_t, 3>> seen;
    int largest_shift = 0;
    for (size_t p = 0; p < unique.size(); ++p) {
        for (size_t c = 0; c < 48; c += 3) {
            EXPECT_TRUE(seen.insert({unique[p][c], unique[p][c + 1], unique[p][c + 2]}).second) << p << " " << c;
            for (int i = 0; i < 3; ++i) largest_shift = std::max(largest_shift, std::abs(unique[p][c + i] - palettes[p][c + i]));
        }
    }
    EXPECT_EQ(unique[0][0], 0);  // the first of each colour stays
    EXPECT_EQ(unique[1][0], 255);
    EXPECT_LE(largest_shift, 31);
}

}  // namespace
}  // namespace lanternox_files
