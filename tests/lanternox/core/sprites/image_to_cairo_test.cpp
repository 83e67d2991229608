/*
 * Checks how an lximage image becomes a Cairo image surface. Pixels become premultiplied ARGB32
 * words in native byte order, and a surface Cairo paints converts back to the same image. Indexed
 * images take their colours from the palette. RGB24 keeps only the premultiplied colour, other
 * formats raise an AssertionError, and an empty image gives an empty surface.
 */
#include "lanternox/core/sprites/image_to_cairo.h"

#include <gtest/gtest.h>

#include <cairomm/context.h>

#include <cstdint>
#include <cstring>

#include "lanternox/core/types/assertion_error.h"

namespace {

using lanternox::image_to_cairo_surface;

// Reads the pixel at (x, y) as one 32-bit word: the row starts at y times the stride, and each
// pixel is 4 bytes. The memcpy yields the word in native order, the order Cairo uses for ARGB32,
// so alpha is always the top byte. For (1, 0) the offset is 0 * stride + 4.
uint32_t pixel_word(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    uint32_t word;
    std::memcpy(&word, surface->get_data() + y * surface->get_stride() + x * 4, sizeof word);
    return word;
}

TEST(ImageToCairoTest, PixelsArePremultipliedNativeArgbWords) {
    auto image = lximage::Image::new_rgba(3, 2);
    image.set_rgba(0, 0, {255, 0, 0, 255});
    image.set_rgba(1, 0, {0, 255, 0, 128});
    image.set_rgba(2, 0, {200, 100, 50, 0});
    image.set_rgba(0, 1, {255, 255, 255, 51});
    image.set_rgba(1, 1, {10, 20, 30, 255});
    image.set_rgba(2, 1, {100, 200, 250, 200});

    auto surface = image_to_cairo_surface(image);
    ASSERT_EQ(surface->get_format(), Cairo::FORMAT_ARGB32);
    ASSERT_EQ(surface->get_width(), 3);
    ASSERT_EQ(surface->get_height(), 2);
    // An opaque pixel keeps its colour: alpha 0xff, then red 0xff, green 0, blue 0.
    EXPECT_EQ(pixel_word(surface, 0, 0), 0xffff0000u);
    EXPECT_EQ(pixel_word(surface, 1, 0), 0x80008000u);  // 255 * 128 / 255 = 128
    EXPECT_EQ(pixel_word(surface, 2, 0), 0x00000000u);  // colour of a transparent pixel drops out
    EXPECT_EQ(pixel_word(surface, 0, 1), 0x33333333u);  // 255 * 51 / 255 = 51
    // 10, 20, 30 at full alpha stay 0x0a, 0x14, 0x1e; the last case shows rounding to nearest,
    // 156.9 becoming 0x9d (157).
    EXPECT_EQ(pixel_word(surface, 1, 1), 0xff0a141eu);
    // 100 * 200 / 255 = 78.4, 200 * 200 / 255 = 156.9, 250 * 200 / 255 = 196.1
    EXPECT_EQ(pixel_word(surface, 2, 1), 0xc84e9dc4u);
}

TEST(ImageToCairoTest, CairoDrawsTheSurfaceAsTheImageLooks) {
    // An odd width, so a stride with padding would show as sheared rows.
    auto image = lximage::Image::new_rgba(5, 3);
    // Red varies by column and green by row, so a sheared, swapped or mirrored row gives different
    // values.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            image.set_rgba(x, y, {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 7, 255});
        }
    }
    auto target = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 5, 3);
    auto ctx = Cairo::Context::create(target);
    ctx->set_source(image_to_cairo_surface(image), 0, 0);
    ctx->paint();
    // Flushes Cairo's pending drawing into the surface data before it is read back.
    target->flush();
    // The round trip can compare equal only because every alpha is 255; at a lower alpha,
    // premultiplying would lose colour precision.
    EXPECT_EQ(lanternox::cairo_surface_to_image(target), image);
}

TEST(ImageToCairoTest, IndexedImagesRgb24AndUnsupportedFormats) {
    // Palette entry 0 is fully transparent and entry 1 opaque; pixel (1, 0) is never set here and
    // is expected to show entry 1.
    auto indexed = lximage::Image::new_indexed(2, 1, {{0, 0, 0, 0}, {9, 8, 7, 255}}, 1);
    indexed.set_index(0, 0, 0);
    auto surface = image_to_cairo_surface(indexed);
    // Index 0 gives the all-zero word, because the colour is multiplied by alpha 0.
    EXPECT_EQ(pixel_word(surface, 0, 0), 0u);
    EXPECT_EQ(pixel_word(surface, 1, 0), 0xff090807u);

    // RGB24 shows the image over black: the colour premultiplied, so the hidden colour of a
    // transparent pixel never shows.
    auto half = lximage::Image::new_rgba(3, 1, {40, 80, 120, 10});
    half.set_rgba(1, 0, {200, 100, 50, 0});
    half.set_rgba(2, 0, {9, 8, 7, 255});
    auto rgb = image_to_cairo_surface(half, Cairo::FORMAT_RGB24);
    EXPECT_EQ(rgb->get_format(), Cairo::FORMAT_RGB24);
    // The top byte of an RGB24 word is unused, hence the mask; 40 * 10 / 255 = 1.6 -> 2, 80 * 10 /
    // 255 = 3.1 -> 3, 120 * 10 / 255 = 4.7 -> 5.
    EXPECT_EQ(pixel_word(rgb, 0, 0) & 0xffffffu, 0x020305u);
    EXPECT_EQ(pixel_word(rgb, 1, 0) & 0xffffffu, 0u);
    EXPECT_EQ(pixel_word(rgb, 2, 0) & 0xffffffu, 0x090807u);

    // The message carries the numeric value of the Cairo format enum, so A8 shows as its integer.
    try {
        image_to_cairo_surface(half, Cairo::FORMAT_A8);
        FAIL() << "A8 was accepted";
    } catch (const lanternox::AssertionError& e) {
        EXPECT_EQ(std::string(e.what()), "Unsupported pixel format: " + std::to_string(int(Cairo::FORMAT_A8)));
    }

    // A 0 x 0 image still gives a surface, with width 0.
    auto empty = image_to_cairo_surface(lximage::Image::new_rgba(0, 0));
    EXPECT_EQ(empty->get_width(), 0);
}

}  // namespace
