/*
 * Copies pixels between RGBA images and cairo image surfaces, converting between straight and
 * premultiplied alpha one pixel at a time. Both directions accept only ARGB32 and RGB24, treat
 * each surface pixel as one native-endian 32-bit word, and step rows by the surface's stride
 * rather than by width times four.
 */
#include "lanternox/core/sprites/image_to_cairo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "lanternox/core/types/assertion_error.h"

namespace lanternox {

namespace {

void check_format(Cairo::Format format) {
    if (format != Cairo::FORMAT_ARGB32 && format != Cairo::FORMAT_RGB24) {
        throw AssertionError("Unsupported pixel format: " + std::to_string(static_cast<int>(format)));
    }
}

// Rounded like cairo's own premultiplication, so converting back and forth is stable.
uint32_t premultiply(uint32_t channel, uint32_t alpha) {
    // Divides by 255 with rounding through the shift: channel 255 at alpha 128 gives t 32768, then
    // (32768 + 128) >> 8 = 128; alpha 0 always gives 0.
    uint32_t t = channel * alpha + 0x80;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> image_to_cairo_surface(const lximage::Image& image, Cairo::Format format) {
    check_format(format);
    // Palette images are expanded to RGBA first and converted by the same path.
    if (image.is_indexed()) return image_to_cairo_surface(image.to_rgba(), format);

    const int width = image.width();
    const int height = image.height();
    auto surface = Cairo::ImageSurface::create(format, width, height);
    if (width == 0 || height == 0) return surface;
    // Flushing finishes cairo's pending drawing before the bytes are written directly; mark_dirty
    // below tells cairo they changed.
    surface->flush();
    unsigned char* base = surface->get_data();
    const int stride = surface->get_stride();
    const uint8_t* source = image.data().data();
    // RGB24 gets the same words: cairo ignores their top byte, so a pixel shows as it would over
    // black (a transparent one is black).
    for (int y = 0; y < height; ++y) {
        unsigned char* row = base + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // The source is read as tightly packed RGBA, four bytes per pixel with no row padding.
            const uint8_t* p = source + (static_cast<size_t>(y) * width + x) * 4;
            const uint32_t a = p[3];
            // One native-endian word per pixel: cairo's ARGB32 is defined that way, not by bytes.
            const uint32_t pixel =
                a << 24 | premultiply(p[0], a) << 16 | premultiply(p[1], a) << 8 | premultiply(p[2], a);
            std::memcpy(row + static_cast<ptrdiff_t>(x) * 4, &pixel, sizeof pixel);
        }
    }
    surface->mark_dirty();
    return surface;
}

lximage::Image cairo_surface_to_image(const Cairo::RefPtr<Cairo::ImageSurface>& surface) {
    if (!surface) throw AssertionError("No surface to convert.");
    const Cairo::Format format = surface->get_format();
    check_format(format);
    const int width = surface->get_width();
    const int height = surface->get_height();
    auto image = lximage::Image::new_rgba(width, height);
    if (width == 0 || height == 0) return image;
    surface->flush();
    const unsigned char* base = surface->get_data();
    const int stride = surface->get_stride();
    uint8_t* target = image.data().data();
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = base + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + static_cast<ptrdiff_t>(x) * 4, sizeof pixel);
            // RGB24 has no alpha, so every pixel reads as opaque and the division below returns
            // the stored channel.
            const uint32_t a = format == Cairo::FORMAT_ARGB32 ? pixel >> 24 : 255;
            uint8_t* p = target + (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                // c 0, 1 and 2 take the red, green and blue bytes at shifts 16, 8 and 0.
                const uint32_t premultiplied = (pixel >> (16 - 8 * c)) & 0xff;
                // Rounds the un-premultiplication and caps it at 255 for channels above alpha:
                // premultiplied 128 at alpha 128 gives (32640 + 64) / 128 = 255; alpha 0 gives
                // black.
                p[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (premultiplied * 255 + a / 2) / a));
            }
            p[3] = static_cast<uint8_t>(a);
        }
    }
    return image;
}

}  // namespace lanternox
