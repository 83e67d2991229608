/*
 * Tests the WTE texture, WTU entry list and ZMappaT minimap models. It covers imports from indexed
 * images, canvas and palette exports, refusal of bad imports without changing the model, and byte
 * round trips with damage sweeps through expect_round_trip_and_sweep. The demo ROM is built once
 * with base, dungeon graphics and misc graphics content. It supplies stand-alone textures under
 * SYSTEM and members of the dungeon container, which are edited through get_as and must survive
 * re-serialization of that container.
 */
#include <gtest/gtest.h>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_pack.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/wte/wte.h"
#include "lanternox_files/wte/wtu.h"
#include "lanternox_files/wte/zmappat.h"
#include "support/round_trip_sweep.h"

namespace lanternox_files {
namespace {

using lxtest::expect_round_trip_and_sweep;

const nds::Rom& wte_demo_rom() {
    // Built on first use and kept for the whole run, so every file() call reads the same ROM
    // without rebuilding it.
    static const nds::Rom rom = [] {
        nds::Rom built;
        const lanternox_demo::DemoOptions options{.small = true, .expanded = false};
        lanternox_demo::DemoContext context{built, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_dungeon_graphics_content(context);
        lanternox_demo::add_misc_graphics_content(context);
        return built;
    }();
    return rom;
}

const std::vector<uint8_t>& file(const char* path) {
    return wte_demo_rom().get_file(path);
}

lximage::Image indexed_picture(int width, int height, int colours, uint8_t seed) {
    std::vector<lximage::Rgba> palette;
    // Palette entry i is {7i, seed, 9, 255} and pixel (x,y) gets (3x + 5y + seed) % colours, so
    // every index stays below colours; with 16 colours and seed 3, pixel (1,1) is 11.
    for (int i = 0; i < colours; ++i) palette.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(seed), 9, 255});
    auto image = lximage::Image::new_indexed(width, height, palette);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.set_index(x, y, static_cast<uint8_t>((x * 3 + y * 5 + seed) % colours));
    }
    return image;
}

TEST(WteFiles, EveryImageTypeRoundTripsAndDamageEndsInFormatError) {
    for (const auto& type : WteImageType::members()) {
        SCOPED_TRACE(type.name);
        Wte wte;
        // The 20x12 picture grows to a stored 32x16, the next powers of two, as 200x180 grows to
        // 256x256 below; get_mode reports the type's value.
        wte.from_image(indexed_picture(20, 12, type.colours, 3), type, false);
        EXPECT_EQ(wte.width, 32);
        EXPECT_EQ(wte.height, 16);
        EXPECT_EQ(wte.get_mode(), static_cast<uint32_t>(type.value));
        EXPECT_EQ(wte.nb_palette_variants(), 1u);
        expect_round_trip_and_sweep(FileType::WTE, FileType::WTE.serialize(wte));
    }
    Wtu wtu;
    wtu.image_mode = 2;
    wtu.entries = {{0, 0, 16, 16}, {16, 0, 8, 8}, {65535, 1, 2, 3}};
    expect_round_trip_and_sweep(FileType::WTU, FileType::WTU.serialize(wtu));
}

