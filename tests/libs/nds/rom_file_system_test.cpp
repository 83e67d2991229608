/*
 * Exercises nds::Rom's path-based file system: listing folders and files, extension queries,
 * telling files from folders, and errors on missing or taken paths. It also covers names the table
 * cannot hold, creating files and folders with their parents, and reaching overlays by number. The
 * fixture reads the sample ROM back from its saved bytes, so each test starts from the tree the
 * reader builds. Tests that create entries save and reread, to show the change survives the
 * writer.
 */
#include <gtest/gtest.h>

#include "nds/rom.h"
#include "rom_builder.h"

namespace {

using namespace ndstest;
using Names = std::vector<std::string>;

// gtest builds a fresh fixture for each TEST_F, so edits in one test never reach another.
class RomFileSystem : public ::testing::Test {
protected:
    // Read back from bytes, so the tests see the tree as the reader builds it.
    nds::Rom rom = nds::Rom::from_bytes(build_sample_rom().save());
};

TEST_F(RomFileSystem, ListsFoldersInTableOrder) {
    nds::FolderListing root = rom.folder("");
    // Folders come in table order, which is their creation order. EMPTY is last, although by name
    // it would come first.
    EXPECT_EQ(root.folders, (Names{"MAP_BG", "MONSTER", "SCRIPT", "EMPTY"}));
    EXPECT_EQ(root.files, Names{"readme.txt"});
    nds::FolderListing map_bg = rom.folder("MAP_BG");
    EXPECT_TRUE(map_bg.folders.empty());
    // s00p01a.bma and S00P01A.BPL differ in case and extension, and both are kept in creation
    // order.
    EXPECT_EQ(map_bg.files, (Names{"bg_list.dat", "s00p01a.bma", "S00P01A.BPL", "empty.bin"}));
    nds::FolderListing sub = rom.folder("MONSTER/sub");
    EXPECT_EQ(sub.folders, Names{"deep"});
    EXPECT_EQ(sub.files, Names{"notes.BMA"});
    EXPECT_TRUE(rom.folder("EMPTY").files.empty());
    // A file given where a folder is expected fails the same way as a missing folder.
    EXPECT_THROW(rom.folder("MAP_BG/bg_list.dat"), nds::FileNotFoundError);
    EXPECT_THROW(rom.folder("NOPE"), nds::FileNotFoundError);
}

TEST_F(RomFileSystem, ListsEveryFileDepthFirst) {
    // The listing is depth first: a folder's subfolders come before its own files. So
    // MONSTER/sub/deep/file.bin precedes MONSTER/sub/notes.BMA, which precedes
    // MONSTER/m_attack.bin, and the root's readme.txt comes last.
    EXPECT_EQ(rom.all_files(), (Names{"MAP_BG/bg_list.dat", "MAP_BG/s00p01a.bma", "MAP_BG/S00P01A.BPL",
                                      "MAP_BG/empty.bin", "MONSTER/sub/deep/file.bin", "MONSTER/sub/notes.BMA",
                                      "MONSTER/m_attack.bin", "SCRIPT/COMMON/unionall.ssb", "readme.txt"}));
}

TEST_F(RomFileSystem, ListsFilesByExtensionWithoutRegardToCase) {
    // The extension is compared without regard to case, and a leading dot is accepted. ma does not
    // match .bma, because the whole part after the dot must match.
    EXPECT_EQ(rom.files_with_extension("bma"), (Names{"MAP_BG/s00p01a.bma", "MONSTER/sub/notes.BMA"}));
    EXPECT_EQ(rom.files_with_extension("BMA"), rom.files_with_extension("bma"));
    EXPECT_EQ(rom.files_with_extension(".bpl"), Names{"MAP_BG/S00P01A.BPL"});
    EXPECT_TRUE(rom.files_with_extension("ma").empty()) << "the extension is the part after the dot";
    EXPECT_TRUE(rom.files_with_extension("xyz").empty());
    EXPECT_EQ(rom.files_in_folder_with_extension("MAP_BG", "bma"), Names{"s00p01a.bma"});
    EXPECT_EQ(rom.files_in_folder_with_extension("MONSTER", "bma"), Names{}) << "only direct children";
    // The empty path names the root.
    EXPECT_EQ(rom.files_in_folder_with_extension("", "TXT"), Names{"readme.txt"});
    EXPECT_THROW(rom.files_in_folder_with_extension("NOPE", "bma"), nds::FileNotFoundError);
}

TEST_F(RomFileSystem, TellsFilesFromFolders) {
    struct Case {
        const char* path;
        bool file;
        bool folder;
    };
    // Paths are strict: a leading, doubled or trailing slash fails, as does a component after a
    // file, and case must match. The empty path is the root folder but never a file.
    const Case cases[] = {
        {"readme.txt", true, false},
        {"MAP_BG/bg_list.dat", true, false},
        {"MONSTER/sub/deep/file.bin", true, false},
        {"MAP_BG", false, true},
        {"MONSTER/sub/deep", false, true},
        {"", false, true},
        {"map_bg/bg_list.dat", false, false},  // names compare exactly
        {"/MAP_BG/bg_list.dat", false, false},
        {"MAP_BG//bg_list.dat", false, false},
        {"MAP_BG/", false, false},
        {"MAP_BG/bg_list.dat/x", false, false},
        {"MONSTER/nope", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rom.file_exists(c.path), c.file) << c.path;
        EXPECT_EQ(rom.folder_exists(c.path), c.folder) << c.path;
    }
}

TEST_F(RomFileSystem, GettingOrSettingAMissingFileFails) {
    // Folders and the root count as missing files. The count check below shows that a failed set
    // adds nothing.
    for (const char* path : {"nope.bin", "MAP_BG", "MAP_BG/nope", "NOPE/bg_list.dat", ""}) {
        EXPECT_THROW(rom.get_file(path), nds::FileNotFoundError) << path;
        EXPECT_THROW(rom.set_file(path, {1}), nds::FileNotFoundError) << path;
    }
    EXPECT_EQ(rom.all_files().size(), sample_files().size());
}

TEST_F(RomFileSystem, CreatesFilesAtTheEndOfTheirFolder) {
    // New entries go at the end of their folder's listing, and an empty file is allowed.
    rom.create_file("MAP_BG/new.bma", {1, 2, 3});
    rom.create_file("top.bin", {});
    EXPECT_TRUE(rom.file_exists("MAP_BG/new.bma"));
    EXPECT_EQ(rom.get_file("MAP_BG/new.bma"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(rom.folder("MAP_BG").files.back(), "new.bma");
    EXPECT_EQ(rom.files_with_extension("bma").size(), 3u);

    nds::Rom reread = nds::Rom::from_bytes(rom.save());
    EXPECT_EQ(reread.get_file("MAP_BG/new.bma"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(reread.get_file("top.bin").empty());
    // After saving and rereading, the new root file follows readme.txt.
    EXPECT_EQ(reread.folder("").files, (Names{"readme.txt", "top.bin"}));
}

TEST_F(RomFileSystem, CreatingAFileRefusesTakenPathsAndMissingFolders) {
    // A name already taken by a file or a folder gives FileExistsError. A missing parent, or a
    // parent that is a file, gives FileNotFoundError.
    EXPECT_THROW(rom.create_file("MAP_BG/bg_list.dat", {1}), nds::FileExistsError);
    EXPECT_THROW(rom.create_file("MONSTER/sub", {1}), nds::FileExistsError) << "a folder has that name";
    EXPECT_THROW(rom.create_file("NOPE/a.bin", {1}), nds::FileNotFoundError);
    EXPECT_THROW(rom.create_file("readme.txt/a.bin", {1}), nds::FileNotFoundError);
    EXPECT_EQ(rom.get_file("MAP_BG/bg_list.dat"), sample_file_bytes(1)) << "the existing file is untouched";
    EXPECT_EQ(rom.all_files().size(), sample_files().size());
}

TEST_F(RomFileSystem, RefusesNamesTheTableCannotHoldOrThatEscapeAFolder) {
    // 128 bytes is one more than the 7-bit name length holds, so 127 is the longest name accepted.
    const std::string too_long(128, 'a');
    const std::string longest(127, 'a');
    // Empty names, . and .., control characters and over-long names are refused with RomError, for
    // files and folders alike.
    for (std::string path : {std::string("MAP_BG/"), std::string("MAP_BG/."), std::string("MAP_BG/.."),
                             std::string("MAP_BG/a\tb"), std::string("MAP_BG/") + too_long, std::string("a\nb")}) {
        EXPECT_THROW(rom.create_file(path, {1}), nds::RomError) << path;
        EXPECT_THROW(rom.create_folder(path), nds::RomError) << path;
    }
    // The over-long last component is refused before NEW is made, so nothing is left behind.
    EXPECT_THROW(rom.create_folder("NEW/" + too_long), nds::RomError);
    EXPECT_FALSE(rom.folder_exists("NEW")) << "a refused path adds nothing";
    EXPECT_EQ(rom.all_files().size(), sample_files().size());

    rom.create_file("MAP_BG/" + longest, {7});
    EXPECT_EQ(nds::Rom::from_bytes(rom.save()).get_file("MAP_BG/" + longest), std::vector<uint8_t>{7});
}

TEST_F(RomFileSystem, CreatesFoldersWithTheirParents) {
    // The missing parents NEW and NEW/a are created along the way.
    rom.create_folder("NEW/a/b");
    EXPECT_TRUE(rom.folder_exists("NEW"));
    EXPECT_TRUE(rom.folder_exists("NEW/a/b"));
    rom.create_folder("NEW/a/b");  // exists: nothing happens
    rom.create_folder("MAP_BG/sub");
    EXPECT_EQ(rom.folder("NEW/a").folders, Names{"b"});
    EXPECT_EQ(rom.folder("MAP_BG").folders, Names{"sub"});
    // A file in the way, whether as a parent or as the last name, gives FileExistsError, and
    // readme.txt does not turn into a folder.
    EXPECT_THROW(rom.create_folder("readme.txt/x"), nds::FileExistsError);
    EXPECT_THROW(rom.create_folder("MAP_BG/bg_list.dat"), nds::FileExistsError);
    EXPECT_FALSE(rom.folder_exists("readme.txt"));
    rom.create_file("NEW/a/b/c.bin", {5});

    nds::Rom reread = nds::Rom::from_bytes(rom.save());
    EXPECT_TRUE(reread.folder_exists("NEW/a/b"));
    EXPECT_TRUE(reread.folder_exists("MAP_BG/sub"));
    EXPECT_EQ(reread.get_file("NEW/a/b/c.bin"), std::vector<uint8_t>{5});
    // NEW is added after the folders already in the table.
    EXPECT_EQ(reread.folder("").folders, (Names{"MAP_BG", "MONSTER", "SCRIPT", "EMPTY", "NEW"}));
}

TEST_F(RomFileSystem, OverlaysAreReachedByNumber) {
    // The sample has ARM9 overlays 0 to 2 only, so 3 is missing for both reading and setting.
    EXPECT_THROW(rom.overlay(3), nds::FileNotFoundError);
    EXPECT_THROW(rom.set_overlay(3, {1}), nds::FileNotFoundError);
    // set_overlay replaces only the data. The builder's RAM address for overlay 2, 0x02100000 + 2
    // * 0x1000, must come back after the reread.
    rom.set_overlay(2, {1, 2});
    nds::Overlay added;
    added.id = 10;
    added.data = {4};
    // Adding overlay 10 leaves a gap after 2 in the numbering.
    rom.set_arm9_overlay(added);
    nds::Rom reread = nds::Rom::from_bytes(rom.save());
    EXPECT_EQ(reread.overlay(2).data, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(reread.overlay(2).ram_address, 0x02102000u) << "the table entry is kept";
    EXPECT_EQ(reread.overlay(10).data, std::vector<uint8_t>{4});
    // The extra overlay data must not shift the bytes a regular path reaches.
    EXPECT_EQ(reread.get_file("readme.txt"), sample_file_bytes(0));
}

}  // namespace
