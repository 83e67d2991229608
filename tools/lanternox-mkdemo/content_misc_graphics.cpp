// Miscellaneous graphics: two CHR images (one with a PAL of three palettes, one without), two W16
// collections of 6 and 10 images, and the cartridge-removed picture in ARM9, drawn so that its
// compressed form nearly fills its block. The fonts: the eight character-table fonts of the fixed
// sets (cells of 12 and of 16 pixels, one font of two tables, entries lacking an optional
// property), the banner palettes, and the two graphic fonts (one with a palette and an empty
// entry 5, one without a palette).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/font/font_handlers.h"
#include "lanternox_files/font/graphic_font.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "lanternox_files/hardcoded/hardcoded_cart_removed.h"
#include "lanternox_files/misc_graphics/chr_handler.h"
#include "lanternox_files/misc_graphics/pal_handler.h"
#include "lanternox_files/misc_graphics/w16_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"
#include "lanternox_files/wte/zmappat.h"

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

// A glyph for `code`: a blocky letter-like shape `width` pixels wide in the ink colour `ink`,
// with a lighter shade inside where the kind has more than two colours.
std::vector<uint8_t> demo_glyph(int cell, int width, int code, uint8_t ink) {
    std::vector<uint8_t> glyph(static_cast<size_t>(cell * cell));
    const int top = cell / 6, bottom = cell - cell / 6;
    for (int y = top; y < bottom; ++y) {
        for (int x = 1; x < width - 1 && x < cell; ++x) {
            const bool edge = x == 1 || x == width - 2 || y == top || y == bottom - 1;
            const bool bar = y == (top + bottom) / 2 && (code & 1);
            const bool dot = ((x * 7 + y * 3 + code) % 5) == 0;
            uint8_t value = 0;
            if (edge || bar) value = ink;
            else if (dot && ink > 1) value = static_cast<uint8_t>(ink / 2);
            glyph[static_cast<size_t>(y * cell + x)] = value;
        }
    }
    return glyph;
}

// Characters `first` to `last` of one table; every `lacking`-th one without the optional keys.
void demo_font_table(CharTableFont& font, uint8_t table, int first, int last, int lacking) {
    const int cell = font.get_entry_image_size();
    const auto ink = static_cast<uint8_t>((1 << font.font_kind().bits_per_pixel) - 1);
    for (int code = first; code <= last; ++code) {
        const int width = cell / 2 + (code * 5 + table) % (cell / 2 + 1);
        std::map<std::string, int64_t> values{{"char", code}, {"width", width}};
        const bool lacks = lacking > 0 && code % lacking == 0;
        for (const auto& extra : font.font_kind().extras) {
            if (!(extra.optional && lacks)) values[extra.key] = (code + table) % 7;
        }
        font.add_entry(table, values, demo_glyph(cell, width, code, ink));
    }
}

Pal demo_banner_pal(lximage::Rgba from, lximage::Rgba to) {
    Pal pal;
    pal.palettes = {ramp(from, to)};
    return pal;
}

GraphicFont demo_graphic_font(size_t count, int side, bool empty_five) {
    GraphicFont font;
    for (size_t n = 0; n < count; ++n) {
        if (empty_five && n == 5) {
            font.entries.emplace_back();
            continue;
        }
        GraphicFont::Entry entry{side, side + static_cast<int>(n % 3) * 2, {}};
        entry.pixels.resize(static_cast<size_t>(entry.width * entry.height));
        for (int y = 0; y < entry.height; ++y) {
            for (int x = 0; x < entry.width; ++x) {
                const bool ring = std::abs(x - side / 2) + std::abs(y - entry.height / 2) == static_cast<int>(2 + n % 4);
                entry.pixels[static_cast<size_t>(y * entry.width + x)] = static_cast<uint8_t>(ring ? 15 - n % 5 : (x + y) % 3);
            }
        }
        font.entries.push_back(std::move(entry));
    }
    return font;
}

