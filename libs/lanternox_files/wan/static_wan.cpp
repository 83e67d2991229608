/*
 * Turns an indexed or RGBA image into the bytes of a one-frame object sprite. Opaque pixels are
 * mapped to palette indices by exact RGB value, in order of first appearance. A Wan model with one
 * image, piece, frame, animation and group is then built around them and handed to the WAN
 * serializer.
 */
#include "lanternox_files/wan/static_wan.h"

#include <string>
#include <unordered_map>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/wan/wan.h"
#include "lanternox_files/wan/wan_handler.h"

namespace lanternox_files {

namespace {

constexpr uint8_t OPAQUE_FROM = 128;
constexpr size_t MAX_COLORS = 255;  // index 0 is transparency

// Packs red, green and blue into one 24-bit key; alpha is left out, so opaque pixels that differ
// only in alpha share an index.
uint32_t key_of(const uint8_t* rgba) {
    return uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
}

}  // namespace

std::vector<uint8_t> encode_image_to_static_wan_file(const lximage::Image& image) {
    if (image.empty()) throw UserValueError(_("The image has no pixels."));
    if (image.width() > Wan::MAX_IMAGE_SIDE || image.height() > Wan::MAX_IMAGE_SIDE) {
        throw UserValueError(f(_("The image is {width} x {height} pixels; an object sprite is at most 256 x 256."),
                               fmt::arg("width", image.width()), fmt::arg("height", image.height())));
    }
    const lximage::Image rgba = image.is_indexed() ? image.to_rgba() : image;
    const auto data = rgba.data();
    const size_t pixel_count = size_t(rgba.width()) * size_t(rgba.height());

    WanImage pixels{static_cast<uint16_t>(rgba.width()), static_cast<uint16_t>(rgba.height()),
                    std::vector<uint8_t>(pixel_count, 0)};
    // Slot 0 is reserved for transparency, so the first real colour gets index 1.
    std::vector<lximage::Rgba> colors{{0, 0, 0, 255}};
    std::unordered_map<uint32_t, uint8_t> index_of;
    for (size_t i = 0; i < pixel_count; ++i) {
        const uint8_t* px = &data[i * 4];
        if (px[3] < OPAQUE_FROM) continue;
        // The tentative index is the colour's position in the table. The modulo only keeps the
        // cast in range, since a 256th entry is refused just below.
        auto [entry, added] = index_of.try_emplace(key_of(px), static_cast<uint8_t>(colors.size() % 256));
        if (added) {
            if (colors.size() > MAX_COLORS) {
                throw UserValueError(f(_("The image has more than {max} colours; an object sprite holds at most {max}."),
                                       fmt::arg("max", MAX_COLORS)));
            }
            colors.push_back({px[0], px[1], px[2], 255});
        }
        pixels.pixels[i] = entry->second;
    }

    Wan wan;
    wan.sprite_type = WanSpriteType::OBJECT;
    // The table counts slot 0, so 4 bits hold up to 15 colours: 16 entries give 4 bpp, 17 give 8.
    wan.bpp = colors.size() <= 16 ? 4 : 8;
    colors.resize(wan.colors_per_palette(), {0, 0, 0, 255});
    wan.palettes.push_back(std::move(colors));
    wan.images.push_back(std::move(pixels));
    // Offsets of minus half the width and minus the height put the bottom centre at the origin: a
    // 32 x 24 image gets (-16, -24).
    wan.meta_frames.push_back({0, 0, static_cast<int16_t>(-rgba.width() / 2), static_cast<int16_t>(-rgba.height()),
                               false, false});
    wan.frames.push_back({{0}});
    wan.anim_groups.push_back({{WanAnimation{{WanAnimationFrame{}}}}});
    return FileType::WAN.serialize(wan);
}

}  // namespace lanternox_files
