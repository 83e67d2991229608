/*
 * Tests the level list and the LSD scene lists against a ROM holding only the demo's base and
 * script content. The demo level list must equal the static data for the demo game code and write
 * back to the same bytes, names that cannot be written are refused, and damaged bytes end in a
 * FormatError or a valid list. Scene names are held to the writer's rule both when checked
 * directly and when written, and damaged LSD bytes are checked the same way.
 */
#include <gtest/gtest.h>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/lsd/lsd.h"
#include "lanternox_files/sir0/sir0_handler.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "support/mutation_sweep.h"

namespace lanternox_files {
namespace {

const nds::Rom& scripts_rom() {
    // Built once on first use and shared by every test here, with only the base and script content
    // added, small and not expanded.
    static const nds::Rom rom = [] {
        nds::Rom built;
        const lanternox_demo::DemoOptions options{.small = true, .expanded = false};
        lanternox_demo::DemoContext context{built, options};
        lanternox_demo::add_base_content(context);
        lanternox_demo::add_script_content(context);
        return built;
    }();
    return rom;
}

std::shared_ptr<LevelListBin> read_levels(std::span<const uint8_t> bytes) {
    // The level list is stored inside a SIR0 container: the container is read first, then
    // unwrapped into the model.
    return FileType::SIR0.unwrap_obj<LevelListBin>(*FileType::SIR0.deserialize(bytes));
}

TEST(LevelListFile, TheDemoListIsTheStaticDataAtTheGamesScale) {
    const auto& bytes = scripts_rom().get_file(LEVEL_LIST);
    auto levels = read_levels(bytes);
    auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    EXPECT_EQ(levels->list, data->script_data.level_list);
    // Writing the read list again with default options gives exactly the bytes stored in the ROM.
    EXPECT_EQ(FileType::SIR0.serialize_model(*levels, {}), bytes);
    EXPECT_GE(levels->list.size(), 400u);

    // Guards the index below, where entry 268 must be the world map.
    ASSERT_GT(levels->list.size(), 268u);
    EXPECT_EQ(levels->list[268].mapty_enum(), Pmd2ScriptLevelMapType::WORLD_MAP);
    size_t tileset = 0, fixed = 0, past_list = 0;
    for (const auto& level : levels->list) {
        tileset += level.mapty_enum() == Pmd2ScriptLevelMapType::TILESET;
        fixed += level.mapty_enum() == Pmd2ScriptLevelMapType::FIXED_ROOM;
        past_list += level.mapid >= 180;  // more than the full demo's backgrounds
        EXPECT_NE(level.name, "tMISC");
    }
    EXPECT_GT(tileset, 0u);
    EXPECT_GT(fixed, 0u);
    // Exactly one level uses a map id of 180 or more, while tileset and fixed-room levels both
    // occur and no level is named tMISC.
    EXPECT_EQ(past_list, 1u);
}

TEST(LevelListFile, NamesThatCannotBeWrittenAreRefused) {
    // An empty name, one of 256 characters and one with an embedded NUL each make writing throw.
    for (const std::string& bad : {std::string(), std::string(256, 'A'), std::string("A\0B", 3)}) {
        LevelListBin list;
        list.list.push_back(Pmd2ScriptLevel{0, 0, 0, 0, 0, bad});
        EXPECT_THROW(FileType::SIR0.serialize_model(list, {}), Error);
    }
}

TEST(LevelListFile, DamagedFilesEndInFormatErrorOrAValidList) {
    LevelListBin small;
    // Includes the values -1 and 999 and names of two, six and nine characters.
    small.list = {{0, 1, 2, 3, -1, "AB"}, {1, 0, 181, 14, 2, "W00P01"}, {2, 2, 5, 999, 0, "LONGNAME1"}};
    const auto bytes = FileType::SIR0.serialize_model(small, {});
    EXPECT_EQ(*read_levels(bytes), small);
    // Only unexpected exceptions are checked here, not byte equality of what was read.
    auto result = lxtest::mutation_sweep(bytes, [](std::vector<uint8_t> input) { read_levels(input); });
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

TEST(LsdFile, ActingListsOfTheDemoNameTheirScenes) {
    auto lsd = FileType::LSD.deserialize(scripts_rom().get_file(std::string("SCRIPT/D01P11A/d01p11a") + LSD_EXT));
    // The demo's acting list names two scenes and writes back to the ROM's own bytes.
    EXPECT_EQ(lsd->entries, (std::vector<std::string>{"m01a0101", "m01a0102"}));
    EXPECT_EQ(FileType::LSD.serialize(*lsd), scripts_rom().get_file(std::string("SCRIPT/D01P11A/d01p11a") + LSD_EXT));
    EXPECT_TRUE(FileType::LSD.create()->entries.empty());
    // A newly created list is empty and still survives a write and a read.
    auto empty = FileType::LSD.deserialize(FileType::LSD.serialize(*FileType::LSD.create()));
    EXPECT_TRUE(empty->entries.empty());
}

TEST(LsdFile, BadNamesAreRefusedBothWays) {
    // The rule new scene names are held to is the writer's own.
    for (const std::string& bad : {std::string(), std::string("abcdefghi"), std::string("a/b"), std::string("a.b"),
                                   std::string("a\tb"), std::string("my talk"), std::string("t\u00e4lk"),
                                   std::string("a\\b")}) {
        // Each name is refused by the check and makes writing throw, even next to a valid name.
        SCOPED_TRACE(bad);
        EXPECT_FALSE(valid_lsd_name(bad));
        Lsd lsd;
        lsd.entries = {"ok", bad};
        EXPECT_THROW(FileType::LSD.serialize(lsd), Error);
    }
    Lsd lsd;
    lsd.entries = {"talk", "abcdefgh"};
    // Eight characters are accepted where nine are not, and punctuation such as - _ ! ~ is
    // allowed.
    EXPECT_TRUE(valid_lsd_name("talk") && valid_lsd_name("abcdefgh") && valid_lsd_name("a-b_C!9~"));
    const auto bytes = FileType::LSD.serialize(lsd);
    EXPECT_EQ(*FileType::LSD.deserialize(bytes), lsd);
    // Damaged LSD bytes must raise no unexpected exception, and some must be refused.
    auto result = lxtest::mutation_sweep(bytes, [](std::vector<uint8_t> input) { FileType::LSD.deserialize(input); });
    EXPECT_TRUE(result.unexpected.empty()) << result.unexpected.front();
    EXPECT_GT(result.rejected, 0u);
}

}  // namespace
}  // namespace lanternox_files
