// Miscellaneous graphics: two CHR images (one with a PAL of three palettes, one without), two W16
// collections of 6 and 10 images, and the cartridge-removed picture in ARM9, drawn so that its
// compressed form nearly fills its block.
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/hardcoded/hardcoded_cart_removed.h"
#include "lanternox_files/misc_graphics/chr_handler.h"
#include "lanternox_files/misc_graphics/pal_handler.h"
#include "lanternox_files/misc_graphics/w16_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_demo {

namespace {

using namespace lanternox_files;

// A 16-colour ramp from `from` to `to`.
std::vector<lximage::Rgba> ramp(lximage::Rgba from, lximage::Rgba to) {
    std::vector<lximage::Rgba> colours;
    for (int i = 0; i < 16; ++i) {
        auto mix = [i](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * i / 15); };
        colours.push_back({mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), 255});
    }
    return colours;
}

Chr demo_chr(int width, int height, int seed) {
    Chr chr;
    chr.width = width;
    chr.height = height;
    chr.pixels = std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rings around the centre, in the first 16 colours of the palette.
            const int dx = x - width / 2, dy = y - height / 2;
            chr.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(((dx * dx + dy * dy) / (8 + seed)) % 16);
        }
    }
    return chr;
}

W16 demo_w16(size_t count, int side) {
    W16 w16;
    for (size_t n = 0; n < count; ++n) {
        auto image = lximage::Image::new_indexed(side, side, ramp({20, 20, 40, 255}, {255, 200, 60, 255}));
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool border = x == 0 || y == 0 || x == side - 1 || y == side - 1;
                const bool mark = static_cast<size_t>((x / 4 + y / 4)) % (n + 2) == 0;
                image.set_index(x, y, static_cast<uint8_t>(border ? 15 : mark ? 1 + n % 14 : 0));
            }
        }
        w16.append(W16AtImage::new_image({static_cast<uint8_t>(n), 0, 0, 0}, image));
    }
    return w16;
}

// Rows of speckles under the text: enough to leave a few hundred bytes of the block free.
constexpr int SPECKLE_ROWS = 20;

lximage::Image demo_cart_removed(DemoContext& context) {
    auto image = lximage::Image::new_indexed(CART_REMOVED_WIDTH, CART_REMOVED_HEIGHT,
                                             ramp({0, 0, 0, 255}, {255, 255, 255, 255}));
    // A frame and three lines of blocky "text"; a band of speckles makes the picture dense
    // enough that the compressed form leaves only a little of the block free.
    for (int y = 0; y < CART_REMOVED_HEIGHT; ++y) {
        for (int x = 0; x < CART_REMOVED_WIDTH; ++x) {
            uint8_t index = 0;
            if (x < 4 || y < 4 || x >= CART_REMOVED_WIDTH - 4 || y >= CART_REMOVED_HEIGHT - 4) index = 8;
            const int line = (y - 64) / 24;
            if (y >= 64 && line < 3 && (y - 64) % 24 < 14 && x >= 32 && x < 224 && ((x - 32) / 6 + line) % 5 != 0 &&
                ((x - 32) % 6) < 5) {
                index = 15;
            }
            image.set_index(x, y, index);
        }
    }
    for (int y = 150; y < 150 + SPECKLE_ROWS; ++y) {
        for (int x = 40; x < 120; ++x) image.set_index(x, y, static_cast<uint8_t>(context.next_random() % 16));
    }
    return image;
}

}  // namespace

void add_misc_graphics_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    rom.create_file("SYSTEM/title.chr", FileType::CHR.serialize(demo_chr(64, 48, 0)));
    Pal pal;
    pal.palettes = {ramp({0, 0, 0, 255}, {255, 255, 255, 255}), ramp({40, 0, 0, 255}, {255, 160, 60, 255}),
                    ramp({0, 20, 60, 255}, {120, 220, 255, 255})};
    pal.palettes[0].resize(256, {0, 0, 0, 255});
    pal.palettes[1].resize(256, {0, 0, 0, 255});
    pal.palettes[2].resize(256, {0, 0, 0, 255});
    rom.create_file("SYSTEM/title.pal", FileType::PAL.serialize(pal));
    rom.create_file("SYSTEM/logo.chr", FileType::CHR.serialize(demo_chr(32, 32, 4)));
    rom.create_file("SYSTEM/icons.w16", FileType::W16.serialize(demo_w16(6, 16)));
    rom.create_file("TOP/badges.w16", FileType::W16.serialize(demo_w16(10, 24)));

    const auto data = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    std::vector<uint8_t> arm9 = rom.arm9();
    HardcodedCartRemoved::set_cart_removed_data(demo_cart_removed(context), arm9, *data);
    rom.set_arm9(std::move(arm9));
}

}  // namespace lanternox_demo