TEST(WteFiles, DemoTexturesRoundTripAsRomFilesAndAsContainerMembers) {
    for (const char* path : {"SYSTEM/sky.wte", "SYSTEM/glow.wte", "SYSTEM/stencil.wte", "SYSTEM/plain.wte"}) {
        SCOPED_TRACE(path);
        expect_round_trip_and_sweep(FileType::WTE, file(path));
    }
    for (const char* path : {"SYSTEM/sky.wtu", "SYSTEM/orphan.wtu"}) {
        SCOPED_TRACE(path);
        expect_round_trip_and_sweep(FileType::WTU, file(path));
    }
    const auto sky = FileType::WTE.deserialize(file("SYSTEM/sky.wte"));
    EXPECT_EQ(sky->width, 256);
    // The sky texture's stored width is 256 while its picture is 200x180, kept apart by
    // actual_dimensions.
    EXPECT_EQ(sky->actual_dimensions(), (std::pair<int, int>{200, 180}));
    EXPECT_EQ(FileType::WTU.deserialize(file("SYSTEM/sky.wtu"))->entries.size(), 5u);
    // glow has no image data and stencil no palette, so both partial forms must still read.
    EXPECT_FALSE(FileType::WTE.deserialize(file("SYSTEM/glow.wte"))->has_image());
    EXPECT_FALSE(FileType::WTE.deserialize(file("SYSTEM/stencil.wte"))->has_palette());

    // Reading the dungeon container needs the game's static data, taken for the demo game code.
    HandlerOptions options;
    options.static_data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    auto pack = FileType::DUNGEON_BIN.deserialize(file(DUNGEON_BIN_PATH), options);
    EXPECT_EQ(pack->get_files_with_ext("wte"), (std::vector<std::string>{"water.wte", "lava.wte"}));
    EXPECT_EQ(pack->get_files_with_ext("wtu"), (std::vector<std::string>{"water.wtu"}));
    EXPECT_EQ(pack->get_files_with_ext("zmappat"), (std::vector<std::string>{"minimap.zmappat", "minimap_dark.zmappat"}));
    {
        SCOPED_TRACE("water.wte");
        expect_round_trip_and_sweep(FileType::WTE, pack->get_raw("water.wte"));
    }
    {
        SCOPED_TRACE("water.wtu");
        expect_round_trip_and_sweep(FileType::WTU, pack->get_raw("water.wtu"));
    }
    {
        SCOPED_TRACE("minimap.zmappat");
        expect_round_trip_and_sweep(FileType::ZMAPPAT, pack->get_raw("minimap.zmappat"));
    }
    // Members read as their models, changed in place, are written with the container.
    auto water = pack->get_as<Wte>("water.wte");
    auto minimap = pack->get_as<ZMappaT>("minimap.zmappat");
    water->palette[0] = {1, 2, 3, 255};
    pack->get_as<Wtu>("water.wtu")->entries.push_back({1, 2, 3, 4});
    auto reread = FileType::DUNGEON_BIN.deserialize(FileType::DUNGEON_BIN.serialize(*pack), options);
    EXPECT_EQ(*reread->get_as<Wte>("water.wte"), *water);
    EXPECT_EQ(reread->get_as<Wtu>("water.wtu")->entries.size(), 4u);
    EXPECT_EQ(*reread->get_as<ZMappaT>("minimap.zmappat"), *minimap);
}

TEST(WteFiles, RefusedImportsChangeNothingAndCanvasesKeepTheirSize) {
    Wte wte;
    const auto& colour16 = WteImageType::of_value(2);
    wte.from_image(indexed_picture(200, 180, 16, 1), colour16, false);
    // 200x180 grows to a 256x256 stored canvas while actual_dimensions keeps the picture size.
    EXPECT_EQ(wte.width, 256);
    EXPECT_EQ(wte.height, 256);
    EXPECT_EQ(wte.actual_dimensions(), (std::pair<int, int>{200, 180}));
    const Wte before = wte;
    // Each refused import throws its own error type and leaves the model equal to before: an RGBA
    // image, a 1025-pixel-wide one, and a 16-colour image for type 1.
    EXPECT_THROW(wte.from_image(lximage::Image::new_rgba(8, 8), colour16, false), NotIndexedImageError);
    EXPECT_EQ(wte, before);
    EXPECT_THROW(wte.from_image(indexed_picture(1025, 8, 4, 1), colour16, false), UserValueError);
    EXPECT_EQ(wte, before);
    // A colour index the type cannot hold is told apart from a wrong size.
    EXPECT_THROW(wte.from_image(indexed_picture(8, 8, 16, 1), WteImageType::of_value(1), false), WteColourIndexError);
    EXPECT_EQ(wte, before);

    const auto canvas = wte.to_image_canvas(0);
    EXPECT_EQ(canvas.width(), 256);
    // The canvas keeps the stored 256 width: inside the picture it holds the imported indices, and
    // past x 199 it holds index 0.
    EXPECT_EQ(canvas.get_index(199, 179), indexed_picture(200, 180, 16, 1).get_index(199, 179));
    EXPECT_EQ(canvas.get_index(210, 10), 0);
    // A 16-colour palette gives only variant 0, so variant 1 throws.
    EXPECT_THROW(wte.to_image_canvas(1), Error);

    // Without the palette: no variants, a grey canvas; the palette image of a palette-only one.
    wte.from_image(indexed_picture(8, 8, 4, 1), colour16, true);
    // Passing true leaves out the palette, so there are no palette variants; the canvas is then 8
    // wide, the imported size.
    EXPECT_FALSE(wte.has_palette());
    EXPECT_EQ(wte.nb_palette_variants(), 0u);
    EXPECT_EQ(wte.to_image_canvas().width(), 8);
    Wte palette_only;
    palette_only.palette = std::vector<lximage::Rgba>(32, {10, 20, 30, 255});
    EXPECT_FALSE(palette_only.has_image());
    // 32 colours split into two 16-colour variants.
    EXPECT_EQ(palette_only.nb_palette_variants(), 2u);
    EXPECT_EQ(palette_only.get_mode(), 0u);
    EXPECT_EQ(palette_only.to_image_palette().height(), 16);
}

