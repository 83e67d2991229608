/*
 * Checks that the ROM refuses what it cannot handle. Edits to an ARM9 binary or overlay stored
 * compressed throw CompressedBinaryError and leave both the in-memory data and the saved bytes as
 * they were. DSi-enhanced and DSi-only images are refused when opened. Images are put together
 * from RawImage descriptions, so each case controls the exact bytes the reader sees.
 */
#include <gtest/gtest.h>

#include "nds/rom.h"
#include "rom_builder.h"

namespace {

using namespace ndstest;

// Catches `E` from `action` and gives its message ("" and a test failure when nothing is thrown).
template <typename E, typename F>
std::string message_of(F&& action) {
    // Any exception other than E passes through, and gtest counts it as a failure of the test.
    try {
        action();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return "";
}

// An ARM9 binary whose module parameters sit at `at`, giving `compressed_end`.
std::vector<uint8_t> arm9_with_module_params(size_t at, uint32_t compressed_end) {
    std::vector<uint8_t> arm9 = pattern(0x100, 3);
    // Five address words go at +0x00 to +0x10, then compressed_end at +0x14. The words from +0x18
    // are the same in every case, so only the position and the end differ between cases.
    for (size_t i = 0; i < 0x14; i += 4) put_le32(arm9, at + i, 0x02000000 + static_cast<uint32_t>(i));
    put_le32(arm9, at + 0x14, compressed_end);
    put_le32(arm9, at + 0x18, 0x04027531);
    put_le32(arm9, at + 0x1C, 0xDEC00621);
    put_le32(arm9, at + 0x20, 0x2106C0DE);
    return arm9;
}

// A 12-byte ARM9 footer whose first word equals the one put at +0x1C of the module parameters and
// whose second word gives their offset; the last word stays zero.
std::vector<uint8_t> footer_for(uint32_t params_at) {
    std::vector<uint8_t> footer(12, 0);
    put_le32(footer, 0, 0xDEC00621);
    put_le32(footer, 4, params_at);
    return footer;
}

TEST(RomRefusals, EditingACompressedArm9IsRefusedAndChangesNothing) {
    const std::string refused =
        "the ARM9 binary is stored compressed (its module parameters give the compressed end 0x2012345); it "
        "cannot be edited until the editor can decompress it";
    struct Case {
        const char* what;
        std::vector<uint8_t> arm9;
        std::vector<uint8_t> footer;
        bool compressed;
    };
    const Case cases[] = {
        {"module parameters named by the footer", arm9_with_module_params(0x40, 0x02012345), footer_for(0x40), true},
        {"module parameters found by their magic words", arm9_with_module_params(0x84, 0x02012345), {}, true},
        {"a footer pointing elsewhere", arm9_with_module_params(0x84, 0x02012345), footer_for(0x10), true},
        {"module parameters of a binary that is not compressed", arm9_with_module_params(0x40, 0), footer_for(0x40),
         false},
        {"no module parameters", pattern(0x100, 3), {}, false},
    };
    for (const Case& c : cases) {
        RawImage raw;
        raw.arm9 = c.arm9;
        raw.arm9_footer = c.footer;
        raw.fat = {{1, 2, 3}};
        raw.folders = {{0, {{"a.bin"}}}};
        auto image = build_raw_image(raw);
        nds::Rom rom = nds::Rom::from_bytes(image);
        EXPECT_EQ(rom.arm9_compressed(), c.compressed) << c.what;
        auto before = rom.save();
        std::vector<uint8_t> patched = rom.arm9();
        // Flipping one byte gives a change that must either be refused or survive a save and
        // reread.
        patched[0x90] ^= 0xFF;
        if (c.compressed) {
            // The message gives the compressed end from the module parameters in hex without
            // leading zeros, so 0x02012345 appears as 0x2012345.
            EXPECT_EQ(message_of<nds::CompressedBinaryError>([&] { rom.set_arm9(patched); }), refused) << c.what;
            EXPECT_EQ(rom.arm9(), c.arm9) << c.what;
            EXPECT_EQ(rom.save(), before) << c.what;
        } else {
            rom.set_arm9(patched);
            EXPECT_EQ(nds::Rom::from_bytes(rom.save()).arm9(), patched) << c.what;
        }
    }
}

TEST(RomRefusals, EditingACompressedOverlayIsRefusedAndChangesNothing) {
    RawImage raw;
    raw.fat = {pattern(0x30, 4), pattern(0x50, 5), {9}};
    raw.arm9_overlays = {{0, 0}, {1, 1}};
    // Overlay 1's flags, 0x01000050, are what compressed() is expected to report as true below,
    // while overlay 0's zero flags are not.
    raw.arm9_overlay_flags = {0, 0x01000000 | 0x50};
    raw.folders = {{2, {{"a.bin"}}}};
    nds::Rom rom = nds::Rom::from_bytes(build_raw_image(raw));
    EXPECT_FALSE(rom.overlay(0).compressed());
    EXPECT_TRUE(rom.overlay(1).compressed());
    auto before = rom.save();

    EXPECT_EQ(message_of<nds::CompressedBinaryError>([&] {
                  rom.set_overlay(1, {1, 2, 3});
              }),
              "ARM9 overlay 1 is stored compressed (table flags 0x1000050); it cannot be edited until the editor "
              "can decompress overlays");
    EXPECT_EQ(rom.overlay(1).data, pattern(0x50, 5));
    // A refused edit must not leave its new data, or flags meant for it, behind in the next save.
    EXPECT_EQ(rom.save(), before) << "nothing is written with stale flags";

    // The refusal is per overlay: overlay 0 still takes edits, and overlay 1 keeps its flags and
    // bytes through the rewrite.
    rom.set_overlay(0, {7, 7});
    nds::Rom reread = nds::Rom::from_bytes(rom.save());
    EXPECT_EQ(reread.overlay(0).data, (std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(reread.overlay(1).flags, 0x01000050u);
    EXPECT_EQ(reread.overlay(1).data, pattern(0x50, 5));
}

TEST(RomRefusals, DsiImagesAreRefusedWhenOpened) {
    const std::string tail =
        "; its DSi part cannot be edited, so it is not opened (only plain DS images, unit code "
        "0x00, can be edited)";
    struct Case {
        uint8_t unit_code;
        std::string message;
    };
    const Case cases[] = {
        {0x02, "NDS: this is a DSi-enhanced image (unit code 0x02)" + tail},
        {0x03, "NDS: this is a DSi-only image (unit code 0x03)" + tail},
        {0x01, "NDS: this is not a plain DS image (unit code 0x01, perhaps for the DSi)" + tail},
    };
    for (const Case& c : cases) {
        RawImage raw;
        raw.unit_code = c.unit_code;
        raw.fat = {{1}};
        raw.folders = {{0, {{"a.bin"}}}};
        auto image = build_raw_image(raw);
        // A StructureError, which openers already turn into "this is not an image we can open".
        EXPECT_EQ(message_of<nds::StructureError>([&] { nds::Rom::from_bytes(image); }), c.message);
        EXPECT_THROW(nds::Rom::from_bytes(image), nds::UnsupportedImageError);
        // Byte 0x12 is where RawImage's unit_code lands, and zeroing it alone turns each case into
        // a plain DS image.
        image[0x12] = 0;
        EXPECT_NO_THROW(nds::Rom::from_bytes(image)) << "the same image as a plain DS one opens";
    }
    // A file that is no cartridge image at all is not called a DSi image for the byte it has there.
    const std::vector<uint8_t> text(1000, 'x');
    // The text's byte at 0x12 is nonzero too, but it must fail for its structure, not as a DSi
    // image. UnsupportedImageError is caught first because a catch of the base class would also
    // take it.
    EXPECT_THROW(nds::Rom::from_bytes(text), nds::StructureError);
    try {
        nds::Rom::from_bytes(text);
    } catch (const nds::UnsupportedImageError&) {
        ADD_FAILURE() << "a text file was taken for a DSi image";
    } catch (const nds::StructureError&) {
    }
}

}  // namespace
