// Icon container (trap and item icons), version 1 (all numbers little-endian):
// | offset | size | field                                                          |
// |--------|------|----------------------------------------------------------------|
// | 0      | 4    | magic "LXIC"                                                   |
// | 4      | 2    | version (1)                                                    |
// | 6      | 1    | icon width (1..64)                                             |
// | 7      | 1    | icon height (1..64)                                            |
// | 8      | 2    | palette count (at most 16)                                     |
// | 10     | 2    | icon count                                                     |
// | 12     |      | palettes: 16 colours each, 3 bytes R, G, B                     |
// |        |      | icons: u8 present (0 empty, 1 pixels follow), then (w*h+1)/2 bytes |
// |        |      |   of 4-bit colour indices, row-major, low nibble first         |
// The last icon ends the file.
#include "lanternox_files/dungeon_bin/img_icons.h"

#include <cstring>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/core/format_header.h"

namespace lanternox_files {

namespace {

// Shared by both icon kinds; read_img_icons and write_img_icons check and write the magic and
// version through the format_header helpers.
constexpr char IMG_ICONS_MAGIC[4] = {'L', 'X', 'I', 'C'};
constexpr uint16_t IMG_ICONS_VERSION = 1;

}  // namespace

// Checks the index, then the palette, and returns nothing for an empty entry before checking the
// container's limits. It then builds a colour table of palettes.size() * 16 entries and maps every
// pixel to base + colour. Example: palette 2, colour 5 becomes pixel value 37.
std::optional<lximage::Image> ImgIcons::to_image(size_t index, size_t palette) const {
    if (index >= sprites.size()) {
        throw Error(std::string(kind_name()) + ": icon " + std::to_string(index) + " does not exist (" +
                    std::to_string(sprites.size()) + " icons)");
    }
    if (palette >= palettes.size()) {
        throw Error(std::string(kind_name()) + ": palette " + std::to_string(palette) + " does not exist (" +
                    std::to_string(palettes.size()) + " palettes)");
    }
    const auto& pixels = sprites[index];
    if (pixels.empty()) return std::nullopt;
    // With at most 16 palettes the largest pixel value is 15 * 16 + 15 = 255, which fits the
    // uint8_t image data. The pixel count check catches icons whose size no longer matches
    // icon_width * icon_height.
    if (palettes.size() > MAX_PALETTES || pixels.size() != size_t(icon_width) * size_t(icon_height)) {
        throw Error(std::string(kind_name()) + ": icon " + std::to_string(index) + " does not fit the container");
    }
    std::vector<lximage::Rgba> colors;
    colors.reserve(palettes.size() * COLORS_PER_PALETTE);
    for (const auto& p : palettes) {
        for (size_t c = 0; c < COLORS_PER_PALETTE; ++c) {
            // A palette shorter than 16 colours is filled out with a value-initialised Rgba, so
            // every palette takes exactly 16 slots and the palette * 16 arithmetic holds.
            lximage::Rgba color = c < p.size() ? p[c] : lximage::Rgba{};
            // Alpha is not stored, so it is set here: 0 for colour 0 of every palette, 255 for the
            // rest, overriding whatever alpha the colours hold.
            color.a = c == 0 ? 0 : 255;
            colors.push_back(color);
        }
    }
    auto image = lximage::Image::new_indexed(icon_width, icon_height, std::move(colors));
    auto out = image.data();
    // palette < palettes.size() <= 16, so base is at most 240 and the cast does not wrap.
    const auto base = static_cast<uint8_t>(palette * COLORS_PER_PALETTE);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // A value above 15 would draw with the next palette's colours, so it throws rather than
        // being drawn; the partly filled image is discarded.
        if (pixels[i] >= COLORS_PER_PALETTE) {
            throw Error(std::string(kind_name()) + ": icon " + std::to_string(index) + " holds a colour above 15");
        }
        out[i] = static_cast<uint8_t>(base + pixels[i]);
    }
    return image;
}

