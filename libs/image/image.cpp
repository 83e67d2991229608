/*
 * Keeps an image either as four RGBA bytes a pixel or as one palette index a pixel, and gives
 * pixel access, conversion between the two modes, cropping, copying and alpha compositing. Every
 * checked pixel access goes through offset_of, which throws outside the image and returns the
 * row-major pixel number that each mode scales by its bytes a pixel. crop builds a blank image of
 * the clipped size and fills it by pasting the source at a negative offset, so paste's clipping
 * does the work. to_indexed matches colours exactly through a hash of packed RGBA values, and
 * blend mixes in premultiplied colours before dividing back.
 */
#include "image/image.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace lximage {

namespace {

// Packs the channels into one key, r in the low byte and a in the high byte, so two colours get
// the same key exactly when all four channels match; to_indexed hashes on it.
uint32_t pack(Rgba c) {
    return uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 | uint32_t{c.a} << 24;
}

// Only negative sizes are refused; a zero width or height is accepted and gives an image with no
// pixel bytes.
void check_size(int width, int height) {
    if (width < 0 || height < 0) {
        throw ImageError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is negative");
    }
}

}  // namespace

Image Image::new_rgba(int width, int height, Rgba fill) {
    check_size(width, height);
    Image img;
    img.w = width;
    img.h = height;
    img.image_mode = Mode::RGBA;
    // Multiplied in size_t so that a large size such as 50000x50000 does not overflow int before
    // the resize.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    img.pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        img.pixels[i * 4] = fill.r;
        img.pixels[i * 4 + 1] = fill.g;
        img.pixels[i * 4 + 2] = fill.b;
        img.pixels[i * 4 + 3] = fill.a;
    }
    return img;
}

// set_palette refuses more than 256 colours before any pixel is allocated; fill is not checked
// against the palette, so an index past its end is stored and reads back as transparent black.
Image Image::new_indexed(int width, int height, std::vector<Rgba> palette, uint8_t fill) {
    check_size(width, height);
    Image img;
    img.w = width;
    img.h = height;
    img.image_mode = Mode::INDEXED;
    img.set_palette(std::move(palette));
    img.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    return img;
}

// Returns a pixel number, not a byte offset: RGBA callers multiply by 4. For example (3, 2) in a
// 10-wide image gives 2 * 10 + 3 = 23, which is bytes 92 to 95 of an RGBA image.
size_t Image::offset_of(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) {
        throw ImageError("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                         std::to_string(w) + "x" + std::to_string(h) + " image");
    }
    return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
}

Rgba Image::get_rgba(int x, int y) const {
    const size_t at = offset_of(x, y);
    if (image_mode == Mode::INDEXED) {
        const uint8_t index = pixels[at];
        // An index without a palette entry reads as transparent black, the same rule to_rgba
        // applies.
        return index < pal.size() ? pal[index] : Rgba{0, 0, 0, 0};
    }
    const uint8_t* p = &pixels[at * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::set_rgba(int x, int y, Rgba c) {
    if (image_mode != Mode::RGBA) throw ImageError("set_rgba on an indexed image");
    uint8_t* p = &pixels[offset_of(x, y) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

uint8_t Image::get_index(int x, int y) const {
    if (image_mode != Mode::INDEXED) throw ImageError("get_index on an RGBA image");
    return pixels[offset_of(x, y)];
}

void Image::set_index(int x, int y, uint8_t index) {
    if (image_mode != Mode::INDEXED) throw ImageError("set_index on an RGBA image");
    pixels[offset_of(x, y)] = index;
}

void Image::set_palette(std::vector<Rgba> palette) {
    if (palette.size() > 256) {
        throw ImageError("a palette holds at most 256 colours, not " + std::to_string(palette.size()));
    }
    pal = std::move(palette);
}

Image Image::to_rgba() const {
    if (image_mode == Mode::RGBA) return *this;
    Image out = new_rgba(w, h);
    // An indexed image has one byte a pixel, so i is both the pixel number and its index, and i *
    // 4 is its byte offset in the RGBA output.
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t index = pixels[i];
        const Rgba c = index < pal.size() ? pal[index] : Rgba{0, 0, 0, 0};
        out.pixels[i * 4] = c.r;
        out.pixels[i * 4 + 1] = c.g;
        out.pixels[i * 4 + 2] = c.b;
        out.pixels[i * 4 + 3] = c.a;
    }
    return out;
}

Image Image::to_indexed(const std::vector<Rgba>& palette) const {
    Image out = new_indexed(w, h, palette);
    // The first entry of a colour wins, so palettes with duplicates map predictably.
    std::unordered_map<uint32_t, uint8_t> lookup;
    // new_indexed above has already refused palettes of more than 256 colours, so i always fits
    // the uint8_t cast.
    for (size_t i = 0; i < palette.size(); ++i) lookup.emplace(pack(palette[i]), static_cast<uint8_t>(i));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = get_rgba(x, y);
            auto found = lookup.find(pack(c));
            uint8_t index = 0;
            if (found != lookup.end()) {
                index = found->second;
            } else if (c.a != 0 || palette.empty()) {
                throw ImageError("colour (" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
                                 std::to_string(c.b) + ", " + std::to_string(c.a) + ") of pixel (" + std::to_string(x) +
                                 ", " + std::to_string(y) + ") is not in the palette");
            }
            out.pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = index;
        }
    }
    return out;
}

Image Image::crop(int x, int y, int width, int height) const {
    // 64-bit arithmetic: callers may pass rectangles far outside the image.
    const int64_t x0 = std::clamp<int64_t>(x, 0, w);
    const int64_t y0 = std::clamp<int64_t>(y, 0, h);
    const int64_t x1 = std::clamp<int64_t>(int64_t{x} + std::max(width, 0), 0, w);
    const int64_t y1 = std::clamp<int64_t>(int64_t{y} + std::max(height, 0), 0, h);
    int cw = static_cast<int>(std::max<int64_t>(x1 - x0, 0));
    int ch = static_cast<int>(std::max<int64_t>(y1 - y0, 0));
    if (cw == 0 || ch == 0) cw = ch = 0;  // nothing in common: an empty image, not a 0xN strip
    Image out = image_mode == Mode::INDEXED ? new_indexed(cw, ch, pal) : new_rgba(cw, ch);
    // Pasting the whole image at (-x0, -y0) puts its pixel (x0, y0) at the output's origin, and
    // paste clips away everything outside the output; an indexed crop keeps the full palette
    // through new_indexed.
    out.paste(*this, static_cast<int>(-x0), static_cast<int>(-y0));
    return out;
}

// Clips the source rectangle to this image and copies it one row at a time with copy_n, which
// works because both images are row-major without padding and share a bytes-a-pixel count.
void Image::paste(const Image& source, int x, int y) {
    if (source.image_mode != image_mode) throw ImageError("paste between an RGBA and an indexed image");
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + source.w, w);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + source.h, h);
    // No overlap: the source lies wholly outside this image or one of them is empty.
    if (x1 <= x0 || y1 <= y0) return;
    const size_t bpp = image_mode == Mode::RGBA ? 4 : 1;
    const size_t row_bytes = static_cast<size_t>(x1 - x0) * bpp;
    for (int64_t ty = y0; ty < y1; ++ty) {
        // The source row is ty - y and its column x0 - x; both are never negative since x0 >= x
        // and ty >= y0 >= y.
        const size_t src =
            (static_cast<size_t>(ty - y) * static_cast<size_t>(source.w) + static_cast<size_t>(x0 - x)) * bpp;
        const size_t dst = (static_cast<size_t>(ty) * static_cast<size_t>(w) + static_cast<size_t>(x0)) * bpp;
        std::copy_n(source.pixels.begin() + static_cast<std::ptrdiff_t>(src), row_bytes,
                    pixels.begin() + static_cast<std::ptrdiff_t>(dst));
    }
}

