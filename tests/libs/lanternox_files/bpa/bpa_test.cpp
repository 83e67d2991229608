/*
 * Tests the BPA animated-tile format. Demo files must round-trip, and their stored tiles must
 * number tiles per frame times frames. Tile images, whole or per frame, must import back to the
 * same tiles and frame count. Unusable images must be refused without changes. Damaged bytes must
 * end in a format error or a model that can be drawn. sample_bpa gives 3 tiles over 2 frames for
 * the image and mutation tests.
 */
#include "lanternox_files/bpa/bpa_handler.h"

#include <gtest/gtest.h>

#include "lanternox_files/core/errors.h"
#include "libs/lanternox_files/map_bg_demo.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

TEST(BpaFile, EveryDemoAnimatedTileFileGivesBackItsBytesAndFields) {
    const auto& rom = lxtest::map_bg_demo_rom();
    const auto names = rom.files_in_folder_with_extension(DIR, "bpa");
    ASSERT_GE(names.size(), 5u);
    size_t without_frames = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto& bytes = rom.get_file(std::string(DIR) + "/" + name);
        auto bpa = FileType::BPA.deserialize(bytes);
        EXPECT_EQ(FileType::BPA.serialize(*bpa), bytes);
        EXPECT_EQ(*FileType::BPA.deserialize(FileType::BPA.serialize(*bpa)), *bpa);
        EXPECT_EQ(bpa->tiles.size(), bpa->number_of_tiles * bpa->number_of_frames());
        without_frames += bpa->number_of_frames() == 0;
    }
    // Exactly one demo file has no frames, so the empty case also goes through the round trip.
    EXPECT_EQ(without_frames, 1u);
}

Bpa sample_bpa() {
    Bpa bpa;
    bpa.number_of_tiles = 3;
    // Two frame records and six tiles fill 3 tiles by 2 frames.
    bpa.frame_info = {{5, 0}, {7, 1}};
    for (uint8_t i = 0; i < 6; ++i) {
        Tile tile{};
        // Tile i holds (p+i)%16 at pixel p, so the six tiles all differ and use only colour
        // indices 0 to 15.
        for (size_t p = 0; p < tile.size(); ++p) tile[p] = static_cast<uint8_t>((p + i) % 16);
        bpa.tiles.push_back(tile);
    }
    return bpa;
}

TEST(BpaFile, TileImagesGiveTheTilesBack) {
    const Bpa bpa = sample_bpa();
    const Palette palette(48, 9);
    // The whole image is 24 by 16: three 8-pixel tiles across and one 8-pixel row per frame.
    auto whole = bpa.tiles_to_image(palette);
    EXPECT_EQ(whole.width(), 24);
    EXPECT_EQ(whole.height(), 16);
    Bpa read;
    read.image_to_tiles(whole);
    EXPECT_EQ(read.tiles, bpa.tiles);
    EXPECT_EQ(read.number_of_tiles, 3);
    EXPECT_EQ(read.number_of_frames(), 2u);

    auto frames = bpa.tiles_to_image_separate(palette, 3);
    ASSERT_EQ(frames.size(), 2u);
    Bpa separate = bpa;
    separate.image_to_tiles_separate(frames);
    // The per-frame import keeps frame_info, so the whole model compares equal.
    EXPECT_EQ(separate, bpa);  // frame records are kept
    // Step 3 of 2 frames wraps to frame 1, and tile 1 of frame 1 is tiles[1*3+1], which is
    // tiles[4].
    EXPECT_EQ(bpa.tile_at(3, 1), &bpa.tiles[4]);  // steps past the frames repeat them

    Bpa empty = *FileType::BPA.new_model();
    // A new model has no frames, so there is no tile to return and there are no frame images.
    EXPECT_EQ(empty.tile_at(0, 0), nullptr);
    EXPECT_TRUE(empty.tiles_to_image_separate(palette).empty());
}

TEST(BpaFile, ImportsOfUnusableImagesChangeNothing) {
    Bpa bpa = sample_bpa();
    const Bpa before = bpa;
    // An RGBA image, a width of 12 that is not a multiple of 8, and frame images of different
    // sizes are each refused, and the model must stay unchanged.
    EXPECT_THROW(bpa.image_to_tiles(lximage::Image::new_rgba(16, 8)), UserValueError);
    EXPECT_THROW(bpa.image_to_tiles(lximage::Image::new_indexed(12, 8, std::vector<lximage::Rgba>(16))), UserValueError);
    EXPECT_THROW(bpa.image_to_tiles_separate({lximage::Image::new_indexed(16, 8, std::vector<lximage::Rgba>(16)),
                                              lximage::Image::new_indexed(8, 8, std::vector<lximage::Rgba>(16))}),
                 UserValueError);
    EXPECT_EQ(bpa, before);
}

TEST(BpaFile, DamagedFilesEndInFormatErrorOrAValidModel) {
    const auto bytes = FileType::BPA.serialize(sample_bpa());
    auto result = lxtest::mutation_sweep(bytes, [](std::vector<uint8_t> data) {
        auto bpa = FileType::BPA.deserialize(data);
        FileType::BPA.serialize(*bpa);
        bpa->tiles_to_image(Palette(48, 0));
    });
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
