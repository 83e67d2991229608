/*
 * Tests the BMA map layout format with the demo maps. Every demo layout must round-trip byte for
 * byte. Editing calls must refuse out-of-range cells and missing layers without changing the
 * model. resize must keep the top-left corner. The two-layer map must render as its stored golden
 * PNGs. Upper layers can be added and removed, deep copies must be independent, and damaged bytes
 * must end in a format error or a drawable model. Most tests use map 1, which has two layers, and
 * map 0, which has one.
 */
#include "lanternox_files/bma/bma_handler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "lanternox_files/core/errors.h"
#include "libs/lanternox_files/map_bg_demo.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// Golden PNGs are read from this folder, and written to it as well when LANTERNOX_WRITE_GOLDEN is
// set.
const std::filesystem::path GOLDEN_DIR = std::filesystem::path(LX_TEST_AREA_DIR) / "golden";

TEST(BmaFile, EveryDemoLayoutGivesBackItsBytesAndFields) {
    const auto& rom = lxtest::map_bg_demo_rom();
    const auto names = rom.files_in_folder_with_extension(DIR, "bma");
    ASSERT_EQ(names.size(), 15u);
    // Counting layouts without collision data and without the data block makes sure that both
    // optional parts are also exercised while absent.
    size_t without_collision = 0, without_data = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto& bytes = rom.get_file(std::string(DIR) + "/" + name);
        auto bma = FileType::BMA.deserialize(bytes);
        EXPECT_EQ(FileType::BMA.serialize(*bma), bytes);
        EXPECT_EQ(*FileType::BMA.deserialize(FileType::BMA.serialize(*bma)), *bma);
        without_collision += !bma->collision.has_value();
        without_data += !bma->unknown_data_block.has_value();
    }
    EXPECT_GT(without_collision, 0u);
    EXPECT_GT(without_data, 0u);

    auto town = lxtest::load_demo_map(1);
    EXPECT_EQ(town.bma->number_of_layers, 2);
    EXPECT_EQ(town.bma->number_of_collision_layers, 2);
    // The camera width is a field of its own. The resize test below reads map 1's old layer rows
    // at stride 12 and its data block at stride 34, which is less than 36.
    EXPECT_LT(town.bma->map_width_camera, town.bma->map_width_chunks * 3);
    const auto& data = *town.bma->unknown_data_block;
    // The data block must hold both 0x0a and 0xff, so the round trip above covered more than zero
    // bytes.
    EXPECT_NE(std::find(data.begin(), data.end(), 0x0a), data.end());
    EXPECT_NE(std::find(data.begin(), data.end(), 0xff), data.end());
    auto logo = lxtest::load_demo_map(9);
    EXPECT_EQ(logo.entry.bma_name, "S05P01A");
    EXPECT_EQ(logo.bma->number_of_layers, 1);
    EXPECT_GE(logo.bma->map_width_chunks, 22);
    EXPECT_GE(logo.bma->map_height_chunks, 8);
}

TEST(BmaFile, PlacingOutsideTheMapOrOnAMissingLayerFailsAndChangesNothing) {
    auto town = lxtest::load_demo_map(1);
    Bma& bma = *town.bma;
    auto one_layer = lxtest::load_demo_map(0).bma;
    const Bma before = bma;
    const size_t w = bma.map_width_chunks, h = bma.map_height_chunks;
    const size_t cw = bma.map_width_camera, ch = bma.map_height_camera;
    // Chunk columns run from 0 to w-1, rows from 0 to h-1, and layers are 0 and 1. So w, h and
    // layer 2 are each just out of range, and map 0 has no layer 1.
    EXPECT_THROW(bma.place_chunk(0, w, 0, 1), Error);
    EXPECT_THROW(bma.place_chunk(1, 0, h, 1), Error);
    EXPECT_THROW(bma.place_chunk(2, 0, 0, 1), Error);
    EXPECT_THROW(one_layer->place_chunk(1, 0, 0, 1), Error);
    // Collision and data cells use the camera size cw by ch, not the chunk size.
    EXPECT_THROW(bma.place_collision(0, cw, 0, true), Error);
    EXPECT_THROW(bma.place_collision(2, 0, 0, true), Error);
    EXPECT_THROW(bma.place_data(0, ch, 1), Error);
    EXPECT_THROW(one_layer->place_data(0, 0, 1), Error);
    // Every refused call must leave the model equal to the copy.
    EXPECT_EQ(bma, before);

    // The last in-range cells succeed. The grids are stored row by row, since place_data at (cw-1,
    // 0) lands at index cw-1, so each bottom-right cell is the last element.
    bma.place_chunk(1, w - 1, h - 1, 7);
    bma.place_collision(1, cw - 1, ch - 1, true);
    bma.place_data(cw - 1, 0, 0x42);
    EXPECT_EQ(bma.layer1->back(), 7);
    EXPECT_TRUE(bma.collision2->back());
    EXPECT_EQ((*bma.unknown_data_block)[cw - 1], 0x42);
}

