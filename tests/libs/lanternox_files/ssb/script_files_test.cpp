/*
 * Tests for load_script_files, which sorts a listed SCRIPT folder tree into ScriptFiles. Each map
 * folder becomes a ScriptMap with an enter scene and its numbered scripts, acting scenes paired
 * with their script, sub scenes with their numbered scripts, and leftover scripts. The COMMON
 * folder yields the master script and other scripts. Maps are sorted by name, or by a level list
 * when one is given. The last test checks that list_rom_folder lists every file under a folder.
 */
#include "lanternox_files/ssb/script_files.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "nds/rom.h"

namespace lanternox_files {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Subs = std::vector<std::pair<std::string, std::vector<std::string>>>;
using Names = std::vector<std::string>;

// Collects the map names in loaded order, so tests can compare the ordering.
std::vector<std::string> map_names(const ScriptFiles& files) {
    std::vector<std::string> out;
    for (const auto& map : files.maps) out.push_back(map.name);
    return out;
}

TEST(LoadScriptFiles, SortsTheDemoScriptFolderIntoMapsAndScenes) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    ScriptFiles files = load_script_files(list_rom_folder(rom, SCRIPT_DIR));

    // Maps come sorted by name. COMMON is not among them; its scripts go to files.common.
    EXPECT_EQ(map_names(files), (Names{"D01P11A", "G01P01A", "T00P01", "tMISC"}));
    EXPECT_EQ(files.common.master, std::optional<std::string>(MASTER_SCRIPT));
    EXPECT_EQ(files.common.ssbs, Names{"guidetour.ssb"});

    const ScriptMap* d01 = files.find_map("D01P11A");
    ASSERT_NE(d01, nullptr);
    EXPECT_EQ(d01->enter_sse, std::optional<std::string>("enter.sse"));
    // The enter scene takes its name's scripts with two-digit numbers, here 00 and 01.
    EXPECT_EQ(d01->enter_ssbs, (Names{"enter00.ssb", "enter01.ssb"}));
    // Each .ssa is paired with the .ssb that has the same stem.
    EXPECT_EQ(d01->ssas, (Pairs{{"m01a0101.ssa", "m01a0101.ssb"}, {"m01a0102.ssa", "m01a0102.ssb"}}));
    EXPECT_EQ(d01->subscripts, (Subs{{"d01sub.sss", {"d01sub00.ssb", "d01sub01.ssb"}}}));
    EXPECT_TRUE(d01->map_ssbs.empty());

    const ScriptMap* g01 = files.find_map("G01P01A");
    ASSERT_NE(g01, nullptr);
    EXPECT_EQ(g01->enter_sse, std::nullopt);
    EXPECT_TRUE(g01->enter_ssbs.empty());
    EXPECT_EQ(g01->ssas, (Pairs{{"m03a0101.ssa", "m03a0101.ssb"}}));

    const ScriptMap* t00 = files.find_map("T00P01");
    ASSERT_NE(t00, nullptr);
    // A map script that belongs to no scene goes to map_ssbs.
    EXPECT_EQ(t00->map_ssbs, Names{"t00p01.ssb"});
    EXPECT_EQ(files.find_map("COMMON"), nullptr);
    EXPECT_EQ(files.find_map("NOWHERE"), nullptr);
}

TEST(LoadScriptFiles, TheLevelListOrdersTheMaps) {
    nds::Rom rom = lanternox_demo::build_demo_rom({});
    auto data = get_orvik_config_for_rom(rom);
    RomFolderTree script = list_rom_folder(rom, SCRIPT_DIR);

    auto levels = data->script_data.level_list;
    // The level list is reversed and gets a leading level with no folder. The maps must follow the
    // list's order, and levels without a folder are skipped.
    std::reverse(levels.begin(), levels.end());
    levels.insert(levels.begin(), Pmd2ScriptLevel{99, 0, 0, 0, 0, "NOFOLDER"});
    std::vector<std::string> expected;
    for (const auto& level : levels) {
        if (level.name != "NOFOLDER") expected.push_back(level.name);
    }
    expected.push_back("tMISC");  // not a level: after those of the list

    ScriptFiles files = load_script_files(script, levels);
    EXPECT_EQ(map_names(files), expected);
    // The order changes nothing else.
    ScriptFiles by_name = load_script_files(script);
    // Compares every map loaded in name order with its entry in the level-ordered result.
    for (const auto& map : by_name.maps) EXPECT_EQ(*files.find_map(map.name), map);
}

RomFolderTree folder_with(std::vector<std::string> map_files, std::vector<std::string> common_files = {}) {
    RomFolderTree map{std::move(map_files), {}};
    RomFolderTree common{std::move(common_files), {}};
    // The tree has one map folder named MAP, a COMMON folder, and a stray top-level script that
    // must appear in neither.
    return RomFolderTree{{"stray.ssb"}, {{"MAP", map}, {COMMON_DIR, common}}};
}

