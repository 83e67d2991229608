/*
 * Tests lximage::Image in its two modes, RGBA and indexed. It covers pixel access checked against
 * mode and bounds, conversion between the modes, crop, paste and blend clipped to the image edges
 * (including offsets near the int limits), and alpha blending worked through several cases.
 * Helpers build images whose pixels all differ, so a misplaced copy shows as a wrong colour.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lximage::Image;
using lximage::ImageError;
using lximage::Rgba;

// Every pixel a different colour, so a shifted copy shows up.
Image numbered_rgba(int w, int h) {
    Image img = Image::new_rgba(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set_rgba(x, y, {uint8_t(x), uint8_t(y), uint8_t(x * 7 + y), 255});
    return img;
}

TEST(Image, PixelAccessChecksModeAndBounds) {
    Image rgba = Image::new_rgba(3, 2, {1, 2, 3, 4});
    EXPECT_EQ(rgba.get_rgba(2, 1), (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(rgba.data().size(), 3u * 2u * 4u);
    EXPECT_THROW(rgba.get_index(0, 0), ImageError);
    EXPECT_THROW(rgba.set_index(0, 0, 1), ImageError);
    // One step past each edge: negative on both axes, and width or height itself.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) {
        EXPECT_THROW(rgba.get_rgba(x, y), ImageError) << x << "," << y;
        EXPECT_THROW(rgba.set_rgba(x, y, {}), ImageError) << x << "," << y;
    }

    Image indexed = Image::new_indexed(2, 2, {{10, 20, 30, 255}, {40, 50, 60, 128}}, 1);
    EXPECT_EQ(indexed.get_rgba(1, 1), (Rgba{40, 50, 60, 128}));
    indexed.set_index(0, 0, 7);  // no palette entry: shown as transparent black
    EXPECT_EQ(indexed.get_rgba(0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_THROW(indexed.set_rgba(0, 0, {}), ImageError);
    // 257 entries is one more than an 8-bit index can reach.
    EXPECT_THROW(indexed.set_palette(std::vector<Rgba>(257)), ImageError);
    EXPECT_THROW(Image::new_rgba(-1, 4), ImageError);
}

TEST(Image, ToRgbaAndToIndexedRoundTrip) {
    // Index 3 repeats index 1's red, so converting back must pick the first match for the round
    // trip to give equal images.
    const std::vector<Rgba> palette{{0, 0, 0, 0}, {255, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    Image indexed = Image::new_indexed(4, 3, palette);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) indexed.set_index(x, y, uint8_t((x + y) % 3));
    Image rgba = indexed.to_rgba();
    ASSERT_EQ(rgba.mode(), Image::Mode::RGBA);
    EXPECT_EQ(rgba.get_rgba(1, 0), (Rgba{255, 0, 0, 255}));
    // The duplicate red at index 3 never wins over the first one.
    EXPECT_EQ(rgba.to_indexed(palette), indexed);
}

TEST(Image, ToIndexedTransparentFallbackAndMissingColour) {
    Image rgba = Image::new_rgba(2, 1, {9, 9, 9, 0});  // transparent, but not the palette's exact colour
    rgba.set_rgba(1, 0, {5, 6, 7, 255});
    const std::vector<Rgba> palette{{1, 1, 1, 255}, {5, 6, 7, 255}};
    Image indexed = rgba.to_indexed(palette);
    // The transparent pixel has no exact match and falls back to index 0.
    EXPECT_EQ(indexed.get_index(0, 0), 0);
    EXPECT_EQ(indexed.get_index(1, 0), 1);

    rgba.set_rgba(0, 0, {5, 6, 8, 255});
    try {
        // 5, 6, 8 differs from palette entry 5, 6, 7 in blue alone, yet there is no nearest-colour
        // match; the error names the pixel as "(0, 0)".
        rgba.to_indexed(palette);
        FAIL() << "no error";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("(0, 0)"), std::string::npos) << e.what();
    }
    // An empty palette is refused even for a transparent pixel.
    EXPECT_THROW(Image::new_rgba(1, 1, {0, 0, 0, 0}).to_indexed({}), ImageError);
}

TEST(Image, CropClipsToTheImage) {
    struct Case {
        int x, y, w, h;
        int expect_w, expect_h, first_x, first_y;  // size of the result and source of its top-left pixel
    };
    const Case cases[] = {
        {1, 2, 3, 2, 3, 2, 1, 2},    // inside
        {-2, -1, 4, 3, 2, 2, 0, 0},  // over the top-left corner
        {4, 3, 10, 10, 2, 3, 4, 3},  // over the bottom-right corner
        {-5, -5, 20, 20, 6, 6, 0, 0},
        {7, 0, 2, 2, 0, 0, 0, 0},   // entirely outside
        {2, 2, -3, 1, 0, 0, 0, 0},  // negative size
        {INT32_MAX - 1, 0, INT32_MAX, 1, 0, 0, 0, 0},
    };
    const Image src = numbered_rgba(6, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        // Every kept pixel is compared with its source, so a shifted crop fails even at the right
        // size.
        Image out = src.crop(c.x, c.y, c.w, c.h);
        ASSERT_EQ(out.width(), c.expect_w);
        ASSERT_EQ(out.height(), c.expect_h);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                ASSERT_EQ(out.get_rgba(x, y), src.get_rgba(c.first_x + x, c.first_y + y));
    }
    Image indexed = Image::new_indexed(4, 4, {{1, 2, 3, 255}, {4, 5, 6, 255}}, 1);
    // Cropping an indexed image keeps its mode, its palette and its indices, here the fill index
    // 1.
    Image part = indexed.crop(1, 1, 2, 2);
    EXPECT_TRUE(part.is_indexed());
    EXPECT_EQ(part.palette(), indexed.palette());
    EXPECT_EQ(part.get_index(1, 1), 1);
}

// An opaque source: blend covers exactly what paste copies.
TEST(Image, PasteAndBlendClipAndKeepTheRest) {
    struct Case {
        int x, y;
    };
    // INT32_MIN and INT32_MAX put the source far outside the target in both directions.
    const Case cases[] = {{0, 0}, {2, 1}, {-2, -3}, {4, 4}, {5, 0}, {-4, 0}, {INT32_MIN, INT32_MAX}};
    const Image src = numbered_rgba(4, 4);
    const Rgba background{200, 100, 50, 255};
    for (const bool blend : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(blend ? "blend " : "paste ") + std::to_string(c.x) + "," + std::to_string(c.y));
            Image dst = Image::new_rgba(5, 5, background);
            if (blend) {
                dst.blend(src, c.x, c.y);
            } else {
                dst.paste(src, c.x, c.y);
            }
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 5; ++x) {
                    // In 64 bits, because x - INT32_MIN does not fit in an int.
                    const int64_t sx = int64_t{x} - c.x, sy = int64_t{y} - c.y;
                    const bool covered = sx >= 0 && sy >= 0 && sx < 4 && sy < 4;
                    ASSERT_EQ(dst.get_rgba(x, y), covered ? src.get_rgba(int(sx), int(sy)) : background)
                        << x << "," << y;
                }
            }
        }
    }
    Image indexed = Image::new_indexed(3, 3, {{1, 1, 1, 255}}, 0);
    // Pasting or blending an RGBA source into an indexed target throws, as does blending an
    // indexed source into an RGBA target.
    EXPECT_THROW(indexed.paste(src, 0, 0), ImageError);
    EXPECT_THROW(indexed.blend(src, 0, 0), ImageError);
    Image rgba = Image::new_rgba(3, 3);
    EXPECT_THROW(rgba.blend(indexed, 0, 0), ImageError);
    Image other = Image::new_indexed(2, 2, {{9, 9, 9, 255}, {8, 8, 8, 255}}, 1);
    // Indexed into indexed copies indices, not colours: index 1 lands at (2, 2) even though the
    // target palette has only entry 0.
    indexed.paste(other, 2, 2);
    EXPECT_EQ(indexed.get_index(2, 2), 1);
    EXPECT_EQ(indexed.get_index(1, 1), 0);
    EXPECT_EQ(indexed.palette().size(), 1u);  // the target keeps its own palette
}

TEST(Image, BlendMixesByTheSourceAlpha) {
    struct Case {
        const char* name;
        Rgba below, over, expected;
    };
    // Source-over with straight alpha: half red on opaque blue gives 255 x 128 / 255 = 128 red and
    // 255 x 127 / 255 = 127 blue; on half blue the alpha becomes 128 + 128 x 127 / 255, about 192,
    // and red 255 x 128 / 192, about 170.
    const Case cases[] = {
        {"opaque over", {0, 0, 255, 255}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"transparent over", {0, 0, 255, 255}, {10, 20, 30, 0}, {0, 0, 255, 255}},
        {"half over opaque", {0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        {"half over half", {0, 0, 255, 128}, {255, 0, 0, 128}, {170, 0, 85, 192}},
        {"half over clear", {0, 0, 0, 0}, {255, 0, 0, 128}, {255, 0, 0, 128}},
        {"opaque over clear", {0, 0, 0, 0}, {1, 2, 3, 255}, {1, 2, 3, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image target = Image::new_rgba(2, 1, c.below);
        // Only (1, 0) is covered, so (0, 0) must keep its colour.
        target.blend(Image::new_rgba(1, 1, c.over), 1, 0);
        EXPECT_EQ(target.get_rgba(1, 0), c.expected);
        EXPECT_EQ(target.get_rgba(0, 0), c.below);
    }
}

}  // namespace
