/*
 * Tests the BPL palette model and its file handler. Every demo BPL must round-trip byte for byte,
 * and animated_bpl builds a small animated model whose frames have known first values. That model
 * is used to trace apply_palette_animations step by step, to check that set_palettes rejects bad
 * input without changing anything, and as the seed for a mutation sweep that may only end in a
 * rejection or a usable model.
 */
#include "lanternox_files/bpl/bpl_handler.h"

#include <gtest/gtest.h>

#include "lanternox_files/core/errors.h"
#include "libs/lanternox_files/map_bg_demo.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

std::vector<std::string> demo_paths(const char* ext) {
    std::vector<std::string> paths;
    // The extension is passed without its first character, and each name is joined to DIR with
    // "/".
    for (const auto& name : lxtest::map_bg_demo_rom().files_in_folder_with_extension(DIR, ext + 1)) {
        paths.push_back(std::string(DIR) + "/" + name);
    }
    return paths;
}

TEST(BplFile, EveryDemoPaletteFileGivesBackItsBytesAndFields) {
    const auto paths = demo_paths(BPL_EXT);
    ASSERT_GE(paths.size(), 14u);
    bool animated = false;
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto& bytes = lxtest::map_bg_demo_rom().get_file(path);
        auto bpl = FileType::BPL.deserialize(bytes);
        // Serializing must reproduce the exact file bytes, and deserializing that output must give
        // an equal model.
        EXPECT_EQ(FileType::BPL.serialize(*bpl), bytes);
        EXPECT_EQ(*FileType::BPL.deserialize(FileType::BPL.serialize(*bpl)), *bpl);
        // The model keeps 16 palette slots whatever number_palettes says.
        EXPECT_EQ(bpl->palettes.size(), 16u);
        animated |= bpl->has_palette_animation;
    }
    // At least one demo file must exercise palette animation.
    EXPECT_TRUE(animated);
}

Palette colour_run(uint8_t first) {
    Palette p(45);
    // 45 bytes make 15 colours with consecutive values that wrap at 256. A frame starting at 50
    // holds 50 to 94.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(first + i);
    return p;
}

// Palette 1 animates with 3 frames, palette 2 with 2, palette 4 asks for 2 frames the list lacks.
Bpl animated_bpl() {
    Bpl bpl;
    // Palette p is filled with 200 + p, so palette 1 reads 201 wherever no frame lands.
    for (size_t p = 0; p < 16; ++p) bpl.palettes[p].assign(48, static_cast<uint8_t>(200 + p));
    bpl.number_palettes = 6;
    bpl.has_palette_animation = true;
    bpl.animation_descriptions.assign(16, {});
    // The second field is the frame count. Palette 1 takes frames 0 to 2, palette 2 takes frames 3
    // and 4, and palette 4 would need frames 5 and 6.
    bpl.animation_descriptions[1] = {10, 3};
    bpl.animation_descriptions[2] = {4, 2};
    bpl.animation_descriptions[4] = {4, 2};
    // Five frames, starting at 0, 50, 100, 150 and 200.
    for (uint8_t f = 0; f < 5; ++f) bpl.animation_palette.push_back(colour_run(static_cast<uint8_t>(f * 50)));
    return bpl;
}

TEST(BplFile, AnimationStepsGiveEachAnimatedPaletteItsOwnFrames) {
    const Bpl bpl = animated_bpl();
    struct Case {
        size_t step;
        uint8_t palette1_colour1_red;  // first value of the frame shown
        uint8_t palette2_colour1_red;
    };
    // Palette 1 shows frame step mod 3 (0, 50, 100, 0, 50). Palette 2 shows frame 3 + step mod 2
    // (150, 200, 150, 200, 150).
    for (const Case& c : {Case{0, 0, 150}, Case{1, 50, 200}, Case{2, 100, 150}, Case{3, 0, 200}, Case{4, 50, 150}}) {
        SCOPED_TRACE(c.step);
        auto palettes = bpl.apply_palette_animations(c.step);
        ASSERT_EQ(palettes.size(), 16u);
        // Byte 3 is colour 1's red: a frame replaces bytes 3 to 47 and leaves colour 0 alone.
        EXPECT_EQ(palettes[1][3], c.palette1_colour1_red);
        EXPECT_EQ(palettes[2][3], c.palette2_colour1_red);
        EXPECT_EQ(palettes[1][47], static_cast<uint8_t>(c.palette1_colour1_red + 44));
        EXPECT_EQ(palettes[1][0], 201);  // colour 0 never changes
        EXPECT_EQ(palettes[0], bpl.palettes[0]);
        EXPECT_EQ(palettes[4], bpl.palettes[4]);  // its frames lie past the list
    }
    EXPECT_TRUE(bpl.is_palette_affected_by_animation(1));
    EXPECT_FALSE(bpl.is_palette_affected_by_animation(0));
    // An index past the 16 palettes is not affected, rather than failing.
    EXPECT_FALSE(bpl.is_palette_affected_by_animation(16));
    Bpl off = bpl;
    off.has_palette_animation = false;
    EXPECT_FALSE(off.is_palette_affected_by_animation(1));
    // With animation switched off, every step returns the base palettes.
    EXPECT_EQ(off.apply_palette_animations(1), off.palettes);
}

TEST(BplFile, SetPalettesChangesTheCountAndRefusesTooManyWithoutChange) {
    Bpl bpl = animated_bpl();
    bpl.set_palettes({Palette(48, 1), Palette(48, 2), Palette(48, 3)});
    EXPECT_EQ(bpl.number_palettes, 3);
    EXPECT_EQ(bpl.get_real_palettes(), (std::vector<Palette>{Palette(48, 1), Palette(48, 2), Palette(48, 3)}));
    EXPECT_EQ(bpl.palettes.size(), 16u);
    // Slots past the new count keep their old bytes, here 200 + 3.
    EXPECT_EQ(bpl.palettes[3], Palette(48, 203));
    const Bpl before = bpl;
    // 17 palettes, or a palette of 45 bytes, must throw UserValueError and leave the model equal
    // to before.
    EXPECT_THROW(bpl.set_palettes(std::vector<Palette>(17, Palette(48, 0))), UserValueError);
    EXPECT_THROW(bpl.set_palettes({Palette(48, 0), Palette(45, 0)}), UserValueError);
    EXPECT_EQ(bpl, before);
}

TEST(BplFile, MaskPaletteMakesColourZeroOfEveryPaletteBlack) {
    // 256 colours of 3 bytes each.
    ASSERT_EQ(MASK_PAL.size(), 768u);
    for (size_t i = 0; i < 256; ++i) {
        // The red byte is 0 for colour 0 of each 16-colour palette and 255 for all others.
        EXPECT_EQ(MASK_PAL[i * 3], i % 16 == 0 ? 0 : 255) << i;
    }
}

TEST(BplFile, DamagedFilesEndInFormatErrorOrAValidModel) {
    const auto bytes = FileType::BPL.serialize(animated_bpl());
    // Each mutated input must deserialize, serialize again and step through every animation frame
    // plus one past the list. Any failure other than a rejection is collected in unexpected.
    auto result = lxtest::mutation_sweep(bytes, [](std::vector<uint8_t> data) {
        auto bpl = FileType::BPL.deserialize(data);
        FileType::BPL.serialize(*bpl);
        for (size_t f = 0; f < bpl->animation_palette.size() + 1; ++f) bpl->apply_palette_animations(f);
    });
    // front() is only evaluated when the expectation fails, which means unexpected is non-empty.
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // Some mutations must actually be rejected, so the sweep is known to reach the parser's
    // checks.
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
