/*
 * Tests the BG_LIST_DAT file type, which reads the demo ROM's background list into a BgList of
 * level entries, each holding BMA, BPC and BPL names plus eight optional BPA slots. Serializing
 * must reproduce the original bytes, and a read of the written bytes must equal the list. find_*
 * counts the entries naming a file, ignoring case. Edits validate names and indices and leave the
 * list untouched when they refuse. A mutation sweep checks that damaged files either throw or give
 * a list whose names are valid and which can be written again.
 */
#include "lanternox_files/bg_list/bg_list_handler.h"

#include <gtest/gtest.h>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "libs/lanternox_files/map_bg_demo.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

TEST(BgListFile, DemoListGivesBackItsBytesAndEntries) {
    const auto& bytes = lxtest::map_bg_demo_rom().get_file(BG_LIST_PATH);
    auto list = FileType::BG_LIST_DAT.deserialize(bytes);
    // The list must serialize back to the identical bytes, not just to an equivalent file.
    EXPECT_EQ(FileType::BG_LIST_DAT.serialize(*list), bytes);
    EXPECT_EQ(*FileType::BG_LIST_DAT.deserialize(FileType::BG_LIST_DAT.serialize(*list)), *list);

    ASSERT_EQ(list->level.size(), 15u);
    EXPECT_EQ(list->level[1].bma_name, "T00P01");
    EXPECT_EQ(list->level[1].bpa_names[1], "T00P012");
    // BPA slots are optional one by one: slot 0 is empty here while slot 1 holds a name.
    EXPECT_FALSE(list->level[1].bpa_names[0].has_value());
    auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    for (const auto& level : data->script_data.level_list) {
        if (level.id >= 9) break;  // the later levels share these backgrounds or name none
        ASSERT_LT(level.mapid, list->level.size());
        // For these levels, mapid indexes the entry whose BMA name equals the level's name.
        EXPECT_EQ(list->level[level.mapid].bma_name, level.name);
    }
    // Free names can pass 8 characters and start with a lower-case letter.
    EXPECT_EQ(list->level[12].bma_name, "Z01P01A10");
    EXPECT_EQ(list->level[13].bma_name, "e01p01a_free");
}

TEST(BgListFile, FindCountsTheEntriesNamingAFileWhateverTheCase) {
    auto list = lxtest::demo_bg_list();
    EXPECT_EQ(list->find_bpl("S01P01A"), 2u);
    // Searching in lower case still finds both entries, so the comparison ignores case.
    EXPECT_EQ(list->find_bpc("s01p01a"), 2u);
    EXPECT_EQ(list->find_bma("S01P01A"), 1u);
    EXPECT_EQ(list->find_bma("S01P01B"), 1u);
    EXPECT_EQ(list->find_bpa("T00P016"), 1u);
    // Each find searches only its own kind of name: a BMA name is not found among BPA slots.
    EXPECT_EQ(list->find_bpa("S01P01A"), 0u);
    EXPECT_EQ(list->find_bma("NOSUCH"), 0u);
}

TEST(BgListFile, EditsRefuseNamesThatCannotBePathsAndChangeNothing) {
    auto list = lxtest::demo_bg_list();
    const BgList before = *list;
    for (const std::string& bad : {std::string(), std::string("A/B"), std::string("A\\B"), std::string("TWO WORDS"),
                                   std::string("TAB\t"), std::string(256, 'A')}) {
        SCOPED_TRACE(bad);
        BgListEntry entry{bad, "OK", "OK", {}};
        EXPECT_THROW(list->add_level(entry), UserValueError);
        EXPECT_THROW(list->set_level(0, entry), UserValueError);
        EXPECT_THROW(list->set_level_bpa(0, 0, bad), UserValueError);
        // Each refused edit must leave the list exactly as it was.
        EXPECT_EQ(*list, before);
    }
    // An index equal to the list's size is out of range, and BPA slot 8 is past the last slot.
    EXPECT_THROW(list->set_level(before.level.size(), BgListEntry{"A", "B", "C", {}}), Error);
    EXPECT_THROW(list->set_level_bpa(0, 8, "A"), Error);
    EXPECT_EQ(*list, before);

    // Slot 7 is the last BPA slot and accepts a name.
    list->set_level_bpa(0, 7, "NEW_SLOT8");
    list->add_level(BgListEntry{"ABC", "ABC", "ABC", {}});
    auto read = FileType::BG_LIST_DAT.deserialize(FileType::BG_LIST_DAT.serialize(*list));
    EXPECT_EQ(read->level[0].bpa_names[7], "NEW_SLOT8");
    EXPECT_EQ(read->level.back().bpl_name, "ABC");
}

TEST(BgListFile, DamagedFilesEndInFormatErrorOrAValidList) {
    const auto& bytes = lxtest::map_bg_demo_rom().get_file(BG_LIST_PATH);
    auto result = lxtest::mutation_sweep(bytes, [](std::vector<uint8_t> data) {
        auto list = FileType::BG_LIST_DAT.deserialize(data);
        for (const auto& entry : list->level) {
            // An accepted list must not contain a name the editor would itself refuse, and it must
            // also serialize without throwing.
            if (!BgList::is_valid_name(entry.bma_name)) throw std::logic_error("invalid name accepted");
        }
        FileType::BG_LIST_DAT.serialize(*list);
    });
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    // Some mutations must be rejected, which shows the sweep reaches the parser's checks.
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