TEST(LoadScriptFiles, GivesEachScriptToOneScene) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        ScriptMap expected;
    };
    // Each file is claimed at most once. ab0101.ssb belongs to ab0101.ssa even though it looks
    // like script 01 of ab01.sss, so the sub scene gets only ab0100.ssb. Files matched by no rule,
    // such as solo00.ssb or enter123.ssb, end up in map_ssbs.
    const std::vector<Case> cases = {
        {"an acting scene's script is not also a sub scene's",
         {"ab01.sss", "ab0101.ssa", "ab0101.ssb", "ab0100.ssb"},
         {"MAP", std::nullopt, {}, {{"ab0101.ssa", "ab0101.ssb"}}, {{"ab01.sss", {"ab0100.ssb"}}}, {}}},
        {"an acting scene without its script",
         {"solo.ssa", "solo00.ssb"},
         {"MAP", std::nullopt, {}, {{"solo.ssa", ""}}, {}, {"solo00.ssb"}}},
        {"numbered scripts take exactly two digits",
         {"enter.sse", "enter0.ssb", "enter00.ssb", "enter123.ssb", "enterab.ssb", "enter99.ssb"},
         {"MAP", "enter.sse", {"enter00.ssb", "enter99.ssb"}, {}, {}, {"enter0.ssb", "enter123.ssb", "enterab.ssb"}}},
        {"the enter scene is enter.sse when there are several",
         {"aaa.sse", "enter.sse", "aaa00.ssb", "enter00.ssb"},
         {"MAP", "enter.sse", {"enter00.ssb"}, {}, {}, {"aaa00.ssb"}}},
        {"files of other kinds and bare extensions are ignored",
         {"map.lsd", "readme.txt", ".ssb", ".ssa", "x.SSB"},
         {"MAP", std::nullopt, {}, {}, {}, {}}},
        {"scenes and scripts come in name order",
         {"b.ssa", "a.ssa", "b.ssb", "a.ssb", "z.sss", "y.sss", "z01.ssb", "y00.ssb", "z00.ssb"},
         {"MAP", std::nullopt, {}, {{"a.ssa", "a.ssb"}, {"b.ssa", "b.ssb"}}, {{"y.sss", {"y00.ssb"}}, {"z.sss", {"z00.ssb", "z01.ssb"}}}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must give exactly one map, so neither COMMON nor the stray top-level file
        // becomes a map.
        ScriptFiles files = load_script_files(folder_with(c.files));
        ASSERT_EQ(files.maps.size(), 1u);
        EXPECT_EQ(files.maps[0], c.expected);
    }
}

TEST(LoadScriptFiles, CommonFolderHoldsTheMasterScript) {
    // The master script is recognized by name. The other .ssb files are sorted and notes.txt is
    // ignored. The COMMON folder still counts as no map.
    ScriptFiles files = load_script_files(folder_with({}, {"zeta.ssb", MASTER_SCRIPT, "alpha.ssb", "notes.txt"}));
    EXPECT_EQ(files.common.master, std::optional<std::string>(MASTER_SCRIPT));
    EXPECT_EQ(files.common.ssbs, (Names{"alpha.ssb", "zeta.ssb"}));
    EXPECT_EQ(map_names(files), Names{"MAP"});

    ScriptFiles without = load_script_files(folder_with({}, {"alpha.ssb"}));
    EXPECT_EQ(without.common.master, std::nullopt);
    // An empty tree gives no maps and raises no error.
    EXPECT_EQ(load_script_files(RomFolderTree{}).maps.size(), 0u);
}

TEST(ListRomFolder, ListsEverythingBelowTheFolder) {
    nds::Rom rom = lanternox_demo::build_demo_rom({.small = true});
    RomFolderTree tree = list_rom_folder(rom, SCRIPT_DIR);
    size_t files = 0;
    for (const auto& [name, folder] : tree.folders) {
        // The demo's map folders have no subfolders, and every listed file exists at its full ROM
        // path.
        EXPECT_TRUE(folder.folders.empty()) << name;
        for (const auto& file : folder.files) {
            EXPECT_TRUE(rom.file_exists(std::string(SCRIPT_DIR) + "/" + name + "/" + file)) << file;
            ++files;
        }
    }
    size_t in_rom = 0;
    // Each true comparison adds 1, so in_rom counts the ROM files under SCRIPT/. With the
    // top-level files added, the listed count must match it.
    for (const auto& path : rom.all_files()) in_rom += path.starts_with("SCRIPT/");
    EXPECT_EQ(files + tree.files.size(), in_rom);
    EXPECT_THROW(list_rom_folder(rom, "NO_SUCH_FOLDER"), std::exception);
}

}  // namespace
}  // namespace lanternox_files
