/*
 * Tests the PAL, CHR and W16 graphics files and the cart-removed picture kept in the arm9 binary,
 * all taken from a demo ROM built once with base and misc graphics content. Each file must give
 * back its bytes and survive a mutation sweep. CHR and W16 then import images, and refused images
 * must leave the object unchanged. The cart-removed block is read, rewritten byte for byte,
 * edited, refused for images that cannot be stored, and damaged. Its position comes from the
 * static data looked up by the demo game code.
 */
#include <gtest/gtest.h>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/hardcoded_cart_removed.h"
#include "lanternox_files/misc_graphics/chr_handler.h"
#include "lanternox_files/misc_graphics/pal_handler.h"
#include "lanternox_files/misc_graphics/w16_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/mutation_sweep.h"
#include "support/round_trip_sweep.h"

namespace lanternox_files {
namespace {

using lxtest::expect_round_trip_and_sweep;

const nds::Rom& misc_demo_rom() {
    // The ROM is a function-local static filled by a lambda on the first call, so every test
    // shares one build.
    static const nds::Rom rom = [] {
        nds::Rom built;
        const lanternox_demo::DemoOptions options{.small = true, .expanded = false};
        lanternox_demo::DemoContext context{built, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_misc_graphics_content(context);
        return built;
    }();
    return rom;
}

const std::vector<uint8_t>& file(const char* path) {
    // The returned reference stays valid for the whole run because the ROM it points into is
    // static.
    return misc_demo_rom().get_file(path);
}

std::shared_ptr<const Pmd2Data> static_data() {
    return get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
}

TEST(MiscGraphicsFiles, DemoFilesGiveBackTheirBytesAndSurviveDamage) {
    {
        SCOPED_TRACE("PAL");
        expect_round_trip_and_sweep(FileType::PAL, file("SYSTEM/title.pal"));
    }
    {
        SCOPED_TRACE("CHR");
        expect_round_trip_and_sweep(FileType::CHR, file("SYSTEM/title.chr"));
    }
    for (const char* path : {"SYSTEM/icons.w16", "TOP/badges.w16"}) {
        SCOPED_TRACE(path);
        expect_round_trip_and_sweep(FileType::W16, file(path));
    }
    // The two W16 files hold different image counts, 6 and 10.
    EXPECT_EQ(FileType::W16.deserialize(file("SYSTEM/icons.w16"))->size(), 6u);
    EXPECT_EQ(FileType::W16.deserialize(file("TOP/badges.w16"))->size(), 10u);
}

TEST(ChrImage, RendersInEachPaletteVariantAndDefaultsToTheFirst) {
    auto chr = FileType::CHR.deserialize(file("SYSTEM/title.chr"));
    EXPECT_EQ(chr->get_nb_palettes(), 1u);  // the grey ramp
    // Red equal to green at a pixel is consistent with the grey palette the CHR starts with.
    EXPECT_EQ(chr->to_image().get_rgba(0, 0).r, chr->to_image().get_rgba(0, 0).g);
    auto pal = FileType::PAL.deserialize(file("SYSTEM/title.pal"));
    chr->set_palette(pal);
    ASSERT_EQ(chr->get_nb_palettes(), 3u);
    // With no argument, to_image renders palette 0.
    EXPECT_EQ(chr->to_image(), chr->to_image(0));
    EXPECT_NE(chr->to_image(2), chr->to_image());
    EXPECT_EQ(chr->to_image(2).palette(), pal->palettes[2]);
    // With three palettes, index 3 is past the end and throws.
    EXPECT_THROW(chr->to_image(3), Error);
}

TEST(ChrImage, ImportsIndexedImagesAndRefusesOthersUnchanged) {
    auto chr = FileType::CHR.deserialize(file("SYSTEM/title.chr"));
    const Chr before = *chr;
    // An RGBA image is refused as not indexed, and a 60-pixel-wide indexed image is refused as a
    // user value.
    EXPECT_THROW(chr->from_image(lximage::Image::new_rgba(64, 48)), NotIndexedImageError);
    EXPECT_THROW(chr->from_image(lximage::Image::new_indexed(60, 48, {})), UserValueError);
    // Both refusals leave the CHR exactly as it was.
    EXPECT_EQ(*chr, before);

    // A 256-colour palette allows index 200; the check of pixel (0,0) below shows the last
    // argument fills every pixel with index 7.
    auto image = lximage::Image::new_indexed(16, 8, std::vector<lximage::Rgba>(256), 7);
    image.set_index(15, 7, 200);
    chr->from_image(image);
    // The import takes its width from the image.
    EXPECT_EQ(chr->width, 16);
    EXPECT_EQ(chr->to_image().get_index(15, 7), 200);
    EXPECT_EQ(chr->to_image().get_index(0, 0), 7);
}

TEST(W16Images, NewAndReplacedImagesKeepTheirPixelsAndRefuseBadSizesOrColours) {
    auto w16 = FileType::W16.deserialize(file("SYSTEM/icons.w16"));
    const lximage::Image first = (*w16)[0].get();
    EXPECT_EQ(first.width(), 16);

    // An RGBA image of few colours is taken too; its colours come back in first-seen order.
    auto rgba = lximage::Image::new_rgba(8, 16, {10, 20, 30, 255});
    rgba.set_rgba(7, 15, {200, 0, 0, 255});
    // A new image gets a default table entry, as the next check shows.
    w16->append(W16AtImage::new_image({}, rgba));
    EXPECT_EQ((*w16)[6].entry, W16TocEntry{});
    EXPECT_EQ((*w16)[6].get().to_rgba(), rgba);

    const W16 before = *w16;
    auto noisy = lximage::Image::new_rgba(8, 8);
    // 17 pixels get 17 different reds, too many colours, while 12x12 and 264x8 are refused for
    // their sizes.
    for (int i = 0; i < 17; ++i) noisy.set_rgba(i % 8, i / 8, {static_cast<uint8_t>(i), 0, 0, 255});
    for (const auto& bad : {lximage::Image::new_rgba(12, 12), lximage::Image::new_rgba(264, 8), noisy}) {
        EXPECT_THROW((*w16)[0].set(bad), UserValueError);
    }
    // None of the three refused sets changed the file.
    EXPECT_EQ(*w16, before);
    // The appended image also survives a write and a read.
    const auto again = FileType::W16.deserialize(FileType::W16.serialize(*w16));
    EXPECT_EQ(*again, *w16);
}

TEST(CartRemovedImage, ReadsBackWhatWasWrittenAndRefusesBeforeWriting) {
    const auto data = static_data();
    std::vector<uint8_t> arm9 = misc_demo_rom().arm9();
    const lximage::Image shown = HardcodedCartRemoved::get_cart_removed_data(arm9, *data);
    ASSERT_EQ(shown.width(), CART_REMOVED_WIDTH);
    ASSERT_EQ(shown.height(), CART_REMOVED_HEIGHT);

    // The demo picture nearly fills its block, so little more detail fits.
    const auto* block = data->bin_sections.find("arm9")->blocks.find("CartRemovedImage");
    // Adds 16 to the little-endian 16-bit value at bytes 12 and 13 of the block; bytes 0x34 and
    // 0x12 would give 0x1234 + 16.
    const size_t used = 16 + (arm9[block->offset + 12] | arm9[block->offset + 13] << 8);
    // used must exceed nine tenths of the block's length.
    EXPECT_GT(used, block->length * 9 / 10);

    // Writing what was read gives the same bytes.
    std::vector<uint8_t> copy = arm9;
    HardcodedCartRemoved::set_cart_removed_data(shown, copy, *data);
    // Rewriting the unchanged picture must reproduce the binary byte for byte.
    EXPECT_EQ(copy, arm9);

    auto changed = shown.to_rgba();
    // The pixel takes a colour already in the picture, so the edit adds no colour and only a
    // little detail.
    changed.set_rgba(128, 20, changed.get_rgba(0, 0));
    HardcodedCartRemoved::set_cart_removed_data(changed, copy, *data);
    EXPECT_EQ(HardcodedCartRemoved::get_cart_removed_data(copy, *data).to_rgba(), changed);

    auto noise = lximage::Image::new_indexed(CART_REMOVED_WIDTH, CART_REMOVED_HEIGHT,
                                             std::vector<lximage::Rgba>(16, {1, 2, 3, 255}));
    uint32_t seed = 99;
    for (auto& px : noise.data()) {
        // A linear congruential generator with a fixed seed gives the same noise on every run.
        // Random indices carry far more detail than the nearly full block can hold.
        seed = seed * 1103515245u + 12345u;
        px = static_cast<uint8_t>((seed >> 16) % 16);
    }
    auto many_colours = lximage::Image::new_rgba(CART_REMOVED_WIDTH, CART_REMOVED_HEIGHT);
    for (int i = 0; i < 17; ++i) many_colours.set_rgba(i, 0, {static_cast<uint8_t>(i * 10), 0, 0, 255});
    for (const auto& bad : {noise, lximage::Image::new_rgba(128, 96), many_colours}) {
        // Each bad image gets its own copy, and comparing it with arm9 shows the refusal comes
        // before any byte is written.
        std::vector<uint8_t> untouched = arm9;
        EXPECT_THROW(HardcodedCartRemoved::set_cart_removed_data(bad, untouched, *data), UserValueError);
        EXPECT_EQ(untouched, arm9);
    }
}

TEST(CartRemovedImage, DamagedBlocksEndInFormatError) {
    const auto data = static_data();
    const auto* block = data->bin_sections.find("arm9")->blocks.find("CartRemovedImage");
    ASSERT_NE(block, nullptr);
    const std::vector<uint8_t> arm9 = misc_demo_rom().arm9();
    const std::vector<uint8_t> bytes(arm9.begin() + block->offset, arm9.begin() + block->offset + block->length);
    auto result = lxtest::mutation_sweep(bytes, [&](std::vector<uint8_t> damaged) {
        std::vector<uint8_t> patched = arm9;
        // The binary is extended to reach the block's offset, then the block is replaced by the
        // damaged bytes.
        patched.resize(std::max<size_t>(patched.size(), block->offset));
        patched.erase(patched.begin() + block->offset, patched.begin() + block->offset + block->length);
        patched.insert(patched.begin() + block->offset, damaged.begin(), damaged.end());
        // A shortened block also ends the binary, so the reader meets a file that stops inside the
        // block.
        if (damaged.size() < block->length) patched.resize(block->offset + damaged.size());  // truncated binary
        HardcodedCartRemoved::get_cart_removed_data(patched, *data);
    }, 1500, 1, 64);
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
