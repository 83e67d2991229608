/*
 * Converts the banner icon between its stored form and lximage images. The stored form is 4-bit
 * indices packed in 8x8 tiles plus a 16-entry BGR555 palette. byte_of and set_pixel map a pixel to
 * its byte and nibble, and pixel reads it back the same way. to_image widens every 5-bit channel
 * to 8 bits. from_image either copies an indexed image's indices and palette directly, or collects
 * the distinct BGR555 colours of any other image and numbers them from 1.
 */
#include "lanternox_files/banner/banner_icon.h"

#include <algorithm>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

namespace {

// Each 8x8 tile takes 32 bytes, and tiles run four to a row. For example, (9, 2) is in tile 0*4+1
// = 1 at in_tile 2*8+1 = 17, so byte 32+8 = 40, high nibble.
size_t byte_of(int x, int y) {
    size_t tile = static_cast<size_t>((y / 8) * (BannerIcon::SIZE / 8) + x / 8);
    size_t in_tile = static_cast<size_t>((y % 8) * 8 + x % 8);
    return tile * 32 + in_tile / 2;
}

// Even x writes the low nibble and odd x the high one, keeping the other nibble. index must be
// below 16.
void set_pixel(BannerIcon::Bitmap& bitmap, int x, int y, uint8_t index) {
    uint8_t& byte = bitmap[byte_of(x, y)];
    byte =
        (x % 2 == 0) ? static_cast<uint8_t>((byte & 0xF0) | index) : static_cast<uint8_t>((byte & 0x0F) | (index << 4));
}

// 5-bit channels widen so that narrowing again gives the same value back.
uint8_t widen(uint16_t channel) {
    // The top bits are copied into the low ones, so 31 gives 248|7 = 255 and 0 gives 0. Shifting
    // right by 3 gives the 5-bit value back.
    return static_cast<uint8_t>((channel << 3) | (channel >> 2));
}

lximage::Rgba to_rgba(uint16_t bgr555) {
    // Red is in the low five bits and blue in the top five.
    return {widen(bgr555 & 0x1F), widen((bgr555 >> 5) & 0x1F), widen((bgr555 >> 10) & 0x1F), 255};
}

uint16_t to_bgr555(lximage::Rgba c) {
    // The low three bits of each channel are dropped, and alpha is not stored.
    return static_cast<uint16_t>((c.r >> 3) | ((c.g >> 3) << 5) | ((c.b >> 3) << 10));
}

}  // namespace

uint8_t BannerIcon::pixel(int x, int y) const {
    uint8_t byte = tiles[byte_of(x, y)];
    return x % 2 == 0 ? byte & 0x0F : byte >> 4;
}

lximage::Image BannerIcon::to_image() const {
    std::vector<lximage::Rgba> palette;
    for (uint16_t colour : colours) palette.push_back(to_rgba(colour));
    // Only entry 0 loses its alpha; its RGB value is kept.
    palette[0].a = 0;
    lximage::Image image = lximage::Image::new_indexed(SIZE, SIZE, std::move(palette));
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) image.set_index(x, y, pixel(x, y));
    }
    return image;
}

void BannerIcon::from_image(const lximage::Image& image) {
    if (image.width() != SIZE || image.height() != SIZE) {
        throw UserValueError(f("The icon must be {size}x{size} pixels; this image is {width}x{height}.",
                               fmt::arg("size", SIZE), fmt::arg("width", image.width()),
                               fmt::arg("height", image.height())));
    }
    Bitmap new_tiles{};
    Palette new_colours{};

    // The direct path needs an indexed image with at most 16 palette entries, and every pixel
    // index must point inside that palette.
    bool direct = image.is_indexed() && image.palette().size() <= COLOURS;
    for (size_t i = 0; direct && i < SIZE * SIZE; ++i) direct = image.data()[i] < image.palette().size();
    if (direct) {
        // Entries past the image's palette stay 0. Alpha is dropped, so an opaque entry 0 still
        // becomes the transparent colour.
        for (size_t i = 0; i < image.palette().size(); ++i) new_colours[i] = to_bgr555(image.palette()[i]);
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) set_pixel(new_tiles, x, y, image.get_index(x, y));
        }
    } else {
        // Colours count as the icon stores them: two colours that differ only below 5 bits per
        // channel are one colour of the icon.
        lximage::Image rgba = image.is_indexed() ? image.to_rgba() : image;
        std::vector<uint16_t> opaque;  // in order of first appearance; index = colour index - 1
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                lximage::Rgba c = rgba.get_rgba(x, y);
                // Only alpha 0 counts as transparent. A partly transparent pixel is kept as an
                // opaque colour.
                if (c.a == 0) continue;
                uint16_t colour = to_bgr555(c);
                if (std::find(opaque.begin(), opaque.end(), colour) == opaque.end()) opaque.push_back(colour);
            }
        }
        // Index 0 is reserved, so 15 distinct colours is the most. A 16th throws before anything
        // is replaced.
        if (opaque.size() + 1 > COLOURS) {
            throw UserValueError(
                f("The icon can have at most {max} colours, the first of them transparent; this "
                  "image needs {count}.",
                  fmt::arg("max", COLOURS), fmt::arg("count", opaque.size() + 1)));
        }
        std::copy(opaque.begin(), opaque.end(), new_colours.begin() + 1);
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                lximage::Rgba c = rgba.get_rgba(x, y);
                uint8_t index = 0;
                if (c.a != 0)
                    index = static_cast<uint8_t>(
                        1 + (std::find(opaque.begin(), opaque.end(), to_bgr555(c)) - opaque.begin()));
                set_pixel(new_tiles, x, y, index);
            }
        }
    }
    // The icon is assigned only here, so an error thrown above leaves the old icon.
    tiles = new_tiles;
    colours = new_colours;
}

}  // namespace lanternox_files