TEST(ZMappaT, MinimizedImportsRepeatEachMiniTileAndRefusalsChangeNothing) {
    std::vector<lximage::Image> tiles, masks;
    // Each variation gets a 16x8 tile sheet and a 2-colour mask sheet, that is, eight 4x4
    // mini-tiles in a 4x2 grid.
    for (size_t v = 0; v < ZMAPPAT_NB_VARIATIONS; ++v) {
        tiles.push_back(indexed_picture(16, 8, 16, static_cast<uint8_t>(v)));
        masks.push_back(indexed_picture(16, 8, 2, static_cast<uint8_t>(v)));
    }
    ZMappaT model;
    model.from_image_minimized(tiles, masks);
    for (size_t v = 0; v < ZMAPPAT_NB_VARIATIONS; ++v) {
        const auto full = model.to_image_tiles(static_cast<int>(v));
        ASSERT_EQ(full.width(), 32);
        ASSERT_EQ(full.height(), 8 * 8);
        for (int k = 0; k < 8; ++k) {
            for (int quarter = 0; quarter < 4; ++quarter) {
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        // In the full 32x64 sheet, row k of 8x8 blocks repeats mini-tile k, taken
                        // from column k%4 and row k/4 of the minimized sheet, twice across and
                        // down in each quarter; for k=5, pixel (14,41) reads minimized (6,5).
                        ASSERT_EQ(full.get_index(quarter * 8 + x, k * 8 + y),
                                  tiles[v].get_index(k % 4 * 4 + x % 4, k / 4 * 4 + y % 4));
                    }
                }
            }
        }
        // Exporting minimized gives back the imported pixel data exactly, for tiles and for masks.
        EXPECT_EQ(model.to_image_tiles_minimized(static_cast<int>(v)).data().size(), tiles[v].data().size());
        EXPECT_TRUE(std::equal(tiles[v].data().begin(), tiles[v].data().end(),
                               model.to_image_tiles_minimized(static_cast<int>(v)).data().begin()));
        EXPECT_TRUE(std::equal(masks[v].data().begin(), masks[v].data().end(),
                               model.to_image_masks_minimized(static_cast<int>(v)).data().begin()));
    }
    // The full sheets import back as they are.
    ZMappaT again;
    std::vector<lximage::Image> full_tiles, full_masks;
    for (int v = 0; v < 3; ++v) {
        full_tiles.push_back(model.to_image_tiles(v));
        full_masks.push_back(model.to_image_masks(v));
    }
    // Full sheets from each variation, fed to from_image, rebuild an equal model.
    again.from_image(full_tiles, full_masks);
    EXPECT_EQ(again, model);
    expect_round_trip_and_sweep(FileType::ZMAPPAT, FileType::ZMAPPAT.serialize(model));

    // Each refusal below must leave the model equal to this copy: an RGBA sheet, a mask list one
    // short, mask index 5 beyond its two colours, a 16x6 sheet, and minimized-size sheets given to
    // the full importer.
    const ZMappaT before = model;
    auto rgba = tiles;
    rgba[2] = rgba[2].to_rgba();
    auto short_list = masks;
    short_list.pop_back();
    auto mask_colour = masks;
    mask_colour[1].set_index(0, 0, 5);
    auto wrong_size = tiles;
    wrong_size[0] = indexed_picture(16, 6, 16, 0);
    EXPECT_THROW(model.from_image_minimized(rgba, masks), NotIndexedImageError);
    EXPECT_THROW(model.from_image_minimized(tiles, short_list), UserValueError);
    EXPECT_THROW(model.from_image_minimized(tiles, mask_colour), UserValueError);
    EXPECT_THROW(model.from_image_minimized(wrong_size, masks), UserValueError);
    EXPECT_THROW(model.from_image(tiles, masks), UserValueError);
    EXPECT_EQ(model, before);
}

}  // namespace
}  // namespace lanternox_files
