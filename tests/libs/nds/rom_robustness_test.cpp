/*
 * Fuzzes the ROM reader with mutation sweeps over the header, the tables and the whole image, and
 * feeds it hand-made malformed tables. Each sweep input goes through read_and_use, which must
 * either be refused with an error the sweep expects or open fully and rewrite to stable bytes.
 * mutation_sweep tallies accepted, rejected and unexpected results. The fixture reads the part
 * offsets from the sample's header, and entry_offset walks the FNT to find a name's entry so cases
 * can damage it precisely.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "nds/rom.h"
#include "rom_builder.h"
#include "support/mutation_sweep.h"

namespace {

using namespace ndstest;

// Reads an image and, when it is accepted, uses all of it: every file, the listings, the banner,
// and a rewrite that must read back and rewrite to the same bytes. A failure of the rewrite is
// not a FormatError, so the sweep reports it as unexpected.
void read_and_use(std::vector<uint8_t> bytes) {
    // An error here or from any accessor below passes out unchanged, and the sweep itself decides
    // whether it was an expected refusal.
    nds::Rom rom = nds::Rom::from_bytes(std::move(bytes));
    size_t total = 0;
    // Both get_file and file_view are read for every path, so each way of reaching a file's bytes
    // meets the mutated tables.
    for (const auto& path : rom.all_files()) total += rom.get_file(path).size() + rom.file_view(path).size();
    total += rom.files_with_extension("bin").size() + rom.folder("").files.size();
    total += rom.arm9().size() + rom.arm7().size();
    for (const auto& [id, overlay] : rom.arm9_overlays()) total += overlay.data.size();
    total += rom.banner().title_utf8(nds::Banner::ENGLISH).size();
    auto rewritten = rom.save();
    try {
        nds::Rom again = nds::Rom::from_bytes(rewritten);
        // A second save of the reread image must equal the first byte for byte; any difference
        // means save and from_bytes disagree on some field.
        if (again.save() != rewritten) throw std::logic_error("rewriting an accepted image is not stable");
        if (again.all_files() != rom.all_files()) throw std::logic_error("rewriting changed the file list");
    } catch (const lxbase::FormatError& e) {
        throw std::logic_error(std::string("an accepted image was rewritten unreadably: ") + e.what());
    }
    (void)total;
}

std::string describe(const lxtest::SweepResult& result) {
    std::string out = std::to_string(result.unexpected.size()) + " unexpected of " + std::to_string(result.inputs);
    // At most five messages are listed, which keeps a broken sweep from flooding the test output.
    for (size_t i = 0; i < result.unexpected.size() && i < 5; ++i) out += "\n  " + result.unexpected[i];
    return out;
}

// Sweeps `size` bytes at `offset` of the image: mutations land inside that region only, and a
// truncated region truncates the image there.
lxtest::SweepResult sweep_region(const std::vector<uint8_t>& image, size_t offset, size_t size, size_t mutations,
                                 uint32_t seed) {
    std::span<const uint8_t> region(image.data() + offset, size);
    return lxtest::mutation_sweep(
        region,
        [&](std::vector<uint8_t> mutated) {
            // The image is rebuilt as the prefix, the mutated region and the bytes after it. Those
            // trailing bytes are added only when the region kept its length, so any other length
            // ends the image where the region ends.
            std::vector<uint8_t> bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(offset));
            bytes.insert(bytes.end(), mutated.begin(), mutated.end());
            if (mutated.size() == size)
                bytes.insert(bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset + size), image.end());
            read_and_use(std::move(bytes));
        },
        mutations, seed, size);
}

class RomRobustness : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so image must stay first: the offsets below
    // read its header at 0x40 (FNT), 0x48 (FAT), 0x50 (ARM9 overlay table) and 0x68 (banner).
    std::vector<uint8_t> image = build_sample_rom().save();
    size_t fnt = le32(image, 0x40);
    size_t fat = le32(image, 0x48);
    size_t ovt9 = le32(image, 0x50);
    size_t banner = le32(image, 0x68);
};

TEST_F(RomRobustness, TheSampleItselfIsAccepted) {
    EXPECT_NO_THROW(read_and_use(image));
}

TEST_F(RomRobustness, MutatedAndTruncatedHeadersEndInAnErrorOrAValidImage) {
    auto result = sweep_region(image, 0, 0x200, 6000, 11);
    EXPECT_TRUE(result.unexpected.empty()) << describe(result);
    // The lower bounds show the sweep reaches both paths, refusals and images that still open, not
    // just one of them.
    EXPECT_GT(result.rejected, 1000u);
    EXPECT_GT(result.accepted, 100u);
}

TEST_F(RomRobustness, MutatedTablesEndInAnErrorOrAValidImage) {
    // From the ARM9 overlay table through the FNT and FAT to the end of the banner.
    auto result = sweep_region(image, ovt9, banner + 0x840 - ovt9, 8000, 12);
    EXPECT_TRUE(result.unexpected.empty()) << describe(result);
    EXPECT_GT(result.rejected, 1000u);
    EXPECT_GT(result.accepted, 1000u);
}

TEST_F(RomRobustness, MutatedFntAndFatEndInAnErrorOrAValidImage) {
    // The region runs from the FNT start to the end of the FAT, whose size is at 0x4C, which
    // assumes the FAT follows the FNT.
    auto result = sweep_region(image, fnt, fat + le32(image, 0x4C) - fnt, 8000, 13);
    EXPECT_TRUE(result.unexpected.empty()) << describe(result);
    EXPECT_GT(result.rejected, 1000u);
}

TEST_F(RomRobustness, MutationsAnywhereEndInAnErrorOrAValidImage) {
    auto result = lxtest::mutation_sweep(image, read_and_use, 3000, 14, 0x200);
    EXPECT_TRUE(result.unexpected.empty()) << describe(result);
}

// The offset of the length byte of `name` in the sub-table of folder `folder` (0 = root).
size_t entry_offset(const std::vector<uint8_t>& image, size_t folder, const std::string& name) {
    size_t fnt = le32(image, 0x40);
    // The main table holds 8 bytes per folder, and its first word is the sub-table's offset from
    // the FNT start.
    size_t at = fnt + le32(image, fnt + folder * 8);
    // A zero length byte ends the sub-table. image.at throws std::out_of_range if the walk reaches
    // the end of the image before a terminator.
    while (uint8_t length = image.at(at)) {
        // The low 7 bits are the name length, and bit 7 marks a folder entry, which has a 2-byte
        // folder id after its name; e.g. 0x86 is a 6-character folder name taking 9 bytes.
        size_t name_length = length & 0x7F;
        if (std::string(image.begin() + static_cast<std::ptrdiff_t>(at + 1),
                        image.begin() + static_cast<std::ptrdiff_t>(at + 1 + name_length)) == name) {
            return at;
        }
        at += 1 + name_length + ((length & 0x80) ? 2 : 0);
    }
    throw std::logic_error("no entry " + name);
}

TEST_F(RomRobustness, MalformedTablesAreRefusedWithAReadableMessage) {
    // Folder indices of the sample: root 0, MAP_BG 1, MONSTER 2, sub 3, deep 4, SCRIPT 5, COMMON 6, EMPTY 7.
    auto folder_id_at = [&](size_t folder, const std::string& name) {
        // Offset of the 2-byte id that follows a folder's name in its parent's sub-table. Ids are
        // 0xF000 plus the folder index, as the cases below use.
        return entry_offset(image, folder, name) + 1 + name.size();
    };
    // FAT entry of a file: 8 bytes per file id, with the start word first and the end word at +4.
    auto file_fat = [&](const char* path) { return fat + *fnt_file_id(image, path) * 8; };
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> mutate;
        const char* message;
    };
    // Each case damages one field of a copy of the sample, and message is a fragment the error
    // must contain. Folder n's main-table entry has the sub-table offset at +0, the first file id
    // at +4, and at +6 the parent id, or the folder count for the root. So fnt + 4 * 8 + 6 is the
    // parent of deep and fnt + 8 + 4 the first file id of MAP_BG. The root starts at file id 4, so
    // giving MAP_BG 4 as well reuses readme.txt's id.
    const Case cases[] = {
        {"folder listing itself", [&](auto& b) { put_le16(b, folder_id_at(0, "MAP_BG"), 0xF000); }, "folder cycle"},
        {"folder listed twice", [&](auto& b) { put_le16(b, folder_id_at(0, "MONSTER"), 0xF001); }, "folder cycle"},
        {"folder listing its grandparent", [&](auto& b) { put_le16(b, folder_id_at(3, "deep"), 0xF002); },
         "folder cycle"},
        {"parent id that does not match", [&](auto& b) { put_le16(b, fnt + 4 * 8 + 6, 0xF001); }, "as its parent"},
        {"folder id beyond the count", [&](auto& b) { put_le16(b, folder_id_at(0, "EMPTY"), 0xF0FF); },
         "outside its 8 folders"},
        {"folder id without the folder mark", [&](auto& b) { put_le16(b, folder_id_at(0, "EMPTY"), 0x0007); },
         "outside its"},
        {"no folders", [&](auto& b) { put_le16(b, fnt + 6, 0); }, "declares 0 folders"},
        {"more folders than the FNT holds", [&](auto& b) { put_le16(b, fnt + 6, 0xFFFF); }, "declares 65535 folders"},
        {"sub-table past the FNT", [&](auto& b) { put_le32(b, fnt + 8, le32(b, 0x44) + 10); },
         "FNT sub-table offset points past end"},
        {"reserved entry type", [&](auto& b) { b[entry_offset(b, 1, "bg_list.dat")] = 0x80; }, "reserved type 0x80"},
        {"name running past the FNT", [&](auto& b) { b[fnt + le32(b, 0x44) - 1] = 0x7F; }, "FNT name runs past end"},
        {"first file id beyond the FAT", [&](auto& b) { put_le16(b, fnt + 8 + 4, 0x1000); }, "refers to file id 4096"},
        {"file id used twice", [&](auto& b) { put_le16(b, fnt + 8 + 4, 4); }, "a second time"},
        {"overlay sharing a file's id", [&](auto& b) { put_le32(b, ovt9 + 24, 5); }, "a second time"},
        {"duplicate overlay id", [&](auto& b) { put_le32(b, ovt9 + 32, 0); }, "repeats overlay id 0"},
        {"FAT entry ending before it starts",
         [&](auto& b) { put_le32(b, file_fat("MAP_BG/bg_list.dat") + 4, le32(b, file_fat("MAP_BG/bg_list.dat")) - 1); },
         "outside the image"},
        {"FAT entry past the image",
         [&](auto& b) { put_le32(b, file_fat("readme.txt") + 4, static_cast<uint32_t>(b.size() + 1)); }, "FAT entry 4"},
        {"FAT size not a multiple of 8", [&](auto& b) { put_le32(b, 0x4C, le32(b, 0x4C) + 4); }, "not a multiple of 8"},
        {"FNT past the image", [&](auto& b) { put_le32(b, 0x40, static_cast<uint32_t>(b.size())); }, "FNT at"},
        {"FNT size wrapping around", [&](auto& b) { put_le32(b, 0x44, 0xFFFFFFFF); }, "runs past the end of the image"},
        {"ARM9 size past the image", [&](auto& b) { put_le32(b, 0x2C, 0xFFFFFFF0); }, "ARM9 binary"},
        {"ARM7 offset past the image", [&](auto& b) { put_le32(b, 0x30, 0xFFFFFF00); }, "ARM7 binary"},
        {"overlay table of odd size", [&](auto& b) { put_le32(b, 0x54, le32(b, 0x54) + 1); }, "not a multiple of 32"},
        {"ARM7 overlay table past the image", [&](auto& b) { put_le32(b, 0x58, static_cast<uint32_t>(b.size() - 16)); },
         "ARM7 overlay table"},
        {"banner past the image", [&](auto& b) { put_le32(b, 0x68, static_cast<uint32_t>(b.size() - 0x100)); },
         "banner runs past end"},
        {"banner offset far outside", [&](auto& b) { put_le32(b, 0x68, 0xFFFFFFF0); }, "banner version"},
        {"two entries of one name",
         [&](auto& b) {
             // Overwrites the 11-character name of s00p01a.bma in place, keeping its length byte.
             // The new name is one the test expects to clash with another MAP_BG entry.
             std::copy_n("S00P01A.BPL", 11,
                         b.begin() + static_cast<std::ptrdiff_t>(entry_offset(b, 1, "s00p01a.bma") + 1));
         },
         "twice"},
        {"name with a slash", [&](auto& b) { b[entry_offset(b, 0, "readme.txt") + 5] = '/'; }, "unusable name"},
        {"name that climbs out",
         [&](auto& b) {
             // Rewrites empty.bin's entry as the 2-byte name "..", and the 0 written after it ends
             // MAP_BG's sub-table there.
             size_t at = entry_offset(b, 1, "empty.bin");
             b[at] = 2;
             b[at + 1] = '.';
             b[at + 2] = '.';
             b[at + 3] = 0;
         },
         "unusable name '..'"},
        {"image shorter than a header", [&](auto& b) { b.resize(0x1FF); }, "shorter than the 0x200-byte header"},
        {"empty image", [&](auto& b) { b.clear(); }, "shorter than"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = image;
        c.mutate(bytes);
        try {
            // Any exception that is not a StructureError escapes the loop and fails the test.
            nds::Rom::from_bytes(bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const nds::StructureError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(e.kind(), "NDS");
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with "NDS: ".
            EXPECT_EQ(std::string(e.what()).rfind("NDS: ", 0), 0u) << e.what();
        }
    }
}

TEST_F(RomRobustness, FoldersThatNothingListsAreIgnored) {
    // Let the root end before EMPTY: its folder stays in the main table but is unreachable.
    image[entry_offset(image, 0, "EMPTY")] = 0;
    // Files and folders come from what the root's sub-table lists, not from the main table's
    // folder count.
    nds::Rom rom = nds::Rom::from_bytes(image);
    EXPECT_FALSE(rom.folder_exists("EMPTY"));
    EXPECT_FALSE(rom.file_exists("readme.txt")) << "it came after EMPTY in the root's table";
    EXPECT_TRUE(rom.file_exists("MAP_BG/bg_list.dat"));
    // Saving writes only reachable folders, so the sample's 8 become 7 in the root's count at FNT
    // +6.
    EXPECT_EQ(le16(rom.save(), le32(rom.save(), 0x40) + 6), 7u);
}

}  // namespace
