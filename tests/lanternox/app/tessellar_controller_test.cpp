/*
 * Checks TessellarController's static helpers: strict whole-number parsing, adding a .png
 * extension to a save path, and stacking two images vertically. The compose tests compare the
 * layout with second_image_top, and every pixel outside both pictures must take the fill colour
 * passed in.
 */
#include "lanternox/app/controller/tessellar_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lanternox {
namespace {

using lximage::Image;
using lximage::Rgba;

TEST(TessellarControllerTest, WholeNumbersAreReadStrictly) {
    // Only digits with one optional leading sign and surrounding spaces are accepted. Fractions,
    // exponents, trailing letters, doubled or detached signs and values beyond int give no value,
    // while 2147483647 still parses.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"14", 14},
        {" 7 ", 7},
        {"+3", 3},
        {"-2", -2},
        {"0", 0},
        {"", {}},
        {"  ", {}},
        {"3.5", {}},
        {"1e2", {}},
        {"12abc", {}},
        {"abc", {}},
        {"+-3", {}},
        {"-+3", {}},
        {"- 3", {}},
        {"99999999999", {}},
        {"+", {}},
        {"2147483647", 2147483647},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(TessellarController::parse_whole_number(text), expected) << '"' << text << '"';
    }
}

TEST(TessellarControllerTest, PngIsAddedWhenTheFileNameHasNoExtension) {
    // Only the last path component is judged, so the dot in my.project is ignored. An existing
    // extension in any case is kept, and a name that only starts with a dot counts as having none.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/user/out", "/home/user/out.png"},
        {"/home/user/my.project/out", "/home/user/my.project/out.png"},
        {"out", "out.png"},
        {"/home/user/out.png", "/home/user/out.png"},
        {"/home/user/out.PNG", "/home/user/out.PNG"},
        {"/home/user/out.jpg", "/home/user/out.jpg"},
        {"/home/user/.hidden", "/home/user/.hidden.png"},
    };
    for (const auto& [chosen, expected] : cases) {
        EXPECT_EQ(TessellarController::with_png_extension(chosen), expected) << chosen;
    }
}

TEST(TessellarControllerTest, ComposedImagesStartTheSecondAtAFreshTileRow) {
    const Rgba transparent{0x12, 0xab, 0x56, 255};
    const Rgba red{200, 0, 0, 255};
    const Rgba blue{0, 0, 200, 128};
    struct Case {
        int first_width, first_height, second_width, second_height;
        int width, top;
    };
    // Each top is the first height rounded up to a multiple of 8: 10 gives 16, 8 stays 8 and 1
    // gives 8. The width is the larger of the two widths.
    const Case cases[] = {
        {10, 10, 20, 12, 20, 16},
        {20, 8, 10, 5, 20, 8},
        {8, 1, 8, 8, 8, 8},
    };
    for (const auto& c : cases) {
        const Image first = Image::new_rgba(c.first_width, c.first_height, red);
        const Image second = Image::new_rgba(c.second_width, c.second_height, blue);
        const Image composed = TessellarController::compose(first, second, transparent);
        ASSERT_EQ(composed.width(), c.width);
        ASSERT_EQ(composed.height(), c.top + c.second_height);
        EXPECT_EQ(TessellarController::second_image_top(first), c.top);
        for (int y = 0; y < composed.height(); ++y) {
            for (int x = 0; x < composed.width(); ++x) {
                Rgba expected = transparent;
                if (x < c.first_width && y < c.first_height) expected = red;
                if (x < c.second_width && y >= c.top) expected = blue;
                ASSERT_EQ(composed.get_rgba(x, y), expected) << c.first_height << ": " << x << "," << y;
            }
        }
    }
}

TEST(TessellarControllerTest, ComposingTakesIndexedPictures) {
    // Both copies are filled with palette index 1. The second copy starts at row 8, so (3, 12)
    // lies inside it and must read back as {4, 5, 6, 255} in a non-indexed result.
    const Image indexed = Image::new_indexed(8, 8, {{1, 2, 3, 255}, {4, 5, 6, 255}}, 1);
    const Image composed = TessellarController::compose(indexed, indexed, {0, 0, 0, 255});
    EXPECT_FALSE(composed.is_indexed());
    EXPECT_EQ(composed.get_rgba(3, 12), (Rgba{4, 5, 6, 255}));
}

}  // namespace
}  // namespace lanternox
