#pragma once

#include <array>
#include <cstdint>

namespace lximage {
class Image;
}

namespace lanternox_files {

// The game's icon on the system menu: 32x32 pixels of 4-bit colour indices in 8x8 tiles, and 16
// colours in BGR555. Colour 0 is transparent.
class BannerIcon {
public:
    static constexpr int SIZE = 32;
    static constexpr int COLOURS = 16;
    using Bitmap = std::array<uint8_t, SIZE * SIZE / 2>;  // tiles row by row, low nibble first
    using Palette = std::array<uint16_t, COLOURS>;

    BannerIcon() = default;
    BannerIcon(const Bitmap& bitmap, const Palette& palette) : tiles(bitmap), colours(palette) {}

    const Bitmap& bitmap() const { return tiles; }
    const Palette& palette() const { return colours; }
    uint8_t pixel(int x, int y) const;  // the colour index at (x, y), 0 <= x, y < 32

    // The icon as an indexed 32x32 image with its 16 colours, colour 0 fully transparent.
    lximage::Image to_image() const;

    // Replaces the icon from an image of 32x32 pixels. An indexed image with at most 16 palette
    // entries keeps its indices and palette (index 0 becomes the transparent colour). Any other
    // image is reduced to the colours the icon stores: fully transparent pixels become colour 0,
    // each other colour gets its own index, so at most 15 of them fit. An image that does not
    // fit throws UserValueError saying why, and the icon stays as it was.
    void from_image(const lximage::Image& image);

    friend bool operator==(const BannerIcon&, const BannerIcon&) = default;

private:
    Bitmap tiles{};
    Palette colours{};
};

}  // namespace lanternox_files