// Every check runs, and the new pixels and palettes are built in locals, before either member is
// assigned at the end. A throw at any step therefore leaves the icon and palettes as they were.
void ImgIcons::from_image(size_t index, const lximage::Image& image, bool import_palette) {
    const std::string kind = kind_name();
    if (index >= sprites.size()) {
        throw Error(kind + ": icon " + std::to_string(index) + " does not exist (" + std::to_string(sprites.size()) +
                    " icons)");
    }
    if (!image.is_indexed()) {
        throw UserValueError("The image must be an indexed image with a palette of at most " +
                             std::to_string(palettes.size() * COLORS_PER_PALETTE) + " colours.");
    }
    if (image.width() != icon_width || image.height() != icon_height) {
        throw UserValueError("The image must be " + std::to_string(icon_width) + "x" + std::to_string(icon_height) +
                             " pixels; it is " + std::to_string(image.width()) + "x" +
                             std::to_string(image.height()) + ".");
    }
    // Example: 3 palettes give a capacity of 48 colours.
    const size_t capacity = palettes.size() * COLORS_PER_PALETTE;
    if (image.palette().size() > capacity) {
        throw UserValueError("The image has " + std::to_string(image.palette().size()) + " colours; the " +
                             std::to_string(palettes.size()) + " palettes hold " + std::to_string(capacity) + ".");
    }
    std::vector<uint8_t> pixels;
    pixels.reserve(image.data().size());
    for (const uint8_t value : image.data()) {
        // Checked separately from the table size because a pixel value can point past the image's
        // own colour table.
        if (value >= capacity) {
            throw UserValueError("The image uses colour " + std::to_string(value) + "; the " +
                                 std::to_string(palettes.size()) + " palettes hold " + std::to_string(capacity) +
                                 " colours.");
        }
        // Only the colour within its palette is kept: pixel 37 becomes colour 5, and which palette
        // drew the icon is lost.
        pixels.push_back(static_cast<uint8_t>(value % COLORS_PER_PALETTE));
    }
    auto new_palettes = palettes;
    if (import_palette) {
        const auto& table = image.palette();
        for (size_t i = 0; i < table.size(); ++i) {
            // Because the table holds at most `capacity` colours, i / 16 is always a palette that
            // exists. Example: a 20-colour table fills palette 0 and entries 0..3 of palette 1;
            // entries 4..15 of palette 1 keep their colours.
            auto& palette = new_palettes[i / COLORS_PER_PALETTE];
            // A short palette is first padded with opaque black so that index i % 16 exists and
            // the palette holds the 16 colours write_img_icons requires.
            if (palette.size() < COLORS_PER_PALETTE) palette.resize(COLORS_PER_PALETTE, lximage::Rgba{0, 0, 0, 255});
            // The image's alpha is dropped and 255 stored, since alpha is not written to the file.
            palette[i % COLORS_PER_PALETTE] = {table[i].r, table[i].g, table[i].b, 255};
        }
    }
    sprites[index] = std::move(pixels);
    palettes = std::move(new_palettes);
}

std::string ImgIcons::to_string() const {
    return std::string(kind_name()) + "(" + std::to_string(sprites.size()) + " icons of " + std::to_string(icon_width) +
           "x" + std::to_string(icon_height) + ", " + std::to_string(palettes.size()) + " palettes)";
}

