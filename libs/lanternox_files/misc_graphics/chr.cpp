/*
 * Renders the pixel indices through one palette of the shared Pal model, or through a grey ramp
 * when there is none. It also replaces the indices from an indexed image after checking its sides,
 * and attaches or detaches the palette list. The palette is only held through a shared pointer, so
 * rendering picks up whatever the PAL model currently contains.
 */
#include "lanternox_files/misc_graphics/chr.h"

#include "lanternox_files/core/errors.h"
#include "lanternox_files/misc_graphics/pal.h"

namespace lanternox_files {

namespace {

// Index i maps to the opaque grey (i, i, i), so index 0 draws black and index 255 draws white.
std::vector<lximage::Rgba> grey_ramp() {
    std::vector<lximage::Rgba> ramp(256);
    for (size_t i = 0; i < ramp.size(); ++i) {
        const auto v = static_cast<uint8_t>(i);
        ramp[i] = {v, v, v, 255};
    }
    return ramp;
}

// For example, 16 and 1024 are accepted, while 12 (not a multiple of 8) and 1032 (too large) are
// refused.
bool valid_side(int side) {
    return side >= 8 && side <= CHR_MAX_SIDE && side % 8 == 0;
}

}  // namespace

size_t Chr::get_nb_palettes() const {
    // A missing or empty palette list counts as one variant, so variant 0 (the grey ramp) always
    // exists.
    return pal && !pal->palettes.empty() ? pal->palettes.size() : 1;
}

lximage::Image Chr::to_image(std::optional<size_t> variant) const {
    const size_t chosen = variant.value_or(0);
    // With two palettes, variants 0 and 1 render, and variant 2 throws.
    if (chosen >= get_nb_palettes()) {
        throw Error("The CHR image has no palette " + std::to_string(chosen) + ".");
    }
    std::vector<lximage::Rgba> colours = pal && !pal->palettes.empty() ? pal->palettes[chosen] : grey_ramp();
    // Pixels are bytes and so can only refer to indices 0 to 255. Palette entries past 256 can
    // never be reached and are dropped.
    if (colours.size() > 256) colours.resize(256);
    auto image = lximage::Image::new_indexed(width, height, std::move(colours));
    auto out = image.data();
    // Copies only as many indices as both buffers hold, so a pixels vector whose size differs from
    // width*height is never read or written past its end.
    for (size_t i = 0; i < out.size() && i < pixels.size(); ++i) out[i] = pixels[i];
    return image;
}

void Chr::from_image(const lximage::Image& image) {
    if (!image.is_indexed()) throw NotIndexedImageError("The image must be an indexed image (with a palette).");
    if (!valid_side(image.width()) || !valid_side(image.height())) {
        throw UserValueError("The image's width and height must be multiples of 8, from 8 to " +
                             std::to_string(CHR_MAX_SIDE) + ".");
    }
    const auto data = image.data();
    pixels.assign(data.begin(), data.end());
    width = image.width();
    height = image.height();
}

void Chr::set_palette(std::shared_ptr<const Pal> palette_list) {
    pal = std::move(palette_list);
}

std::string Chr::to_string() const {
    return "Chr(" + std::to_string(width) + "x" + std::to_string(height) + ")";
}

}  // namespace lanternox_files