void add_font_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    const int many = context.options.small ? 60 : 200;
    {
        FontDat font;
        demo_font_table(font, 0, 32, 32 + many, 9);
        demo_font_table(font, 1, 0, 40, 0);
        rom.create_file("FONT/kanji_rd.dat", FileType::FONT_DAT.serialize(font));
    }
    {
        FontDat font;
        demo_font_table(font, 0, 48, 90, 0);
        rom.create_file("FONT/unkno_rd.dat", FileType::FONT_DAT.serialize(font));
    }
    {
        FontSir0 font;
        demo_font_table(font, 0, 32, 32 + many, 11);
        demo_font_table(font, 1, 0, 255, 0);
        demo_font_table(font, 2, 64, 64 + many / 2, 0);
        rom.create_file("FONT/kanji.dat", FileType::FONT_SIR0.serialize(font));
    }
    {
        FontSir0 font;
        demo_font_table(font, 0, 32, 126, 4);
        rom.create_file("FONT/kanji_b.dat", FileType::FONT_SIR0.serialize(font));
    }
    {
        FontSir0 font;
        demo_font_table(font, 3, 65, 90, 0);
        rom.create_file("FONT/unknown.dat", FileType::FONT_SIR0.serialize(font));
    }
    for (const char* path : {"FONT/banner.bin", "FONT/banner_c.bin", "FONT/banner_s.bin"}) {
        BannerFont font;
        demo_font_table(font, 0, 48, 90, 0);
        rom.create_file(path, FileType::BANNER_FONT.serialize(font));
    }
    rom.create_file("FONT/b_pal.bin", FileType::PAL.serialize(demo_banner_pal({250, 250, 240, 255}, {20, 40, 120, 255})));
    rom.create_file("FONT/b_pal2.bin", FileType::PAL.serialize(demo_banner_pal({255, 240, 200, 255}, {140, 40, 0, 255})));
    rom.create_file("FONT/b_pal_r.bin", FileType::PAL.serialize(demo_banner_pal({255, 230, 230, 255}, {170, 0, 0, 255})));
    rom.create_file("FONT/b_pal_p.bin", FileType::PAL.serialize(demo_banner_pal({245, 230, 255, 255}, {90, 0, 140, 255})));

    rom.create_file("FONT/staffont.dat", FileType::GRAPHIC_FONT.serialize(demo_graphic_font(12, 16, true)));
    rom.create_file("FONT/staffont.pal",
                    FileType::PAL.serialize(demo_banner_pal({10, 10, 30, 255}, {255, 220, 120, 255})));
    rom.create_file("FONT/markfont.dat", FileType::GRAPHIC_FONT.serialize(demo_graphic_font(8, 12, false)));
}

// A texture of `width` x `height` pixels of `type` with `variants` palette variants; no image data
// for a width of 0, no palette for 0 variants.
Wte demo_wte(int width, int height, int type_value, size_t variants) {
    const WteImageType& type = WteImageType::of_value(type_value);
    Wte wte;
    if (width > 0) {
        auto image = lximage::Image::new_indexed(width, height, ramp({10, 30, 60, 255}, {250, 230, 160, 255}));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.set_index(x, y, static_cast<uint8_t>(((x / 10) ^ (y / 6)) % std::min(16, type.colours)));
            }
        }
        wte.from_image(image, type, variants == 0);
    } else {
        wte.image_type_value = type.value;
    }
    if (variants > 0) {
        wte.palette.clear();
        for (size_t v = 0; v < variants; ++v) {
            auto colours = ramp({static_cast<uint8_t>(40 * v), 20, 60, 255}, {255, static_cast<uint8_t>(200 - 50 * v), 120, 255});
            colours.resize(static_cast<size_t>(type.colours), {0, 0, 0, 255});
            wte.palette.insert(wte.palette.end(), colours.begin(), colours.end());
        }
    }
    return wte;
}

Wtu demo_wtu(const Wte& wte, size_t count) {
    Wtu wtu;
    wtu.image_mode = wte.get_mode();
    for (size_t i = 0; i < count; ++i) {
        const auto step = static_cast<uint16_t>(i * 36);
        wtu.entries.push_back({step, static_cast<uint16_t>(step / 2), 32, static_cast<uint16_t>(24 + i * 4)});
    }
    return wtu;
}

