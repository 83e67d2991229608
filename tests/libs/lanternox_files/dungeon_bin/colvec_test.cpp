/*
 * Tests Colvec colour maps. Each map holds COLVEC_ENTRIES RGB triples, is written after an 8-byte
 * header and is read back only at the exact size. A map is applied to pixel data one component at
 * a time, and is exchanged with 16x16 RGBA images. The last test reads the demo's dungeon pack and
 * checks its colormap.colvec against the weather names in the static data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_bin/colvec.h"
#include "lanternox_files/dungeon_bin/dungeon_bin_handler.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lanternox_files {
namespace {

// Two maps: the first maps c to (c, 255 - c, c / 2), the second to (1, 2, 3) everywhere.
Colvec two_maps() {
    Colvec colvec;
    std::vector<uint8_t> first(COLVEC_ENTRIES * 3), second(COLVEC_ENTRIES * 3);
    for (size_t n = 0; n < COLVEC_ENTRIES; ++n) {
        first[n * 3] = static_cast<uint8_t>(n);
        first[n * 3 + 1] = static_cast<uint8_t>(255 - n);
        first[n * 3 + 2] = static_cast<uint8_t>(n / 2);
        second[n * 3] = 1, second[n * 3 + 1] = 2, second[n * 3 + 2] = 3;
    }
    colvec.colormaps = {first, second};
    return colvec;
}

TEST(Colvec, ReadsWhatItWritesAndRefusesCutOrLongerData) {
    const Colvec colvec = two_maps();
    const auto bytes = colvec.write();
    // Each map is 768 bytes, that is 256 entries of 3 bytes.
    EXPECT_EQ(bytes.size(), 8u + 2 * 768);
    EXPECT_EQ(*Colvec::read(bytes), colvec);
    // The bad inputs are one byte short, one byte long, and only 6 bytes, which is shorter than
    // the header.
    for (const auto& bad : {std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),
                            [&] { auto longer = bytes; longer.push_back(0); return longer; }(),
                            std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)}) {
        EXPECT_THROW(Colvec::read(bad), FormatError) << bad.size();
    }
}

TEST(Colvec, ApplyingAMapReplacesEachComponentByThatComponentOfItsEntry) {
    const Colvec colvec = two_maps();
    // Each component is replaced by the same component of the entry at its own value. For map 0:
    // red 10 gives first[30] = 10, green 10 gives 245, blue 10 gives 5; red 200 gives 200, green 0
    // gives 255, blue 255 gives 127.
    EXPECT_EQ(colvec.apply_colormap(0, {10, 10, 10, 200, 0, 255}), (std::vector<uint8_t>{10, 245, 5, 200, 255, 127}));
    EXPECT_EQ(colvec.apply_colormap(1, {10, 20, 30}), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Colvec, ImagesAreSixteenSquareAndOnlySuchRgbImagesReplaceAMap) {
    Colvec colvec = two_maps();
    const auto image = colvec.to_image(0);
    EXPECT_EQ(image.width(), 16);
    EXPECT_EQ(image.height(), 16);
    // Pixel (3, 2) shows entry 2 x 16 + 3 = 35, whose colour is (35, 255 - 35, 35 / 2) with full
    // alpha.
    EXPECT_EQ(image.get_rgba(3, 2), (lximage::Rgba{35, 220, 17, 255})) << "entry 35";
    colvec.from_image(1, image);
    EXPECT_EQ(colvec.colormaps[1], colvec.colormaps[0]);

    const Colvec before = two_maps();
    colvec = before;
    // A wrong height, a wrong size and an indexed image are each refused, and the maps stay
    // unchanged.
    for (const auto& bad : {lximage::Image::new_rgba(16, 17), lximage::Image::new_rgba(32, 32),
                            lximage::Image::new_indexed(16, 16, {{1, 2, 3, 255}})}) {
        EXPECT_THROW(colvec.from_image(0, bad), UserValueError);
        EXPECT_EQ(colvec, before);
    }
}

TEST(Colvec, TheDemoHasOneMapPerWeatherName) {
    const nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    HandlerOptions options;
    options.static_data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    auto pack = FileType::DUNGEON_BIN.deserialize(rom.get_file(DUNGEON_BIN_PATH), options);
    const auto colvec = pack->get_as<Colvec>("colormap.colvec");
    // The number of maps equals the number of strings in the "Weather Names" block.
    EXPECT_EQ(colvec->nb_colormaps(), options.static_data->string_index_data.string_blocks.get("Weather Names").size());
    EXPECT_NE(colvec->colormaps[0], colvec->colormaps[1]);
}

}  // namespace
}  // namespace lanternox_files