TEST(BmaFile, ResizeKeepsTheTopLeftAndRefusesSizesOutOfRange) {
    auto town = lxtest::load_demo_map(1);
    Bma bma = *town.bma;
    const Bma before = bma;
    // Each array puts 0 or 256 into one of the four sizes and 5 into the rest.
    for (auto sizes : {std::array{0, 5, 5, 5}, std::array{5, 256, 5, 5}, std::array{5, 5, 0, 5}, std::array{5, 5, 5, 256}}) {
        EXPECT_THROW(bma.resize(sizes[0], sizes[1], sizes[2], sizes[3]), UserValueError);
    }
    EXPECT_EQ(bma, before);
    // The arguments are chunk width, chunk height, camera width and camera height, as the checks
    // show: layer0 holds 14*3 entries and collision holds 40*2.
    bma.resize(14, 3, 40, 2);
    EXPECT_EQ(bma.layer0.size(), 14u * 3);
    // Row 1, column 5 keeps its chunk: with the new stride 14 and the old stride 12, index 19 now
    // holds what index 17 held. The new columns 12 and 13 of row 0 are 0.
    EXPECT_EQ(bma.layer0[1 * 14 + 5], before.layer0[1 * 12 + 5]);
    EXPECT_EQ(bma.layer0[13], 0);
    EXPECT_EQ(bma.collision->size(), 80u);
    // The data block moves the same way, with camera strides 40 and 34.
    EXPECT_EQ((*bma.unknown_data_block)[40 + 3], (*before.unknown_data_block)[34 + 3]);
    EXPECT_NO_THROW(FileType::BMA.serialize(bma));
}

// The two-layer demo map's animation steps, compared with pictures checked by eye once. Run with
// LANTERNOX_WRITE_GOLDEN=1 to write them again after a deliberate change of the demo map.
TEST(BmaRender, TheTwoLayerDemoMapRendersAsItsGoldenPictures) {
    auto town = lxtest::load_demo_map(1);
    auto frames = town.bma->to_image(*town.bpc, *town.bpl, town.bpas);
    ASSERT_EQ(frames.size(), 5u);  // the palette animation's 5 frames outnumber the BPAs' 4 and 2
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        // Each frame is 12 by 10 chunks of 24 pixels.
        EXPECT_EQ(frames[f].width(), 12 * 24);
        EXPECT_EQ(frames[f].height(), 10 * 24);
        const auto path = GOLDEN_DIR / ("t00p01_frame" + std::to_string(f) + ".png");
        // When the frame is written first, the comparison below checks it against itself, so only
        // runs without the variable really test anything.
        if (std::getenv("LANTERNOX_WRITE_GOLDEN")) {
            std::filesystem::create_directories(GOLDEN_DIR);
            frames[f].save_png(path);
        }
        EXPECT_EQ(frames[f], lximage::Image::read_png_file(path));
    }
    // The last flag asks for the first frame only, which must equal frame 0 of the full animation.
    auto single = town.bma->to_image(*town.bpc, *town.bpl, town.bpas, false, false, true);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0], frames[0]);

    // With the first two flags on, overlays are drawn, so the picture must differ from the plain
    // frame 0.
    auto overlays = town.bma->to_image(*town.bpc, *town.bpl, town.bpas, true, true, true)[0];
    if (std::getenv("LANTERNOX_WRITE_GOLDEN")) overlays.save_png(GOLDEN_DIR / "t00p01_overlays.png");
    EXPECT_EQ(overlays, lximage::Image::read_png_file(GOLDEN_DIR / "t00p01_overlays.png"));
    EXPECT_NE(overlays, frames[0]);
}

