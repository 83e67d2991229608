/*
 * Helpers for map background drawing tests. They read one pixel of a surface back as an Rgb,
 * compare two colours allowing up to 2 per channel for blending rounding, and build a flat 24 x 24
 * chunk surface. Rgb has defaulted equality and prints as "(r, g, b)", so failed gtest comparisons
 * show each channel.
 */
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "lanternox/support/drawing_test_support.h"
#include "lanternox/module/map_bg/drawer.h"

namespace lanternox_test {

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
        return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
};

// An opaque pixel's colour.
inline Rgb rgb_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    const uint32_t word = pixel_at(surface, x, y);
    // The shifts take bits 16–23 as red, 8–15 as green and 0–7 as blue, which is Cairo's ARGB32
    // layout; the alpha byte on top is dropped.
    return {static_cast<int>(word >> 16 & 0xff), static_cast<int>(word >> 8 & 0xff), static_cast<int>(word & 0xff)};
}

// Equal but for the rounding of blending.
inline bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

// A chunk of 24 x 24 pixels in one opaque colour.
inline lanternox::tiled_img::AnimationContext::Surface flat_chunk(Rgb colour) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 24, 24);
    auto ctx = Cairo::Context::create(surface);
    // Cairo takes channels from 0 to 1, so each 0–255 value is divided by 255; for example, 255
    // becomes 1.0.
    ctx->set_source_rgb(colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    ctx->paint();
    return surface;
}

}  // namespace lanternox_test