// Parses into locals and assigns them to `into` only after the whole input, including the
// trailing-byte check, has passed. A failed read leaves `into` unchanged.
void read_img_icons(std::span<const uint8_t> data, const char* kind, ImgIcons& into) {
    lxbase::ByteReader r(data, kind);
    read_format_header(r, IMG_ICONS_MAGIC, IMG_ICONS_VERSION);
    int width = r.u8("icon width");
    int height = r.u8("icon height");
    // width and height come from single bytes (0..255); anything outside 1..64 fails, reported at
    // the fixed offset 6 of the width byte.
    if (width == 0 || height == 0 || width > ImgIcons::MAX_ICON_SIDE || height > ImgIcons::MAX_ICON_SIDE) {
        r.fail("icon size", 6, "is outside 1..64");
    }
    uint16_t palette_count = r.u16("palette count");
    if (palette_count > ImgIcons::MAX_PALETTES) r.fail("palette count", 8, "is above 16");
    uint16_t icon_count = r.u16("icon count");

    std::vector<std::vector<lximage::Rgba>> palettes(palette_count);
    for (auto& palette : palettes) {
        // Each palette is 16 colours of 3 bytes, 48 bytes in all, and each colour becomes opaque.
        auto rgb = r.bytes_span(ImgIcons::COLORS_PER_PALETTE * 3, "palette");
        for (size_t c = 0; c < ImgIcons::COLORS_PER_PALETTE; ++c) {
            palette.push_back({rgb[c * 3], rgb[c * 3 + 1], rgb[c * 3 + 2], 255});
        }
    }
    const size_t pixel_count = size_t(width) * size_t(height);
    // 1 is the fewest bytes an icon takes (its present byte), and it is given to checked_count
    // with the icon count.
    std::vector<std::vector<uint8_t>> sprites(r.checked_count(icon_count, 1, "icon count"));
    for (auto& sprite : sprites) {
        size_t at = r.pos();
        uint8_t present = r.u8("icon present");
        if (present > 1) r.fail("icon present", at, "is neither 0 nor 1");
        // An empty entry stays an empty vector, which to_image reports as nothing and
        // write_img_icons writes back as a single 0 byte.
        if (present == 0) continue;
        // Example: a 5x3 icon has 15 pixels and takes (15 + 1) / 2 = 8 bytes; the high nibble of
        // the last byte is unused.
        auto packed = r.bytes_span((pixel_count + 1) / 2, "icon pixels");
        sprite.resize(pixel_count);
        // Even pixels come from the low nibble and odd pixels from the high nibble: pixel 3 is
        // packed[1] >> 4.
        for (size_t i = 0; i < pixel_count; ++i) sprite[i] = (packed[i / 2] >> ((i % 2) * 4)) & 0x0f;
    }
    // The last icon ends the file, so any byte left over fails the read.
    if (r.remaining() != 0) r.fail("icons", r.pos(), "are followed by stray bytes");
    into.icon_width = width;
    into.icon_height = height;
    into.palettes = std::move(palettes);
    into.sprites = std::move(sprites);
}

// Checks the container's limits up front, then checks each palette and icon as it is written. Any
// failure throws Error through `invalid`, and the partly filled writer is discarded.
std::vector<uint8_t> write_img_icons(const ImgIcons& icons) {
    // The lambda always throws, so nothing runs after a call to it.
    auto invalid = [&](const std::string& what) { throw Error(icons.to_string() + " cannot be written: " + what); };
    if (icons.icon_width < 1 || icons.icon_height < 1 || icons.icon_width > ImgIcons::MAX_ICON_SIDE ||
        icons.icon_height > ImgIcons::MAX_ICON_SIDE) {
        invalid("icon size outside 1..64");
    }
    if (icons.palettes.size() > ImgIcons::MAX_PALETTES) invalid("more than 16 palettes");
    // The icon count is stored as a u16, so at most 65535 icons fit.
    if (icons.sprites.size() > 0xffff) invalid("too many icons");
    const size_t pixel_count = size_t(icons.icon_width) * size_t(icons.icon_height);
    lxbase::ByteWriter w;
    write_format_header(w, IMG_ICONS_MAGIC, IMG_ICONS_VERSION);
    w.u8(static_cast<uint8_t>(icons.icon_width));
    w.u8(static_cast<uint8_t>(icons.icon_height));
    w.u16(static_cast<uint16_t>(icons.palettes.size()));
    w.u16(static_cast<uint16_t>(icons.sprites.size()));
    for (const auto& palette : icons.palettes) {
        // A palette of any size but 16 is refused here rather than padded, unlike to_image, which
        // fills out short ones.
        if (palette.size() != ImgIcons::COLORS_PER_PALETTE) invalid("a palette must hold 16 colours");
        for (const auto& c : palette) {
            w.u8(c.r);
            w.u8(c.g);
            w.u8(c.b);
        }
    }
    for (const auto& sprite : icons.sprites) {
        if (sprite.empty()) {
            w.u8(0);
            continue;
        }
        if (sprite.size() != pixel_count) invalid("an icon has the wrong number of pixels");
        w.u8(1);
        for (size_t i = 0; i < pixel_count; i += 2) {
            uint8_t low = sprite[i];
            // For an odd pixel count the last byte's high nibble is written as 0, and the reader
            // ignores it.
            uint8_t high = i + 1 < pixel_count ? sprite[i + 1] : 0;
            // Both nibbles are checked because a value above 15 shifted by 4 would spill beyond
            // the byte, and a low value above 15 would corrupt the high nibble.
            if (low > 15 || high > 15) invalid("an icon holds a colour index above 15");
            w.u8(static_cast<uint8_t>(low | (high << 4)));
        }
    }
    return w.take();
}

}  // namespace lanternox_files
