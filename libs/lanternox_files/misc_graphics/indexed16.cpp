/*
 * Converts any image into 16-colour form: a palette of exactly 16 opaque colours plus one index
 * per pixel. It also converts back and packs or unpacks indices two to a byte. Indexed images
 * whose indices are all below 16 keep their palette order. Every other image is flattened to RGBA,
 * and its palette is built in the order colours first appear, scanning rows from the top.
 */
#include "lanternox_files/misc_graphics/indexed16.h"

#include <algorithm>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

Indexed16 to_indexed16(const lximage::Image& image) {
    Indexed16 out;
    out.pixels.reserve(static_cast<size_t>(image.width()) * static_cast<size_t>(image.height()));
    if (image.is_indexed()) {
        const auto data = image.data();
        // An indexed image that uses even one index of 16 or more, such as 20, skips this branch
        // and is requantised from its RGBA form.
        if (std::all_of(data.begin(), data.end(), [](uint8_t index) { return index < 16; })) {
            out.palette = image.palette();
            // resize also cuts a longer palette down to 16 entries. This is harmless here because
            // no pixel refers past index 15.
            out.palette.resize(16, {0, 0, 0, 255});
            for (auto& colour : out.palette) colour.a = 255;
            out.pixels.assign(data.begin(), data.end());
            return out;
        }
    }
    const lximage::Image rgba = image.to_rgba();
    for (int y = 0; y < rgba.height(); ++y) {
        for (int x = 0; x < rgba.width(); ++x) {
            lximage::Rgba colour = rgba.get_rgba(x, y);
            colour.a = 255;
            // Alpha has already been forced to 255, so two colours that differ only in alpha share
            // one palette entry.
            auto found = std::find(out.palette.begin(), out.palette.end(), colour);
            if (found == out.palette.end()) {
                // A 16th distinct colour still fits; only the 17th new colour throws.
                if (out.palette.size() == 16) throw UserValueError("The image has more than 16 colours.");
                out.palette.push_back(colour);
                found = out.palette.end() - 1;
            }
            out.pixels.push_back(static_cast<uint8_t>(found - out.palette.begin()));
        }
    }
    // If 3 colours were found, entries 3 to 15 are filled with opaque black.
    out.palette.resize(16, {0, 0, 0, 255});
    return out;
}

lximage::Image from_indexed16(int width, int height, const Indexed16& indexed) {
    auto image = lximage::Image::new_indexed(width, height, indexed.palette);
    auto data = image.data();
    // Copies only as many indices as both the image and the pixels vector hold.
    std::copy_n(indexed.pixels.begin(), std::min(data.size(), indexed.pixels.size()), data.begin());
    return image;
}

std::vector<uint8_t> pack_nibbles(const std::vector<uint8_t>& pixels) {
    // The first pixel of each pair goes in the low nibble: pixels 3 and 10 pack to 0xA3. With an
    // odd count, the last pixel is left out.
    std::vector<uint8_t> packed(pixels.size() / 2);
    for (size_t i = 0; i < packed.size(); ++i) {
        packed[i] = static_cast<uint8_t>((pixels[2 * i] & 0x0F) | (pixels[2 * i + 1] << 4));
    }
    return packed;
}

std::vector<uint8_t> unpack_nibbles(std::span<const uint8_t> packed) {
    std::vector<uint8_t> pixels(packed.size() * 2);
    for (size_t i = 0; i < packed.size(); ++i) {
        // This is the inverse of pack_nibbles: 0xA3 unpacks to 3 and then 10.
        pixels[2 * i] = packed[i] & 0x0F;
        pixels[2 * i + 1] = packed[i] >> 4;
    }
    return pixels;
}

}  // namespace lanternox_files