// 32 mini-tiles as the room renderers read them: the markers 2 to 10 (a dot of its own colour on
// the backdrop) and the floors 16 to 31 (a light edge on each side whose bit is set: below 1,
// right 2, above 4, left 8); the rest patterned. The variations differ in the backdrop.
ZMappaT demo_zmappat(uint8_t shade) {
    constexpr int MINIS = 32;
    std::vector<lximage::Rgba> colours = ramp({0, 0, shade, 255}, {255, 255, 255, 255});
    const std::vector<lximage::Rgba> markers = {{230, 40, 40, 255},  {40, 90, 255, 255},  {240, 140, 30, 255},
                                                {40, 230, 230, 255}, {250, 250, 250, 255}, {200, 60, 220, 255},
                                                {250, 220, 40, 255}, {160, 160, 160, 255}, {40, 200, 70, 255}};
    for (size_t i = 0; i < markers.size(); ++i) colours[7 + i] = markers[i];
    std::vector<lximage::Image> tiles, masks;
    for (size_t v = 0; v < ZMAPPAT_NB_VARIATIONS; ++v) {
        auto sheet = lximage::Image::new_indexed(16, MINIS / 4 * 4, colours);
        auto mask = lximage::Image::new_indexed(16, MINIS / 4 * 4, {{0, 0, 0, 255}, {255, 255, 255, 255}});
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < 16; ++x) {
                const int mini = y / 4 * 4 + x / 4;
                const int px = x % 4, py = y % 4;
                int index = 0;
                if (mini >= 16) {
                    const int walls = mini - 16;
                    const bool edge = ((walls & 1) && py == 3) || ((walls & 2) && px == 3) || ((walls & 4) && py == 0) ||
                                      ((walls & 8) && px == 0);
                    index = edge ? 6 : 3 + static_cast<int>(v);
                } else if (mini >= 2 && mini <= 10) {
                    const bool dot = px >= 1 && px <= 2 && py >= 1 && py <= 2;
                    index = dot ? 7 + (mini - 2) : 0;
                } else {
                    index = (px + py + mini + static_cast<int>(v)) % 6;
                }
                sheet.set_index(x, y, static_cast<uint8_t>(index));
                mask.set_index(x, y, static_cast<uint8_t>(v == 0 || (x + y + mini) % 3 != 0 ? 1 : 0));
            }
        }
        tiles.push_back(std::move(sheet));
        masks.push_back(std::move(mask));
    }
    ZMappaT model;
    model.from_image_minimized(tiles, masks);
    return model;
}

// Textures as ROM files (one with a rectangle table, one palette-only, one image-only, one
// without a table, an orphan table, one beside a W16 of the same stem) and in dungeon.bin, with
// two minimap pattern sheets.
void add_texture_content(DemoContext& context) {
    nds::Rom& rom = context.rom;
    const Wte sky = demo_wte(200, 180, 2, 2);
    rom.create_file("SYSTEM/sky.wte", FileType::WTE.serialize(sky));
    rom.create_file("SYSTEM/sky.wtu", FileType::WTU.serialize(demo_wtu(sky, 5)));
    const Wte glow = demo_wte(0, 0, 2, 3);
    rom.create_file("SYSTEM/glow.wte", FileType::WTE.serialize(glow));
    rom.create_file("SYSTEM/glow.wtu", FileType::WTU.serialize(demo_wtu(glow, 1)));
    const Wte stencil = demo_wte(64, 32, 1, 0);
    rom.create_file("SYSTEM/stencil.wte", FileType::WTE.serialize(stencil));
    rom.create_file("SYSTEM/stencil.wtu", FileType::WTU.serialize(demo_wtu(stencil, 2)));
    rom.create_file("SYSTEM/plain.wte", FileType::WTE.serialize(demo_wte(40, 40, 3, 1)));
    rom.create_file("SYSTEM/orphan.wtu", FileType::WTU.serialize(demo_wtu(sky, 2)));
    rom.create_file("SYSTEM/icons.wte", FileType::WTE.serialize(demo_wte(32, 32, 2, 1)));

    HandlerOptions options;
    options.static_data = get_orvik_config_for_game_code(DEMO_GAME_CODE);
    std::shared_ptr<DungeonBinPack> pack =
        rom.file_exists(DUNGEON_BIN_PATH) ? FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH), options)
                                          : std::make_shared<DungeonBinPack>(options);
    const auto water = std::make_shared<Wte>(demo_wte(120, 64, 2, 4));
    pack->set("water.wte", water);
    pack->set("water.wtu", std::make_shared<Wtu>(demo_wtu(*water, 3)));
    pack->set("lava.wte", std::make_shared<Wte>(demo_wte(64, 64, 1, 1)));
    pack->set("minimap.zmappat", std::make_shared<ZMappaT>(demo_zmappat(90)));
    pack->set("minimap_dark.zmappat", std::make_shared<ZMappaT>(demo_zmappat(20)));
    const auto bytes = FileType::DUNGEON_BIN.serialize(*pack);
    if (rom.file_exists(DUNGEON_BIN_PATH)) {
        rom.set_file(DUNGEON_BIN_PATH, bytes);
    } else {
        if (!rom.folder_exists("DUNGEON")) rom.create_folder("DUNGEON");
        rom.create_file(DUNGEON_BIN_PATH, bytes);
    }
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
    add_font_content(context);
    add_texture_content(context);
}

}  // namespace lanternox_demo
