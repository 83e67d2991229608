/*
 * Checks that a trap icon exported as an indexed image can be imported back into an ImgTrp entry,
 * and that an image the icons cannot hold is refused without touching them. The sample is exported
 * with to_image, its colour table is edited as an editor would, and the result is fed to
 * from_image. The last argument of from_image decides whether the image's colours replace the
 * stored palettes or only its pixel indices are taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/img_itm.h"
#include "lanternox_files/dungeon_bin/img_trp.h"

namespace lanternox_files {
namespace {

using lximage::Rgba;

// Three trap icons (the middle one empty) and three palettes of distinct colours.
ImgTrp icon_import_sample() {
    ImgTrp icons;
    for (size_t p = 0; p < 3; ++p) {
        std::vector<Rgba> colours;
        for (size_t c = 0; c < 16; ++c) {
            // Palette p holds red values p*50+c, so the three palettes never share a colour:
            // palette 1 runs from 50 to 65 red and palette 2 from 100 to 115.
            colours.push_back({static_cast<uint8_t>(p * 50 + c), static_cast<uint8_t>(c * 7), 9, 255});
        }
        icons.palettes.push_back(colours);
    }
    for (size_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> sprite;
        if (i != 1) {
            // Each pixel index is (k*3+i)%16, which stays inside one 16-colour palette; icon 1
            // keeps no pixels, so an import into it shows plainly.
            for (size_t k = 0; k < 24 * 24; ++k) sprite.push_back(static_cast<uint8_t>((k * 3 + i) % 16));
        }
        icons.sprites.push_back(sprite);
    }
    return icons;
}

TEST(IconImport, AnExportedIconComesBackAndThePaletteSwitchDecidesOverThePalettes) {
    const ImgTrp original = icon_import_sample();
    // Icon 0 drawn in palette 2, recoloured as an editor would, imported into the empty entry.
    auto image = *original.to_image(0, 2);
    auto table = image.palette();
    // The image's table holds the three palettes back to back, 16 colours each, so entry 2*16+5 =
    // 37 is colour 5 of palette 2, the palette the icon was drawn in.
    table[2 * 16 + 5] = {1, 2, 3, 255};
    image.set_palette(table);

    ImgTrp kept = original;
    // With the switch off, entry 1 must end up with icon 0's indices and unchanged palettes, so
    // the edited colour is dropped.
    kept.from_image(1, image, false);
    EXPECT_EQ(kept.sprites[1], original.sprites[0]) << "only the colour of each pixel is kept";
    EXPECT_EQ(kept.palettes, original.palettes);
    EXPECT_EQ(kept.sprites[0], original.sprites[0]);

    ImgTrp taken = original;
    // With the switch on, the edited colour must reach palette 2 while palette 0 stays as it was.
    taken.from_image(1, image, true);
    EXPECT_EQ(taken.sprites[1], original.sprites[0]);
    EXPECT_EQ(taken.palettes[2][5], (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(taken.palettes[0], original.palettes[0]);

    // A 16-colour image recolours palette 0 only; the others stay.
    auto small = lximage::Image::new_indexed(24, 24, std::vector<Rgba>(16, Rgba{7, 7, 7, 255}), 4);
    // The 16-colour image was filled with index 4, so every pixel of entry 2 must read 4, and only
    // palette 0 takes its grey.
    taken.from_image(2, small, true);
    EXPECT_EQ(taken.palettes[0][3], (Rgba{7, 7, 7, 255}));
    EXPECT_EQ(taken.palettes[1], original.palettes[1]);
    EXPECT_EQ(taken.sprites[2], std::vector<uint8_t>(24 * 24, 4));
}

TEST(IconImport, ImagesTheIconsCannotHoldAreUserErrorsAndChangeNothing) {
    const ImgTrp original = icon_import_sample();
    const auto exported = *original.to_image(0, 0);
    struct Case {
        const char* what;
        std::function<lximage::Image()> make;
        const char* message_part;
    };
    // Each case breaks one requirement: the 24x24 size, an indexed image, a table of 16 colours
    // per palette (48 fits three palettes, 49 does not), and pixel indices inside those palettes.
    const std::vector<Case> cases = {
        {"20 x 20", [] { return lximage::Image::new_indexed(20, 20, std::vector<Rgba>(16)); }, "24x24"},
        {"not indexed", [] { return lximage::Image::new_rgba(24, 24); }, "indexed"},
        {"a colour table of 49 colours for 3 palettes",
         [] { return lximage::Image::new_indexed(24, 24, std::vector<Rgba>(49)); }, "49 colours"},
        {"a pixel in palette 3 of 3 (its table of 64 colours)",
         [&] {
             // The table is widened to 64 entries after creation, and index 3*16+1 = 49 points
             // into a fourth palette the icons do not have.
             auto image = lximage::Image::new_indexed(24, 24, std::vector<Rgba>(48));
             image.set_palette(std::vector<Rgba>(64));
             image.set_index(5, 5, 3 * 16 + 1);
             return image;
         },
         "colour"},
    };
    for (const Case& c : cases) {
        // Both settings of the palette switch must refuse the image in the same way.
        for (const bool import_palette : {false, true}) {
            ImgTrp icons = original;
            // The inner catch checks the message for its case and rethrows, so EXPECT_THROW still
            // sees the UserValueError.
            EXPECT_THROW(
                {
                    try {
                        icons.from_image(1, c.make(), import_palette);
                    } catch (const UserValueError& e) {
                        EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
                        throw;
                    }
                },
                UserValueError)
                << c.what;
            // A refused import must leave the copy equal to the original, palettes and sprites
            // alike.
            EXPECT_TRUE(icons == original) << c.what;
        }
    }
    ImgTrp icons = original;
    // Index 3 lies past the three entries, and only the base Error type is required here.
    EXPECT_THROW(icons.from_image(3, exported, false), Error) << "no entry 3";
    EXPECT_TRUE(icons == original);
    // An item table with a single 16-colour palette must refuse the image exported from the trap
    // icons.
    ImgItm items;
    items.palettes.assign(1, std::vector<Rgba>(16));
    items.sprites.resize(1);
    EXPECT_THROW(items.from_image(0, exported, false), UserValueError) << "a trap icon is no item icon";
}

}  // namespace
}  // namespace lanternox_files