namespace {

// channel * alpha / 255, rounded as cairo rounds its premultiplied colours.
uint32_t mul_255(uint32_t channel, uint32_t alpha) {
    // Divides by 255 with rounding, using shifts. E.g. 200 * 100: t = 20128, t >> 8 = 78, (20128 +
    // 78) >> 8 = 78, and 20000 / 255 is 78.4; 255 * 255 gives 255 exactly.
    const uint32_t t = channel * alpha + 0x80;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

// Skips fully transparent source pixels, copies opaque ones as they are, and mixes only pixels
// with alpha from 1 to 254.
void Image::blend(const Image& source, int x, int y) {
    if (source.image_mode != Mode::RGBA || image_mode != Mode::RGBA) throw ImageError("blend of an indexed image");
    const int64_t x0 = std::max<int64_t>(x, 0);
    const int64_t y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t{x} + source.w, w);
    const int64_t y1 = std::min<int64_t>(int64_t{y} + source.h, h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t ty = y0; ty < y1; ++ty) {
        const size_t source_row = static_cast<size_t>(ty - y) * static_cast<size_t>(source.w);
        const uint8_t* in = &source.pixels[(source_row + static_cast<size_t>(x0 - x)) * 4];
        uint8_t* out = &pixels[(static_cast<size_t>(ty) * static_cast<size_t>(w) + static_cast<size_t>(x0)) * 4];
        for (int64_t tx = x0; tx < x1; ++tx, in += 4, out += 4) {
            const uint32_t alpha = in[3];
            if (alpha == 0) continue;
            if (alpha == 255) {
                std::copy_n(in, 4, out);
                continue;
            }
            // Over in premultiplied colours, then back.
            const uint32_t below = out[3];
            // Result alpha is a + below * (255 - a) / 255; e.g. source alpha 128 over an opaque
            // pixel gives 128 + 127 = 255.
            const uint32_t mixed_alpha = std::min<uint32_t>(255, alpha + mul_255(below, 255 - alpha));
            for (int c = 0; c < 3; ++c) {
                const uint32_t over = mul_255(in[c], alpha);
                const uint32_t under = mul_255(mul_255(out[c], below), 255 - alpha);
                const uint32_t mixed = std::min<uint32_t>(255, over + under);
                // Divides the premultiplied sum back by the result alpha with rounding;
                // mixed_alpha is at least alpha, which is at least 1 here, so this never divides
                // by zero. E.g. (255,0,0,128) over (0,0,255,255): red 128, blue (127 * 255 + 127)
                // / 255 = 127, result (128,0,127,255).
                out[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (mixed * 255 + mixed_alpha / 2) / mixed_alpha));
            }
            // The old destination alpha was saved in below before the channel loop, since each
            // channel needs it and only now is it replaced.
            out[3] = static_cast<uint8_t>(mixed_alpha);
        }
    }
}

}  // namespace lximage
