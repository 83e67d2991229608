/*
 * Builds derived sprite images: edge masks from alpha, white outlines, striped placeholders, and
 * RGBA copies of indexed item icons. outline_alpha feeds both monster_outline and
 * actor_placeholder, and indexed inputs are expanded to RGBA before their pixels are read.
 */
#include "lanternox/core/sprites/sprite_image_ops.h"

#include <algorithm>

namespace lanternox::sprite_image_ops {

namespace {

lximage::Image as_rgba(const lximage::Image& image) {
    return image.is_indexed() ? image.to_rgba() : image;
}

}  // namespace

std::vector<uint8_t> outline_alpha(const lximage::Image& image) {
    const lximage::Image rgba = as_rgba(image);
    const int width = rgba.width();
    const int height = rgba.height();
    const auto pixels = rgba.data();
    // Out-of-bounds neighbours read as transparent, so opaque pixels on the image border count as
    // edges.
    auto alpha_at = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[(static_cast<size_t>(y) * width + x) * 4 + 3];
    };
    std::vector<uint8_t> edges(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Eight times the centre minus its eight neighbours, clamped: an opaque pixel among
            // opaque ones gives 0, one with a single transparent neighbour gives 8*255 - 7*255 =
            // 255, and transparent pixels go negative to 0, so edges lie on the shape's inner rim.
            int sum = 8 * alpha_at(x, y);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx != 0 || dy != 0) sum -= alpha_at(x + dx, y + dy);
                }
            }
            edges[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::clamp(sum, 0, 255));
        }
    }
    return edges;
}

lximage::Image monster_outline(const lximage::Image& sprite) {
    const std::vector<uint8_t> edges = outline_alpha(sprite);
    auto outline = lximage::Image::new_rgba(sprite.width(), sprite.height(), {255, 255, 255, 255});
    auto pixels = outline.data();
    // edges has one byte per pixel and the image four, so index i sets the alpha byte of pixel i.
    for (size_t i = 0; i < edges.size(); ++i) pixels[i * 4 + 3] = edges[i];
    return outline;
}

lximage::Image actor_placeholder(const lximage::Image& sprite, const lximage::Image& stripes_image) {
    const lximage::Image shape = as_rgba(sprite);
    const lximage::Image stripes = as_rgba(stripes_image);
    const int width = shape.width();
    const int height = shape.height();
    const std::vector<uint8_t> edges = outline_alpha(shape);
    auto result = lximage::Image::new_rgba(width, height);
    // With no stripes the new blank image is returned, which also keeps the modulo below from
    // dividing by zero.
    if (stripes.empty()) return result;

    const auto shape_pixels = shape.data();
    const auto stripe_pixels = stripes.data();
    auto out = result.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // The stripe image is tiled by wrapping x and y.
            const size_t s = (static_cast<size_t>(y % stripes.height()) * stripes.width() + x % stripes.width()) * 4;
            // White pasted over the stripes through the outline as mask, every channel blended.
            const int mask = edges[i];
            uint8_t* p = &out[i * 4];
            for (int c = 0; c < 4; ++c) {
                p[c] = static_cast<uint8_t>((255 * mask + stripe_pixels[s + c] * (255 - mask) + 127) / 255);
            }
            p[3] = shape_pixels[i * 4 + 3];
            // Reddish results become transparent: a red stripe at mask 128 blends to green 128 and
            // is cut out, while at mask 200 its green reaches 200 and it stays.
            if (p[0] > 200 && p[1] < 200 && p[2] < 200) {
                p[0] = p[1] = p[2] = 255;
                p[3] = 0;
            }
        }
    }
    return result;
}

lximage::Image make_stripes_image() {
    constexpr int SIZE = 8;
    auto stripes = lximage::Image::new_rgba(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            // Diagonal bands four pixels wide: (0,0) and (7,1) are dark, (4,0) is red.
            const bool dark = (x + y) % SIZE < SIZE / 2;
            stripes.set_rgba(x, y, dark ? lximage::Rgba{120, 128, 146, 255} : lximage::Rgba{255, 0, 0, 255});
        }
    }
    return stripes;
}

lximage::Image item_icon_to_rgba(const lximage::Image& indexed) {
    if (!indexed.is_indexed()) return indexed;
    auto rgba = lximage::Image::new_rgba(indexed.width(), indexed.height());
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            const uint8_t index = indexed.get_index(x, y);
            lximage::Rgba colour = index < indexed.palette().size() ? indexed.palette()[index] : lximage::Rgba{};
            // Alpha comes from the index alone: 0, 16, 32 and every other multiple of 16 are
            // transparent, the rest opaque; indexes past the palette take a default Rgba.
            colour.a = index % 16 == 0 ? 0 : 255;
            rgba.set_rgba(x, y, colour);
        }
    }
    return rgba;
}

}  // namespace lanternox::sprite_image_ops
