/*
 * Reads individual pixels from Cairo ARGB32 image surfaces. Canvas pairs a new, fully transparent
 * surface with a context that draws on it.
 */
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lanternox_test {

// The ARGB32 word of one pixel.
inline uint32_t pixel_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    // Flushing writes any pending drawing to memory before the raw read.
    surface->flush();
    uint32_t word;
    // Byte offset is y*stride + x*4; e.g. stride 400 at (3,2) gives 812. memcpy avoids unaligned
    // access.
    std::memcpy(&word, surface->get_data() + y * surface->get_stride() + x * 4, sizeof word);
    return word;
}

inline uint8_t alpha_at(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
    // In a native-endian ARGB32 word, alpha is the top byte.
    return static_cast<uint8_t>(pixel_at(surface, x, y) >> 24);
}

// A transparent canvas and a context on it.
struct Canvas {
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    Cairo::RefPtr<Cairo::Context> ctx;
    Canvas(int width, int height)
        : surface(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height)),
          ctx(Cairo::Context::create(surface)) {}
};

}  // namespace lanternox_test
