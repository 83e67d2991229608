/*
 * Encodes RGBA and indexed images with encode_image_to_static_wan_file, parses the bytes back
 * through the WAN handler, and checks the result is a single-frame object sprite whose rendered
 * frame matches the source pixels. Pixels with alpha below 128 are only required to render
 * transparent. Images that are empty, larger than 256 x 256 or have more than 255 colours must be
 * refused with an exact UserValueError message.
 */
#include "lanternox_files/wan/static_wan.h"

#include <gtest/gtest.h>

#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/wan/wan.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox_files {
namespace {

using lximage::Image;
using lximage::Rgba;

// An image of `colors` distinct opaque colours (one per pixel, row-major) with a transparent
// first pixel and one half-transparent pixel.
Image image_with_colors(int width, int height, int colors) {
    // Pixel i + 1 in row-major order gets colour i, so the first pixel keeps the blank image's
    // value; uint8_t(i * 7) wraps, but the first two channels alone keep all 256 colours distinct.
    Image image = Image::new_rgba(width, height);
    for (int i = 0; i < colors; ++i) {
        // Example: width 5, i = 4 gives pixel 5, which is (0, 1).
        image.set_rgba((i + 1) % width, (i + 1) / width, {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 255});
    }
    // Overwrites the last pixel even when a colour landed there; alpha 100 is below the 128 cut
    // the render check applies, so this pixel must come out transparent.
    image.set_rgba(width - 1, height - 1, {200, 10, 10, 100});
    return image;
}

TEST(StaticWan, AnImageBecomesOneFrameThatRendersAsTheImage) {
    struct Case {
        int width, height, colors;
        uint8_t bpp;
    };
    // 15 opaque colours plus transparency fit a 4-bit palette, while 16 need 8 bits.
    for (const Case& c : {Case{5, 4, 15, 4}, Case{17, 16, 16, 8}, Case{256, 256, 255, 8}, Case{1, 1, 0, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.colors));
        Image image = image_with_colors(c.width, c.height, c.colors);
        // In a 1 x 1 image the first and last pixel coincide and the half-transparent write left
        // nothing opaque, so one opaque colour is put back.
        if (c.width == 1) image.set_rgba(0, 0, {1, 2, 3, 255});
        auto wan = FileType::WAN.deserialize(encode_image_to_static_wan_file(image));
        EXPECT_EQ(wan->sprite_type, WanSpriteType::OBJECT);
        EXPECT_EQ(wan->bpp, c.bpp);
        ASSERT_EQ(wan->anim_groups.size(), 1u);
        ASSERT_EQ(wan->anim_groups[0].animations.size(), 1u);
        ASSERT_EQ(wan->anim_groups[0].animations[0].frames.size(), 1u);

        // What the sprite provider shows of an object: the first step of the first animation.
        const WanRenderedFrame shown = wan->render_animation_frame(0, 0, 0);
        // The origin is the bottom centre of the image, e.g. (2, 4) for the 5 x 4 case.
        EXPECT_EQ(shown.origin_x, c.width / 2);
        EXPECT_EQ(shown.origin_y, c.height);
        ASSERT_EQ(shown.image.width(), c.width);
        ASSERT_EQ(shown.image.height(), c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                Rgba expected = image.get_rgba(x, y);
                // Only alpha is compared for pixels expected to be transparent, because their
                // colour channels carry no meaning.
                if (expected.a < 128) expected = {0, 0, 0, 0};
                const Rgba got = shown.image.get_rgba(x, y);
                if (expected.a == 0) {
                    EXPECT_EQ(got.a, 0) << x << "," << y;
                } else {
                    EXPECT_EQ(got, expected) << x << "," << y;
                }
            }
        }
    }
}

TEST(StaticWan, ImagesItCannotHoldAreRefused) {
    struct Case {
        Image image;
        std::string message;
    };
    const Case cases[] = {
        {Image(), "The image has no pixels."},
        {Image::new_rgba(257, 10), "The image is 257 x 10 pixels; an object sprite is at most 256 x 256."},
        {Image::new_rgba(3, 300), "The image is 3 x 300 pixels; an object sprite is at most 256 x 256."},
        {image_with_colors(32, 32, 256), "The image has more than 255 colours; an object sprite holds at most 255."},
    };
    for (const auto& c : cases) {
        try {
            encode_image_to_static_wan_file(c.image);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UserValueError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(StaticWan, AnIndexedImageKeepsItsColours) {
    // Palette entry 0 is transparent and is also the fill index, so unset pixels render
    // transparent.
    Image indexed = Image::new_indexed(4, 2, {{0, 0, 0, 0}, {10, 20, 30, 255}, {40, 50, 60, 255}}, 0);
    indexed.set_index(1, 0, 1);
    indexed.set_index(2, 1, 2);
    auto wan = FileType::WAN.deserialize(encode_image_to_static_wan_file(indexed));
    const auto shown = wan->render_frame(0).image;
    EXPECT_EQ(shown.get_rgba(0, 0).a, 0);
    EXPECT_EQ(shown.get_rgba(1, 0), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(shown.get_rgba(2, 1), (Rgba{40, 50, 60, 255}));
}

}  // namespace
}  // namespace lanternox_files
