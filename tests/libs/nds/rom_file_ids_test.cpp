#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "nds/rom.h"
#include "rom_builder.h"

namespace {

using namespace ndstest;
using Entry = RawFolder::Entry;

// Distinct bytes for each file id.
std::vector<uint8_t> file_bytes(uint32_t id) {
    return pattern(9 + 7 * id, 500 + id);
}

std::vector<std::vector<uint8_t>> fat_of(uint32_t count) {
    std::vector<std::vector<uint8_t>> out;
    for (uint32_t id = 0; id < count; ++id) out.push_back(file_bytes(id));
    return out;
}

struct Layout {
    const char* what;
    RawImage image;
};

// Layouts our own writer would never make; each used to come back with other ids.
std::vector<Layout> layouts() {
    std::vector<Layout> out;
    {
        RawImage image;  // id 0 is named by nothing
        image.fat = fat_of(4);
        image.folders = {{1, {{"a.bin"}, {"b.bin"}, {"c.bin"}}}};
        out.push_back({"unnamed entry first", image});
    }
    {
        RawImage image;  // id 2 is named by nothing, between the root's files and DIR's
        image.fat = fat_of(6);
        image.folders = {{0, {{"a.bin"}, {"DIR", 1}, {"b.bin"}}}, {3, {{"c.bin"}, {"d.bin"}, {"e.bin"}}}};
        out.push_back({"unnamed entry in the middle", image});
    }
    {
        RawImage image;
        image.fat = fat_of(4);
        image.folders = {{0, {{"a.bin"}, {"b.bin"}, {"c.bin"}}}};
        out.push_back({"unnamed entry last", image});
    }
    {
        RawImage image;  // folder 1 holds ids 5..6, folder 2 ids 1..4, its child folder 3 id 7
        image.fat = fat_of(8);
        image.folders = {{0, {{"top.bin"}, {"FIRST", 1}, {"SECOND", 2}}},
                         {5, {{"f1.bin"}, {"f2.bin"}}},
                         {1, {{"s1.bin"}, {"s2.bin"}, {"INNER", 3}, {"s3.bin"}, {"s4.bin"}}},
                         {7, {{"i1.bin"}}}};
        out.push_back({"folders whose id ranges are out of order", image});
    }
    {
        RawImage image;  // overlays at 0, 2 and 5 between named files; id 7 named by nothing
        image.fat = fat_of(8);
        image.arm7_overlays = {{0, 0}};
        image.arm9_overlays = {{0, 2}, {1, 5}};
        image.folders = {{1, {{"one.bin"}, {"DIR", 1}}}, {3, {{"three.bin"}, {"four.bin"}}}, {6, {}}};
        image.folders[1].entries.push_back({"LAST", 2});
        image.folders[2].entries.push_back({"six.bin"});
        out.push_back({"overlays interleaved with files", image});
    }
    {
        RawImage image;  // an empty folder whose first id is past the FAT, as some images have
        image.fat = fat_of(2);
        image.folders = {{0, {{"EMPTY", 1}, {"a.bin"}, {"b.bin"}}}, {0x123, {}}};
        out.push_back({"empty folder with an unusual first id", image});
    }
    return out;
}

// Checks `saved` by hand against the image it came from: the same FAT (order, ids and bytes),
// the same names on the same ids, the same overlay file ids, and a valid header CRC.
void expect_same_ids(const std::vector<uint8_t>& original, const std::vector<uint8_t>& saved, const char* what) {
    FileSystemWalk before = walk_file_system(original);
    FileSystemWalk after = walk_file_system(saved);
    EXPECT_EQ(after.files, before.files) << what;
    EXPECT_EQ(after.ids, before.ids) << what;
    EXPECT_EQ(after.arm9_overlay_files, before.arm9_overlay_files) << what;
    EXPECT_EQ(after.arm7_overlay_files, before.arm7_overlay_files) << what;
    EXPECT_TRUE(header_crc_valid(saved)) << what;
}

TEST(RomFileIds, SavingWithoutEditsKeepsEveryFatEntryAndId) {
    for (const Layout& layout : layouts()) {
        auto original = build_raw_image(layout.image);
        nds::Rom rom = nds::Rom::from_bytes(original);
        auto saved = rom.save();
        expect_same_ids(original, saved, layout.what);
        EXPECT_EQ(walk_file_system(saved).files, layout.image.fat) << layout.what;
        for (const auto& [path, id] : walk_file_system(original).ids) {
            EXPECT_EQ(rom.get_file(path), file_bytes(id)) << layout.what << ": " << path;
        }
        EXPECT_EQ(nds::Rom::from_bytes(saved).save(), saved) << layout.what << ": a second save changes nothing";
    }
    // The empty folder's first id comes back as it was.
    auto image = build_raw_image(layouts().back().image);
    auto saved = nds::Rom::from_bytes(image).save();
    EXPECT_EQ(le16(saved, le32(saved, 0x40) + 8 + 4), 0x123u);
}

// One image with all of the above: overlays between files, folders out of order, FAT entries
// nothing names in the middle and at the end.
RawImage mixed_image() {
    RawImage image;
    image.fat = fat_of(12);
    image.arm9_overlays = {{0, 3}, {1, 0}};
    image.arm7_overlays = {{0, 8}};
    // ids: 0 overlay, 1..2 DIR_B, 3 overlay, 4 unnamed, 5..7 DIR_A, 8 overlay, 9 root, 10 DIR_C, 11 unnamed
    image.folders = {{9, {{"root.bin"}, {"DIR_A", 1}, {"DIR_B", 2}, {"DIR_C", 3}}},
                     {5, {{"a1.bin"}, {"a2.bin"}, {"a3.bin"}}},
                     {1, {{"b1.bin"}, {"b2.bin"}}},
                     {10, {{"c1.bin"}}}};
    return image;
}

TEST(RomFileIds, EditsKeepTheIdsOfEveryOtherFile) {
    const auto original = build_raw_image(mixed_image());
    const FileSystemWalk before = walk_file_system(original);
    const uint32_t count = static_cast<uint32_t>(before.files.size());
    struct Case {
        const char* what;
        std::function<void(nds::Rom&)> edit;
        std::map<std::string, std::vector<uint8_t>> changed;  // paths whose bytes are new
        std::vector<std::string> new_ids;                     // names that take ids after the last, in that order
        std::string renumbered_folder;                        // whose names may take new ids
    };
    const auto big = pattern(70'000, 7);
    const Case cases[] = {
        {"growing a file", [&](nds::Rom& rom) { rom.set_file("DIR_A/a2.bin", big); }, {{"DIR_A/a2.bin", big}}, {}, ""},
        {"shrinking a file to nothing",
         [](nds::Rom& rom) { rom.set_file("DIR_B/b1.bin", {}); },
         {{"DIR_B/b1.bin", {}}},
         {},
         ""},
        {"adding a file in a new folder",
         [](nds::Rom& rom) {
             rom.create_folder("NEW");
             rom.create_file("NEW/n1.bin", {1});
             rom.create_file("NEW/n2.bin", {2});
         },
         {{"NEW/n1.bin", {1}}, {"NEW/n2.bin", {2}}},
         {"NEW/n1.bin", "NEW/n2.bin"},
         ""},
        // DIR_C ends just before the last id; only the folder whose run ends at the last id
        // grows in place, and here that is none (id 11 is unnamed), so DIR_C's files move.
        {"adding a file to a folder in the middle",
         [](nds::Rom& rom) {
             rom.create_file("DIR_A/a4.bin", {4, 4});
         },
         {{"DIR_A/a4.bin", {4, 4}}},
         {"DIR_A/a1.bin", "DIR_A/a2.bin", "DIR_A/a3.bin", "DIR_A/a4.bin"},
         "DIR_A"},
        {"growing and adding together",
         [&](nds::Rom& rom) {
             rom.set_file("root.bin", big);
             rom.create_file("DIR_B/b3.bin", {3});
         },
         {{"root.bin", big}, {"DIR_B/b3.bin", {3}}},
         {"DIR_B/b1.bin", "DIR_B/b2.bin", "DIR_B/b3.bin"},
         "DIR_B"},
    };
    for (const Case& c : cases) {
        nds::Rom rom = nds::Rom::from_bytes(original);
        c.edit(rom);
        auto saved = rom.save();
        FileSystemWalk after = walk_file_system(saved);
        EXPECT_TRUE(header_crc_valid(saved)) << c.what;
        ASSERT_EQ(after.files.size(), count + c.new_ids.size()) << c.what;

        // Every id as read still holds its file: the same bytes unless that file was set.
        std::map<uint32_t, std::string> path_of;
        for (const auto& [path, id] : before.ids) path_of[id] = path;
        for (uint32_t id = 0; id < count; ++id) {
            auto changed = path_of.contains(id) ? c.changed.find(path_of[id]) : c.changed.end();
            const auto& expected = changed != c.changed.end() ? changed->second : before.files[id];
            EXPECT_EQ(after.files[id], expected) << c.what << ": file id " << id;
        }
        EXPECT_EQ(after.arm9_overlay_files, before.arm9_overlay_files) << c.what;
        EXPECT_EQ(after.arm7_overlay_files, before.arm7_overlay_files) << c.what;

        // Names keep their ids, except those of a folder that had to move behind the last id.
        for (const auto& [path, id] : before.ids) {
            if (!c.renumbered_folder.empty() && path.rfind(c.renumbered_folder + "/", 0) == 0) continue;
            EXPECT_EQ(after.ids.at(path), id) << c.what << ": " << path;
        }
        // New ids come after the last one as read, in order.
        for (size_t i = 0; i < c.new_ids.size(); ++i) {
            EXPECT_EQ(after.ids.at(c.new_ids[i]), count + i) << c.what << ": " << c.new_ids[i];
        }
        for (const auto& [path, bytes] : c.changed) {
            EXPECT_EQ(after.files.at(after.ids.at(path)), bytes) << c.what << ": " << path;
        }
        EXPECT_EQ(nds::Rom::from_bytes(saved).save(), saved) << c.what;
    }
}

TEST(RomFileIds, TheFolderHoldingTheLastIdsGrowsInPlace) {
    RawImage raw = mixed_image();
    raw.fat.pop_back();  // drop the unnamed id 11: DIR_C now holds the last id
    const auto original = build_raw_image(raw);
    nds::Rom rom = nds::Rom::from_bytes(original);
    rom.create_file("DIR_C/c2.bin", {5});
    rom.create_file("DIR_B/b3.bin", {6});
    auto saved = rom.save();
    FileSystemWalk before = walk_file_system(original);
    FileSystemWalk after = walk_file_system(saved);
    EXPECT_EQ(after.ids.at("DIR_C/c1.bin"), 10u);
    EXPECT_EQ(after.ids.at("DIR_C/c2.bin"), 11u) << "the next id after the last";
    EXPECT_EQ(after.ids.at("DIR_B/b3.bin"), 14u) << "DIR_B's two files moved to 12 and 13";
    EXPECT_EQ(std::vector(after.files.begin(), after.files.begin() + 11), before.files);
    EXPECT_EQ(after.files.at(1), after.files.at(12)) << "the old id of DIR_B/b1.bin reaches the same bytes";
    EXPECT_EQ(le32(saved, le32(saved, 0x48) + 1 * 8), le32(saved, le32(saved, 0x48) + 12 * 8))
        << "and they are laid out once";
}

TEST(RomFileIds, TheSampleKeepsItsIdsWhenFilesAreAdded) {
    auto image = build_sample_rom().save();
    nds::Rom rom = nds::Rom::from_bytes(image);
    // SCRIPT/COMMON holds the last id, so its new file follows directly.
    rom.create_file("SCRIPT/COMMON/more.ssb", {1});
    // The root's only file is id 4, far from the end: the root's files move behind the last id.
    rom.create_file("readme2.txt", {3});
    auto saved = rom.save();
    size_t count = le32(image, 0x4C) / 8;
    EXPECT_EQ(fnt_file_id(saved, "SCRIPT/COMMON/more.ssb"), count);
    EXPECT_EQ(fnt_file_id(saved, "readme.txt"), count + 1);
    EXPECT_EQ(fnt_file_id(saved, "readme2.txt"), count + 2);
    EXPECT_EQ(fat_file(saved, 4), sample_file_bytes(0)) << "id 4 still reaches readme.txt's bytes";
    for (size_t i = 1; i < sample_files().size(); ++i) {
        EXPECT_EQ(fnt_file_id(saved, sample_files()[i].path), fnt_file_id(image, sample_files()[i].path));
    }
    EXPECT_EQ(nds::Rom::from_bytes(saved).save(), saved);
}

}  // namespace
