/*
 * Checks that images the ROM writes read back with the same content, rewrite to identical bytes,
 * and follow the cartridge layout when inspected byte by byte. Further tests cover growing and
 * shrinking files, header bytes and footers the writer must carry over, banners, new folders,
 * copies, file views and saving to disk. expect_sample_content holds the values the builder's
 * sample is made from, so the in-memory sample and its reread image are judged by one list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include "nds/rom.h"
#include "rom_builder.h"

namespace {

using namespace ndstest;

// Expected values follow the builder's formulas per overlay id: for id 2 that gives RAM address
// 0x02102000, RAM size 0x320, bss size 8 and 0x340 bytes of data.
void expect_sample_content(const nds::Rom& rom) {
    EXPECT_EQ(rom.name(), "LANTERNOXTST");
    EXPECT_EQ(rom.id_code(), "LXTE");
    EXPECT_EQ(rom.header().maker_code, "01");
    EXPECT_EQ(rom.arm9(), pattern(0x900, 1));
    EXPECT_EQ(rom.arm7(), pattern(0x300, 2));
    ASSERT_EQ(rom.arm9_overlays().size(), 3u);
    for (uint32_t id = 0; id < 3; ++id) {
        const nds::Overlay& overlay = rom.overlay(id);
        EXPECT_EQ(overlay.id, id);
        EXPECT_EQ(overlay.ram_address, 0x02100000 + id * 0x1000);
        EXPECT_EQ(overlay.ram_size, 0x20 + id * 0x180);
        EXPECT_EQ(overlay.bss_size, id * 4);
        EXPECT_EQ(overlay.static_init_start, 0x02100010 + id);
        EXPECT_EQ(overlay.static_init_end, 0x02100020 + id);
        EXPECT_EQ(overlay.flags, 0x02000000u | id);
        EXPECT_EQ(overlay.data, pattern(0x20 + id * 0x190, 10 + id));
    }
    ASSERT_EQ(rom.arm7_overlays().size(), 1u);
    EXPECT_EQ(rom.arm7_overlays().at(0).ram_address, 0x03800000u);
    EXPECT_EQ(rom.arm7_overlays().at(0).data, pattern(0x44, 20));
    for (size_t i = 0; i < sample_files().size(); ++i) {
        EXPECT_EQ(rom.get_file(sample_files()[i].path), sample_file_bytes(i)) << sample_files()[i].path;
    }
    EXPECT_TRUE(rom.folder_exists("EMPTY"));
    const nds::Banner& banner = rom.banner();
    EXPECT_EQ(banner.version, 1);
    EXPECT_EQ(banner.title_utf8(nds::Banner::JAPANESE), "ランターノックス\nテスト");
    EXPECT_EQ(banner.title_utf8(nds::Banner::GERMAN), "Lanternox Prüfung");
    EXPECT_EQ(banner.icon_bitmap[5], static_cast<uint8_t>(5 * 13));
    EXPECT_EQ(banner.icon_palette[15], static_cast<uint16_t>(15 * 0x0842));
}

TEST(RomRoundTrip, WrittenImageReadsBackWithTheSameContent) {
    nds::Rom built = build_sample_rom();
    expect_sample_content(built);
    // The built object is checked before saving as well, so a mismatch points either at the
    // builder side or at the read side.
    nds::Rom read = nds::Rom::from_bytes(built.save());
    expect_sample_content(read);
    EXPECT_EQ(read.all_files(), built.all_files());
}

TEST(RomRoundTrip, WritingAnUnchangedImageAgainGivesIdenticalBytes) {
    auto first = build_sample_rom().save();
    nds::Rom read = nds::Rom::from_bytes(first);
    EXPECT_EQ(read.save(), first);
    // Looking at files (which copies them out of the image) changes nothing either.
    for (const auto& path : read.all_files()) read.get_file(path);
    EXPECT_EQ(read.save(), first);
    // A third generation must also match, so repeated loads and saves do not drift.
    EXPECT_EQ(nds::Rom::from_bytes(read.save()).save(), first);
}

// Checks the written image against the public format by hand, so that a reader and writer that
// agree on a wrong layout cannot pass.
TEST(RomRoundTrip, WrittenImageFollowsTheCartridgeLayout) {
    auto image = build_sample_rom().save();
    // The ARM9 binary starts at 0x4000, right after a header region declared 0x4000 bytes long at
    // 0x84.
    EXPECT_EQ(le32(image, 0x20), 0x4000u) << "ARM9 offset";
    EXPECT_EQ(le32(image, 0x2C), 0x900u) << "ARM9 size";
    EXPECT_EQ(le32(image, 0x84), 0x4000u) << "header size";
    EXPECT_EQ(le32(image, 0x80), image.size()) << "total used ROM size";
    EXPECT_EQ(image[0x14], minimal_capacity(image.size()));
    EXPECT_TRUE(header_crc_valid(image));
    EXPECT_TRUE(banner_crc_valid(image));
    EXPECT_EQ(std::string(image.begin(), image.begin() + 12), "LANTERNOXTST");
    // Each part offset in these header fields must be a multiple of 0x200.
    for (size_t field : {0x20, 0x30, 0x40, 0x48, 0x50, 0x58, 0x68}) {
        EXPECT_EQ(le32(image, field) % 0x200, 0u) << "alignment of the part at header field " << field;
    }

    // Overlays take the first file ids, ARM9 before ARM7.
    size_t ovt9 = le32(image, 0x50);
    // The ARM9 overlay table at 0x50 has 32-byte entries, with the overlay id at +0 and its file
    // id at +24.
    ASSERT_EQ(le32(image, 0x54), 3u * 32);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(le32(image, ovt9 + 32 * i), i);
        EXPECT_EQ(le32(image, ovt9 + 32 * i + 24), i) << "file id of ARM9 overlay " << i;
        EXPECT_EQ(fat_file(image, i), pattern(0x20 + i * 0x190, 10 + i));
    }
    ASSERT_EQ(le32(image, 0x5C), 32u);
    // The ARM7 overlay table at 0x58 holds one entry, whose file id comes right after the three
    // ARM9 overlays.
    EXPECT_EQ(le32(image, le32(image, 0x58) + 24), 3u);
    EXPECT_EQ(fat_file(image, 3), pattern(0x44, 20));

    // The FNT's root lists the folder count and starts numbering after the overlays.
    size_t fnt = le32(image, 0x40);
    // The root's main-table entry has its first file id at +4, after overlay ids 0 to 3, and the
    // folder count at +6.
    EXPECT_EQ(le16(image, fnt + 4), 4u);
    EXPECT_EQ(le16(image, fnt + 6), 8u) << "root, MAP_BG, MONSTER, sub, deep, SCRIPT, COMMON, EMPTY";
    size_t fat_count = le32(image, 0x4C) / 8;
    EXPECT_EQ(fat_count, 4 + sample_files().size()) << "FAT holds overlays and files, nothing else";
    std::optional<uint32_t> previous;
    for (size_t i = 0; i < sample_files().size(); ++i) {
        auto id = fnt_file_id(image, sample_files()[i].path);
        ASSERT_TRUE(id) << sample_files()[i].path;
        EXPECT_EQ(fat_file(image, *id), sample_file_bytes(i)) << sample_files()[i].path;
        // Each file's start, the first word of its FAT entry, is also aligned to 0x200.
        EXPECT_EQ(le32(image, le32(image, 0x48) + *id * 8) % 0x200, 0u);
    }
    // Files are numbered in table order: root first, then the folders as created.
    EXPECT_EQ(fnt_file_id(image, "readme.txt"), 4u);
    EXPECT_EQ(fnt_file_id(image, "MAP_BG/bg_list.dat"), 5u);
    EXPECT_EQ(fnt_file_id(image, "MONSTER/m_attack.bin"), 9u);
}

TEST(RomRoundTrip, GrowingAFileRebuildsTheImageWithValidHeaderAndBanner) {
    nds::Rom rom = nds::Rom::from_bytes(build_sample_rom().save());
    auto before = rom.save();
    // Byte 0x14 is the capacity; 0 means the image fits in 0x20000 bytes.
    ASSERT_EQ(before[0x14], 0) << "the sample fits 128 KiB";
    auto big = pattern(300'000, 99);
    rom.set_file("MAP_BG/s00p01a.bma", big);
    auto after = rom.save();

    EXPECT_GT(after.size(), 300'000u);
    EXPECT_EQ(after[0x14], minimal_capacity(after.size()));
    // 300,000 bytes is more than 0x40000 (262,144), so the next step, 0x80000, is needed, giving
    // capacity 2.
    EXPECT_EQ(after[0x14], 2) << "512 KiB is the smallest size that covers it";
    EXPECT_EQ(le32(after, 0x80), after.size());
    EXPECT_TRUE(header_crc_valid(after));
    EXPECT_TRUE(banner_crc_valid(after));
    EXPECT_EQ(fat_file(after, *fnt_file_id(after, "MAP_BG/s00p01a.bma")), big);
    nds::Rom reread = nds::Rom::from_bytes(after);
    EXPECT_EQ(reread.get_file("MAP_BG/s00p01a.bma"), big);
    // The last file lies after the grown one, so it moves, and it must still read back intact.
    EXPECT_EQ(reread.get_file("SCRIPT/COMMON/unionall.ssb"), sample_file_bytes(8));

    // Shrinking it again brings the capacity back down.
    reread.set_file("MAP_BG/s00p01a.bma", {1, 2, 3});
    auto small = reread.save();
    EXPECT_EQ(small[0x14], 0);
    EXPECT_TRUE(header_crc_valid(small));
}

TEST(RomRoundTrip, KeepsHeaderBytesItDoesNotLayOut) {
    auto image = build_sample_rom().save();
    // Logo, logo CRC, port settings, secure area fields, reserved bytes, debug fields.
    std::vector<size_t> kept{0x13, 0x15, 0x1B,  0x1D,  0x1F,  0x60,  0x64,  0x6C,  0x70,   0x78,
                             0x88, 0xC0, 0x100, 0x15B, 0x15C, 0x160, 0x1FF, 0x200, 0x1000, 0x3FFF};
    // Each kept byte gets 0xA0 + at % 0x50, e.g. 0xB5 at 0x15; the offsets reach 0x3FFF, the last
    // byte before the ARM9 binary at 0x4000.
    for (size_t at : kept) image[at] = static_cast<uint8_t>(0xA0 + at % 0x50);
    auto rewritten = nds::Rom::from_bytes(image).save();
    for (size_t at : kept) EXPECT_EQ(rewritten[at], image[at]) << "header byte " << at;
    // The header CRC has to cover the kept bytes as they now are.
    EXPECT_TRUE(header_crc_valid(rewritten));
}

TEST(RomRoundTrip, KeepsTheArm9Footer) {
    auto image = build_sample_rom().save();
    // Turn the last 12 bytes of the ARM9 binary into a footer.
    size_t arm9_size = le32(image, 0x2C) - 12;
    // Shrinking the declared ARM9 size by 12 leaves those 12 bytes after the binary. Their first
    // word is then set to the value the reader takes as a footer mark.
    put_le32(image, 0x2C, static_cast<uint32_t>(arm9_size));
    put_le32(image, 0x4000 + arm9_size, 0xDEC00621);
    std::vector<uint8_t> footer(image.begin() + 0x4000 + static_cast<std::ptrdiff_t>(arm9_size),
                                image.begin() + 0x4000 + static_cast<std::ptrdiff_t>(arm9_size) + 12);
    nds::Rom rom = nds::Rom::from_bytes(image);
    EXPECT_EQ(rom.arm9_footer(), footer);
    EXPECT_EQ(rom.arm9().size(), arm9_size);

    // A binary of a new size must have the footer written right after it, at 0x4000 + 0x1234.
    rom.set_arm9(pattern(0x1234, 5));
    auto rewritten = rom.save();
    EXPECT_EQ(le32(rewritten, 0x2C), 0x1234u);
    EXPECT_EQ(std::vector<uint8_t>(rewritten.begin() + 0x4000 + 0x1234, rewritten.begin() + 0x4000 + 0x1234 + 12),
              footer);
    EXPECT_EQ(nds::Rom::from_bytes(rewritten).arm9_footer(), footer);
}

TEST(RomRoundTrip, ImageWithoutBannerStaysWithoutOne) {
    auto image = build_sample_rom().save();
    // A banner offset of 0 means no banner, and the rewrite must not add one until set_banner is
    // called.
    put_le32(image, 0x68, 0);
    nds::Rom rom = nds::Rom::from_bytes(image);
    EXPECT_EQ(le32(rom.save(), 0x68), 0u);
    rom.set_banner(nds::Banner{});
    auto with_banner = rom.save();
    EXPECT_NE(le32(with_banner, 0x68), 0u);
    EXPECT_TRUE(banner_crc_valid(with_banner));
}

TEST(RomRoundTrip, NewFoldersDoNotRenumberExistingFiles) {
    auto image = build_sample_rom().save();
    nds::Rom rom = nds::Rom::from_bytes(image);
    // AAA_NEW sorts before every existing folder name, yet the existing files must keep their ids.
    rom.create_folder("AAA_NEW/inner");
    rom.create_file("AAA_NEW/inner/first.bin", {1});
    rom.create_file("AAA_NEW/second.bin", {2, 2});
    auto rewritten = rom.save();
    for (size_t i = 0; i < sample_files().size(); ++i) {
        EXPECT_EQ(fnt_file_id(rewritten, sample_files()[i].path), fnt_file_id(image, sample_files()[i].path));
    }
    EXPECT_EQ(fat_file(rewritten, *fnt_file_id(rewritten, "AAA_NEW/second.bin")), (std::vector<uint8_t>{2, 2}));
    EXPECT_EQ(fat_file(rewritten, *fnt_file_id(rewritten, "AAA_NEW/inner/first.bin")), std::vector<uint8_t>{1});
}

TEST(RomRoundTrip, CopiesAreIndependent) {
    nds::Rom original = nds::Rom::from_bytes(build_sample_rom().save());
    // Copies must not share file, overlay or header state, and every edit on the copy is checked
    // against the original.
    nds::Rom copy = original;
    copy.set_file("readme.txt", {9, 9});
    copy.set_overlay(1, {7});
    copy.set_name("COPY");
    copy.create_file("MAP_BG/new.bin", {});
    EXPECT_EQ(original.get_file("readme.txt"), sample_file_bytes(0));
    EXPECT_EQ(original.overlay(1).data, pattern(0x20 + 0x190, 11));
    EXPECT_EQ(original.name(), "LANTERNOXTST");
    EXPECT_FALSE(original.file_exists("MAP_BG/new.bin"));
    EXPECT_EQ(copy.get_file("readme.txt"), (std::vector<uint8_t>{9, 9}));
    // Assignment over a default-constructed ROM must copy the same state as the copy constructor.
    nds::Rom assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.file_exists("MAP_BG/new.bin"));
}

TEST(RomRoundTrip, FileViewMatchesGetFile) {
    nds::Rom rom = nds::Rom::from_bytes(build_sample_rom().save());
    for (const auto& path : rom.all_files()) {
        auto view = rom.file_view(path);
        EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), rom.get_file(path)) << path;
    }
    rom.set_file("readme.txt", {4, 5});
    // After set_file, the view shows the new bytes rather than the original image's.
    auto view = rom.file_view("readme.txt");
    EXPECT_EQ(std::vector<uint8_t>(view.begin(), view.end()), (std::vector<uint8_t>{4, 5}));
    EXPECT_THROW(rom.file_view("nope"), nds::FileNotFoundError);
}

TEST(RomRoundTrip, ReadsAndWritesFiles) {
    auto folder =
        std::filesystem::temp_directory_path() / ("lanternox_nds_test_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    auto path = folder / "rom.nds";
    build_sample_rom().save_to_file(path);
    nds::Rom rom = nds::Rom::from_file(path);
    expect_sample_content(rom);
    auto read_back = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<uint8_t> first_save = read_back();
    rom.set_file("readme.txt", pattern(5000, 3));
    // The caller's step comes while the old file is still whole (the editor's backup).
    bool ready = false;
    // The callback runs while the file still holds the first save, and the file is replaced only
    // after it returns.
    rom.save_to_file(path, [&] { ready = read_back() == first_save; });
    EXPECT_TRUE(ready);
    EXPECT_EQ(read_back(), rom.save());
    // A failing step stops the save before the file is touched.
    const std::vector<uint8_t> second_save = read_back();
    rom.set_file("readme.txt", pattern(7, 1));
    // The exception from the callback passes out of save_to_file unchanged.
    EXPECT_THROW(rom.save_to_file(path, [] { throw std::runtime_error("no backup"); }), std::runtime_error);
    EXPECT_EQ(read_back(), second_save);
    // The folder must hold only the ROM, so neither the successful nor the refused save leaves a
    // temporary file behind.
    EXPECT_EQ(std::vector<std::filesystem::path>(std::filesystem::directory_iterator(folder), {}),
              std::vector<std::filesystem::path>{path})
        << "nothing left beside the ROM";
    EXPECT_THROW(nds::Rom::from_file(folder / "missing.nds"), std::filesystem::filesystem_error);
    // Saving into a folder that does not exist throws rather than creating the folder.
    EXPECT_THROW(rom.save_to_file(folder / "no_such_folder" / "rom.nds"), std::filesystem::filesystem_error);
    std::filesystem::remove_all(folder);
}

}  // namespace
