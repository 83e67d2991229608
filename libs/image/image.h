#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/error.h"

namespace lximage {

// Wrong use of an image: an operation on the wrong mode, a colour missing from a palette ...
class ImageError : public lxbase::Error {
public:
    using lxbase::Error::Error;
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// An image either in RGBA (4 bytes a pixel, row-major, no padding) or indexed with a palette of
// up to 256 colours (1 byte a pixel). Indexed images keep their palette's size, so a 16-colour
// PNG reads back as 16 colours. Every index of an indexed image is below the palette size when
// it comes from read_png; images built in code may hold any index (to_rgba treats indices
// without a palette entry as transparent black).
class Image {
public:
    enum class Mode { RGBA, INDEXED };

    Image() = default;
    static Image new_rgba(int width, int height, Rgba fill = {0, 0, 0, 0});
    static Image new_indexed(int width, int height, std::vector<Rgba> palette, uint8_t fill = 0);

    int width() const { return w; }
    int height() const { return h; }
    Mode mode() const { return image_mode; }
    bool is_indexed() const { return image_mode == Mode::INDEXED; }
    bool empty() const { return w == 0 || h == 0; }

    // Pixel access; coordinates outside the image or the wrong mode throw ImageError.
    Rgba get_rgba(int x, int y) const;            // for indexed images, the palette colour
    void set_rgba(int x, int y, Rgba c);          // RGBA images only
    uint8_t get_index(int x, int y) const;        // indexed images only
    void set_index(int x, int y, uint8_t index);  // indexed images only

    const std::vector<Rgba>& palette() const { return pal; }
    void set_palette(std::vector<Rgba> palette);  // at most 256 colours
    // Raw pixel rows: RGBA bytes or indices.
    std::span<const uint8_t> data() const { return pixels; }
    std::span<uint8_t> data() { return pixels; }

    Image to_rgba() const;
    // Maps every pixel to the palette entry of exactly its colour; throws ImageError naming the
    // first pixel whose colour is not in the palette. Fully transparent pixels map to index 0
    // when no exact entry exists.
    Image to_indexed(const std::vector<Rgba>& palette) const;
    // The part of the image inside the rectangle; parts outside the image are cut off, and a
    // rectangle that misses the image entirely gives an empty (0x0) image.
    Image crop(int x, int y, int width, int height) const;
    // Copies `source` with its top-left corner at (x, y), clipped to this image. Both must have
    // the same mode; an indexed paste copies indices and keeps this image's palette.
    void paste(const Image& source, int x, int y);
    // Composites `source` over this image with its top-left corner at (x, y), clipped to this
    // image: each pixel is covered by the source pixel as far as its alpha goes (an opaque
    // one replaces it, a clear one leaves it). In premultiplied colours with cairo's rounding: the
    // mixing is the one of cairo's OVER. Both must be RGBA; ImageError otherwise.
    void blend(const Image& source, int x, int y);

    // PNG: reading keeps an indexed PNG indexed with its palette and transparency; every other
    // PNG becomes RGBA. Malformed data throws lxbase::FormatError ("PNG"); files that cannot be
    // opened, read or written throw std::filesystem::filesystem_error.
    static Image read_png(std::span<const uint8_t> bytes);
    static Image read_png_file(const std::filesystem::path& path);
    // Indexed images are written as palette PNGs; indices past the palette's end get transparent
    // black entries, as to_rgba shows them.
    std::vector<uint8_t> to_png() const;
    void save_png(const std::filesystem::path& path) const;

    friend bool operator==(const Image&, const Image&) = default;

    // PNGs wider or higher than this are refused before any pixel memory is allocated.
    static constexpr int MAX_PNG_SIDE = 16384;

private:
    size_t offset_of(int x, int y) const;  // throws ImageError outside the image

    int w = 0, h = 0;
    Mode image_mode = Mode::RGBA;
    std::vector<uint8_t> pixels;
    std::vector<Rgba> pal;
};

}  // namespace lximage