TEST(BmaRender, AnAddedUpperLayerLeavesTheOldPictureOnPageLayerTwo) {
    auto map = lxtest::load_demo_map(0);  // one layer
    ASSERT_EQ(map.bma->number_of_layers, 1);
    const auto picture = map.bma->to_image(*map.bpc, *map.bpl, map.bpas);
    const auto layer = map.bma->to_image_single_layer(*map.bpc, map.bpl->palettes, map.bpas, 0);
    // The old single layer becomes the upper one. layer0 is cleared to chunk 0, drawing layer 2
    // must give the old layer 0 picture, and the full map must look unchanged. BMA and BPC both
    // need the call.
    map.bma->add_upper_layer();
    map.bpc->add_upper_layer();
    EXPECT_EQ(map.bma->number_of_layers, 2);
    EXPECT_TRUE(std::all_of(map.bma->layer0.begin(), map.bma->layer0.end(), [](uint16_t c) { return c == 0; }));
    EXPECT_EQ(map.bma->to_image_single_layer(*map.bpc, map.bpl->palettes, map.bpas, 2), layer);
    EXPECT_EQ(map.bma->to_image(*map.bpc, *map.bpl, map.bpas), picture);
    EXPECT_NO_THROW(FileType::BMA.serialize(*map.bma));
    EXPECT_NO_THROW(FileType::BPC.serialize(*map.bpc));
}

TEST(BmaRender, RemovingTheUpperLayerKeepsPageLayerOneWithItsSlots) {
    auto town = lxtest::load_demo_map(1);
    const auto page_layer1 = town.bma->to_image_single_layer(*town.bpc, town.bpl->palettes, town.bpas, 0);
    const auto slot_counts = town.bpc->layers[1].bpas;
    ASSERT_EQ(slot_counts[1], 2);  // slot 6
    town.bma->remove_upper_layer();
    town.bpc->remove_upper_layer();
    // The list moves slots 5 to 8 to 1 to 4 (the module does that with the entry).
    std::vector<std::shared_ptr<Bpa>> moved(town.bpas.begin() + 4, town.bpas.end());
    moved.resize(8);
    EXPECT_EQ(town.bpc->layers[0].bpas, slot_counts);
    EXPECT_FALSE(town.bma->layer1.has_value());
    EXPECT_EQ(town.bma->to_image_single_layer(*town.bpc, town.bpl->palettes, moved, 0), page_layer1);
    // With one layer left, asking for layer 2 must throw.
    EXPECT_THROW(town.bma->to_image_single_layer(*town.bpc, town.bpl->palettes, moved, 2), Error);
}

TEST(BmaFile, DeepCopiesShareNothing) {
    auto town = lxtest::load_demo_map(1);
    // Changes to the deep copy must not show in the original. clone must give an equal Bma behind
    // the base type.
    auto copy = town.bma->deepcopy();
    copy->place_chunk(0, 0, 0, 3);
    copy->place_collision(0, 1, 1, false);
    EXPECT_NE(*copy, *town.bma);
    auto cloned = town.bma->clone();
    EXPECT_EQ(dynamic_cast<Bma&>(*cloned), *town.bma);
}

TEST(BmaFile, DamagedFilesEndInFormatErrorOrAValidModel) {
    auto town = lxtest::load_demo_map(1);
    const auto bytes = FileType::BMA.serialize(*town.bma);
    // The lambda captures town by reference so that each read model is drawn with map 1's tiles,
    // palettes and BPAs.
    auto result = lxtest::mutation_sweep(bytes, [&](std::vector<uint8_t> data) {
        auto bma = FileType::BMA.deserialize(data);
        FileType::BMA.serialize(*bma);
        bma->to_image(*town.bpc, *town.bpl, town.bpas, true, true, true);
    }, 1000);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
