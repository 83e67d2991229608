/*
 * Tests the BGP picture format against the demo ROM. Each demo picture must read and write back
 * byte for byte. Its exported image must import back to the same picture. A refused import must
 * leave the model untouched. Damaged bytes must end in a format error or in a model that can still
 * be written and drawn. Every test reaches its files through demo_bgp_paths.
 */
#include "lanternox_files/bgp/bgp_handler.h"

#include <gtest/gtest.h>

#include "lanternox_files/core/errors.h"
#include "libs/lanternox_files/map_bg_demo.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

// Lists the demo files with the BGP extension. The first test expects four of them, with the first
// under BACK/ and the last under TOP/.
std::vector<std::string> demo_bgp_paths() {
    return lxtest::map_bg_demo_rom().files_with_extension(BGP_FILE_EXT);
}

TEST(BgpFile, EveryDemoPictureGivesBackItsBytesAndFields) {
    const auto paths = demo_bgp_paths();
    ASSERT_EQ(paths.size(), 4u);
    // rfind with start position 0 can only match at the very beginning, so this checks that the
    // path starts with BACK/.
    EXPECT_EQ(paths.front().rfind("BACK/", 0), 0u);
    EXPECT_EQ(paths.back().rfind("TOP/", 0), 0u);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto& bytes = lxtest::map_bg_demo_rom().get_file(path);
        auto bgp = FileType::BGP.deserialize(bytes);
        // Writing must give back the exact bytes, and reading those bytes again must give an equal
        // model, so no field is lost in either direction.
        EXPECT_EQ(FileType::BGP.serialize(*bgp), bytes);
        EXPECT_EQ(*FileType::BGP.deserialize(FileType::BGP.serialize(*bgp)), *bgp);
    }
}

TEST(BgpFile, ExportedPicturesImportBackToTheSamePicture) {
    auto bgp = FileType::BGP.deserialize(lxtest::map_bg_demo_rom().get_file(demo_bgp_paths().front()));
    const auto image = bgp->to_image();
    EXPECT_EQ(image.width(), 256);
    EXPECT_EQ(image.height(), 192);
    Bgp imported;
    // With true, the import also takes the image's palettes, which the check below compares with
    // the file's palettes.
    imported.from_image(image, true);
    EXPECT_EQ(imported.to_image(), image);
    EXPECT_EQ(imported.palettes, bgp->palettes);
    EXPECT_LE(imported.tiles.size(), bgp->tiles.size());  // mirrored duplicates share a tile

    // Without palettes the colour indices keep their meaning in the palettes the model has.
    Bgp keep;
    // Palette 0 is filled with 48 entries of 7. An import with false must keep that palette, so
    // only the index data of the two images is compared.
    keep.palettes[0].assign(48, 7);
    keep.from_image(image, false);
    EXPECT_EQ(keep.palettes[0], Palette(48, 7));
    const auto kept = keep.to_image();
    EXPECT_TRUE(std::equal(kept.data().begin(), kept.data().end(), image.data().begin(), image.data().end()));
}

TEST(BgpFile, AFailedImportLeavesTheModelAsItWas) {
    auto bgp = FileType::BGP.deserialize(lxtest::map_bg_demo_rom().get_file(demo_bgp_paths().front()));
    const Bgp before = *bgp;
    auto two_palettes = bgp->to_image();
    // The indices 0x11 and 0x22 have high nibbles 1 and 2, so the neighbouring pixels (0,0) and
    // (1,0) disagree on their palette.
    two_palettes.set_index(0, 0, 0x11);
    two_palettes.set_index(1, 0, 0x22);
    // Three refused inputs: an RGBA image, an indexed image 8 pixels narrower than 256, and the
    // two-palette picture. After each one the model must still equal the copy taken before.
    for (const auto& image : {lximage::Image::new_rgba(256, 192), lximage::Image::new_indexed(248, 192, {}),
                              two_palettes}) {
        EXPECT_THROW(bgp->from_image(image, true), UserValueError);
        EXPECT_EQ(*bgp, before);
    }
}

TEST(BgpFile, DamagedFilesEndInFormatErrorOrAValidModel) {
    const auto& bytes = lxtest::map_bg_demo_rom().get_file(demo_bgp_paths().front());
    // Each damaged copy is read, written and drawn. The test then wants no entry in
    // result.unexpected and at least one rejected copy.
    auto result = lxtest::mutation_sweep(bytes, [](std::vector<uint8_t> data) {
        auto bgp = FileType::BGP.deserialize(data);
        FileType::BGP.serialize(*bgp);
        bgp->to_image();
    }, 1500);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
