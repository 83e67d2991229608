/*
 * Checks the header fields the ROM writes. Short titles and game codes are padded with NULs, and
 * full-length ones fill their fields exactly. Refused values leave everything untouched, and the
 * capacity byte follows the image size.
 */
#include <gtest/gtest.h>

#include "nds/rom.h"
#include "rom_builder.h"

namespace {

using namespace ndstest;

TEST(RomHeader, ShorterTextsArePaddedWithNuls) {
    nds::Rom rom = nds::Rom::from_bytes(build_sample_rom().save());
    rom.set_name("SHORT");
    rom.set_id_code("AB");
    auto image = rom.save();
    // The title takes bytes 0 to 11 and the game code bytes 12 to 15, so "SHORT" leaves 7 NULs and
    // "AB" leaves 2.
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 16),
              (std::vector<uint8_t>{'S', 'H', 'O', 'R', 'T', 0, 0, 0, 0, 0, 0, 0, 'A', 'B', 0, 0}));
    // The header CRC must be recomputed over the edited fields, not kept from the sample.
    EXPECT_TRUE(header_crc_valid(image));
    nds::Rom reread = nds::Rom::from_bytes(image);
    EXPECT_EQ(reread.name(), "SHORT");
    EXPECT_EQ(reread.id_code(), "AB");
    // Exactly 12 and 4 characters fill the fields with no terminator, and reading them back must
    // not run into the next field.
    reread.set_name("TWELVE_CHARS");
    reread.set_id_code("WXYZ");
    nds::Rom full = nds::Rom::from_bytes(reread.save());
    EXPECT_EQ(full.name(), "TWELVE_CHARS");
    EXPECT_EQ(full.id_code(), "WXYZ");
    EXPECT_EQ(full.header().maker_code, "01");
}

TEST(RomHeader, RefusedTextsLeaveTheHeaderUnchanged) {
    struct Case {
        const char* what;
        std::string text;
        bool title;
    };
    const Case cases[] = {
        {"title over 12 bytes", "THIRTEEN_CHAR", true},
        {"title not ASCII", "POKÉMON", true},
        {"title with a NUL", std::string("AB\0CD", 5), true},
        {"title with a high byte", "AB\xff", true},
        {"game code over 4 bytes", "ABCDE", false},
        {"game code not ASCII", "ÄBC", false},
        {"game code with a NUL", std::string("A\0", 2), false},
    };
    nds::Rom rom = nds::Rom::from_bytes(build_sample_rom().save());
    const auto before = rom.save();
    for (const Case& c : cases) {
        if (c.title) {
            EXPECT_THROW(rom.set_name(c.text), nds::HeaderFieldError) << c.what;
        } else {
            EXPECT_THROW(rom.set_id_code(c.text), nds::HeaderFieldError) << c.what;
        }
        EXPECT_EQ(rom.name(), "LANTERNOXTST") << c.what;
        EXPECT_EQ(rom.id_code(), "LXTE") << c.what;
    }
    // The first call fails on its three-byte third argument and the second on its non-ASCII second
    // one; in neither may the valid first argument be applied.
    EXPECT_THROW(rom.set_header_fields("OK", "OK", "TOO"), nds::HeaderFieldError);
    EXPECT_THROW(rom.set_header_fields("OK", "ÖK", "01"), nds::HeaderFieldError);
    EXPECT_EQ(rom.name(), "LANTERNOXTST") << "set_header_fields changes all or nothing";
    EXPECT_EQ(rom.save(), before);
}

TEST(RomHeader, DeviceCapacityIsTheSmallestThatCoversTheImage) {
    // The last file ends the image, so its size sets the image size to the byte.
    const char* last = "SCRIPT/COMMON/unionall.ssb";
    nds::Rom rom = nds::Rom::from_bytes(build_sample_rom().save());
    auto image = rom.save();
    // Start of the last file: its FAT entry sits at the FAT offset from 0x48 plus 8 bytes per file
    // id, and the entry's first word is the start.
    const size_t start = le32(image, le32(image, 0x48) + *fnt_file_id(image, last) * 8);
    ASSERT_EQ(le32(image, 0x80), start + sample_files()[8].size);
    struct Case {
        size_t size;
        uint8_t capacity;
    };
    // Capacity n covers 0x20000 << n bytes, and the byte is the smallest n that reaches the size:
    // 0x40001 bytes exceed 0x40000 and need 0x80000, giving 2.
    const Case cases[] = {{0x20000 - 1, 0}, {0x20000, 0},  {0x20000 + 1, 1}, {0x40000, 1},
                          {0x40000 + 1, 2}, {0x100000, 3}, {0x100000 + 1, 4}};
    for (const Case& c : cases) {
        // Sizing the last file to c.size - start makes the whole image exactly c.size bytes.
        rom.set_file(last, pattern(c.size - start, 1));
        image = rom.save();
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image[0x14], c.capacity) << "image of " << c.size << " bytes";
        EXPECT_EQ(le32(image, 0x80), c.size);
        EXPECT_TRUE(header_crc_valid(image));
    }
}

}  // namespace
