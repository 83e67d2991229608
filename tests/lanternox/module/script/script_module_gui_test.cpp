/*
 * Tests for the script scene module over a small generated demo ROM. Each SetUp writes the ROM
 * into a temporary config directory, reloads the module registry, opens the project and builds one
 * item tree from the ROM module and then the script module. It also installs a static listener
 * that records added scripts. TearDown releases everything in reverse order and restores the saved
 * project components. The tests cover the tree's layout and item data, request resolution and
 * adding scenes. They also cover name validation and new levels, XML import with repairs, display
 * names, the level list and the tileset table.
 */
#include "lanternox/module/script/module.h"

#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "demo_rom.h"
#include "lanternox/support/gtk_test.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/lsd/lsd.h"
#include "lanternox_files/ssa/ssa_handler.h"
#include "lanternox_files/ssa/ssa_xml.h"
#include "lanternox/support/modal_steps.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

using script::SceneItemData;
using script::ScriptModule;

class ScriptModuleTest : public test::GtkTest {
protected:
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        // The demo ROM lives inside the temporary config directory, so it is removed with it in
        // TearDown.
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        // Project components are global. They are saved here and put back in TearDown so that
        // loading modules in one test does not carry over into the next.
        saved_components = project_components();
        // The registry is reset and reloaded before the project is made, so get_module("script")
        // finds a fresh ScriptModule.
        Modules::reset();
        load_modules(*settings);
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        rom_module = rom::rom_module_of(*project);
        module = std::dynamic_pointer_cast<ScriptModule>(project->get_module("script"));
        ASSERT_TRUE(rom_module && module);
        // The ROM module's items go in before the script module's, and the tree is finalised only
        // after both.
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
        // The listener is static and captures this, so TearDown clears it first, before the
        // fixture's members are released.
        ScriptModule::set_script_added_listener(
            [this](const std::string& ssb, const std::string& map, const std::string& type, const std::string& scene) {
                // Each added script is recorded as "ssb|map|type|scene".
                added.push_back(ssb + "|" + map + "|" + type + "|" + scene);
            });
    }
    void TearDown() override {
        ScriptModule::set_script_added_listener({});
        module.reset();
        rom_module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Names of the direct children, in tree order.
    static std::vector<std::string> labels(const ItemTreeEntryRef& row) {
        std::vector<std::string> out;
        for (const auto& child : row.children()) out.push_back(child.entry().name);
        return out;
    }
    // Returns the first child with that name and throws logic_error when none has it.
    ItemTreeEntryRef child(const ItemTreeEntryRef& row, const std::string& label) const {
        for (const auto& c : row.children()) {
            if (c.entry().name == label) return c;
        }
        throw std::logic_error("No entry " + label);
    }
    // Reads the row's modified column from the item tree.
    bool modified(const ItemTreeEntryRef& row) const { return (*row.iter())[ItemTree::columns().modified]; }
    // Returns nullopt when the module does not resolve the request.
    std::optional<ItemTreeEntryRef> request(std::string_view type, ItemData id) {
        return module->handle_request(OpenRequest(type, std::move(id)));
    }
    static ItemData pair(const std::string& a, const std::string& b) { return ItemData::pair(a, b); }

    std::optional<lxtest::TempConfigDir> temp_config;
    std::filesystem::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    ProjectComponents saved_components;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::shared_ptr<ScriptModule> module;
    ItemTree tree;
    std::vector<std::string> added;
};

TEST_F(ScriptModuleTest, TheTreeHoldsTheCategoriesMapsAndScenesInOrder) {
    const ItemTreeEntryRef root = *module->root_entry();
    EXPECT_EQ(root.entry().name, "Script Scenes");
    EXPECT_EQ(root.entry().icon, "lanternox-e-ground-symbolic");
    // Categories follow Scripts in a fixed order, with Others last for maps whose first letter
    // matches no category.
    EXPECT_EQ(labels(root), (std::vector<std::string>{"Scripts", "S - System", "T - Town", "D - Dungeon", "G - Guild",
                                                     "H - Habitat", "P - Places", "V - Visual", "Others"}));
    EXPECT_EQ(labels(child(root, "Others")), std::vector<std::string>{"tMISC"});
    EXPECT_EQ(labels(child(root, "T - Town")), std::vector<std::string>{"T00P01"});

    const ItemTreeEntryRef d01 = child(child(root, "D - Dungeon"), "D01P11A");
    // A map with an enter scene lists Enter first, then the acting and sub folders.
    EXPECT_EQ(labels(d01), (std::vector<std::string>{"Enter (sse)", "Acting (ssa)", "Sub (sss)"}));
    EXPECT_EQ(labels(child(d01, "Acting (ssa)")), (std::vector<std::string>{"m01a0101", "m01a0102"}));
    EXPECT_EQ(labels(child(d01, "Sub (sss)")), std::vector<std::string>{"d01sub"});
    auto enter = child(d01, "Enter (sse)").entry().item_data.record<SceneItemData>();
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->file, "SCRIPT/D01P11A/enter.sse");
    EXPECT_EQ(enter->type, "sse");
    // The enter scene's item data lists every enter script of the map in order.
    EXPECT_EQ(enter->scripts, (std::vector<std::string>{"enter00.ssb", "enter01.ssb"}));
    auto acting = child(child(d01, "Acting (ssa)"), "m01a0101").entry().item_data.record<SceneItemData>();
    EXPECT_EQ(acting->scripts, std::vector<std::string>{"m01a0101.ssb"});
    // A map without an enter scene has only the two folders.
    EXPECT_EQ(labels(child(child(root, "G - Guild"), "G01P01A")), (std::vector<std::string>{"Acting (ssa)", "Sub (sss)"}));

    auto category = child(root, "S - System").entry().item_data.record<LxStatusPageData>();
    EXPECT_EQ(category->title, "Script Scenes for maps in category \"S - System\"");
    EXPECT_EQ(category->description, "This section contains all the script scenes of maps, that start with the letter S.");
    EXPECT_EQ(category->icon_name, "lanternox-illust-scenes");
    auto others = child(root, "Others").entry().item_data.record<LxStatusPageData>();
    EXPECT_EQ(others->title, "Script Scenes for other maps");
    auto lsd = child(d01, "Acting (ssa)").entry().item_data.record<script::LxStatusPageDataLsd>();
    ASSERT_TRUE(lsd);
    EXPECT_EQ(lsd->title, "Acting Scenes for \"D01P11A\"");
    // Only the first 58 characters are compared, which ends the prefix at "D01P11".
    EXPECT_EQ(lsd->description.substr(0, 58), "This section contains all acting scenes for the map D01P11");
    auto sub = child(d01, "Sub (sss)").entry().item_data.record<script::LxStatusPageDataSub>();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title, "Sub Scenes for \"D01P11A\"");
    EXPECT_NE(sub->description.find("on top of the \"Enter\" scene,\ndepending"), std::string::npos);
}

TEST_F(ScriptModuleTest, RequestsFindScenesAndMapFolders) {
    const auto d01 = *module->map_entry("D01P11A");
    const auto g01 = *module->map_entry("G01P01A");
    // A plain scene request falls back to the map folder when the map has no enter scene. An
    // sse-only request for that map resolves to nothing.
    EXPECT_EQ(request(REQUEST_TYPE_SCENE, ItemData("G01P01A")), g01);  // no enter scene: the folder
    EXPECT_EQ(request(REQUEST_TYPE_SCENE, ItemData("D01P11A")), child(d01, "Enter (sse)"));
    EXPECT_EQ(request(REQUEST_TYPE_SCENE_SSE, ItemData("D01P11A")), child(d01, "Enter (sse)"));
    EXPECT_FALSE(request(REQUEST_TYPE_SCENE_SSE, ItemData("G01P01A")));
    EXPECT_EQ(request(REQUEST_TYPE_SCENE_SSA, pair("D01P11A", "m01a0101.ssa")),
              child(child(d01, "Acting (ssa)"), "m01a0101"));
    EXPECT_EQ(request(REQUEST_TYPE_SCENE_SSS, pair("D01P11A", "d01sub.sss")), child(child(d01, "Sub (sss)"), "d01sub"));
    // A name resolves only under the folder of its own scene type, so a sub scene's file is not
    // found as an acting scene.
    EXPECT_FALSE(request(REQUEST_TYPE_SCENE_SSA, pair("D01P11A", "d01sub.sss")));  // only a sub scene of that name
    EXPECT_FALSE(request(REQUEST_TYPE_SCENE_SSS, pair("D01P11A", "m01a0101.ssa")));
    EXPECT_FALSE(request(REQUEST_TYPE_SCENE, ItemData("NOWHERE")));
    // Map background requests are not resolved by this module.
    EXPECT_FALSE(request(REQUEST_TYPE_MAP_BG, ItemData(1)));

    // Scene files are listed enter first, then acting, then sub, as read at load.
    EXPECT_EQ(module->get_scenes_for_map("D01P11A"),
              (std::vector<std::string>{"enter.sse", "m01a0101.ssa", "m01a0102.ssa", "d01sub.sss"}));
    EXPECT_TRUE(module->get_scenes_for_map("NOWHERE").empty());
}

TEST_F(ScriptModuleTest, AddingAnActingSceneMakesItsFilesAndListEntryAndMarksThem) {
    // Adding "talk" makes talk.ssa and talk.ssb, appends "talk" to the map's lsd list, marks both
    // as modified and notifies the listener with the script path, map, type and scene file.
    module->add_scene_acting("D01P11A", "talk");
    EXPECT_TRUE(project->file_exists("SCRIPT/D01P11A/talk.ssa"));
    EXPECT_TRUE(project->file_exists("SCRIPT/D01P11A/talk.ssb"));
    auto list = project->open_file_in_rom("SCRIPT/D01P11A/d01p11a.lsd", lanternox_files::FileType::LSD);
    EXPECT_EQ(list->entries, (std::vector<std::string>{"m01a0101", "m01a0102", "talk"}));
    EXPECT_TRUE(project->is_modified("SCRIPT/D01P11A/talk.ssa"));
    EXPECT_TRUE(project->is_modified("SCRIPT/D01P11A/d01p11a.lsd"));
    EXPECT_EQ(added, std::vector<std::string>{"SCRIPT/D01P11A/talk.ssb|D01P11A|ssa|talk.ssa"});
    auto entry = request(REQUEST_TYPE_SCENE_SSA, pair("D01P11A", "talk.ssa"));
    ASSERT_TRUE(entry);
    // The new entry and the tree root are both flagged as modified.
    EXPECT_TRUE(modified(*entry));
    EXPECT_TRUE(modified(*module->root_entry()));
    EXPECT_EQ(entry->entry().item_data.record<SceneItemData>()->scripts, std::vector<std::string>{"talk.ssb"});
    // The scene starts from the empty template, and the scene page opens it with the static data.
    auto ssa = module->get_ssa("SCRIPT/D01P11A/talk.ssa");
    EXPECT_EQ(ssa->layer_list.size(), 1u);
    // Scenes added later are not in the list read at load.
    EXPECT_EQ(module->get_scenes_for_map("D01P11A").size(), 4u);

    // A map without acting scenes gets its list made.
    ASSERT_FALSE(project->file_exists("SCRIPT/tMISC/tmisc.lsd"));
    module->add_scene_acting("tMISC", "intro");
    EXPECT_EQ(project->open_file_in_rom("SCRIPT/tMISC/tmisc.lsd", lanternox_files::FileType::LSD)->entries,
              std::vector<std::string>{"intro"});
}

TEST_F(ScriptModuleTest, SceneNamesAndExistingFilesAreRefusedBeforeAnythingIsMade) {
    const std::string characters =
        "The file name provided may only contain ASCII letters, digits and punctuation other than \"/\" and "
        "\"\\\": no blanks, accented letters or other characters.";
    struct Case {
        std::string name;
        bool acting;
        std::string message;
    };
    // The cases cover bad extensions, length, emptiness, characters and clashes with existing
    // files. The 8-character limit applies to the scene name: "abcdefghi" is refused while
    // "abcdefgh" is accepted later, even though its script name is longer.
    const std::vector<Case> cases = {
        {"ab.c", false, "The file name provided must not have a file extension."},
        {"abcdefghi", true, "The file name provided is too long (max 8 characters)."},
        {"", true, "The file name provided must not be empty."},
        {"my talk", true, characters},
        {"my talk", false, characters},
        // Four characters in five bytes.
        {"t\u00e4lk", true, characters},
        {"a/b", true, characters},
        {"a\\b", false, characters},
        {"a\tb", false, characters},
        {"d01sub", false, "The file SCRIPT/D01P11A/d01sub.sss already exists."},
        // The scene is free but its script is taken by an acting scene's.
        {"m01a01", false, "The file SCRIPT/D01P11A/m01a0100.ssb already exists."},
    };
    // The script of the last case exists only when made here: give it one.
    module->add_scene_acting("D01P11A", "m01a0100");
    const std::string list = "SCRIPT/D01P11A/d01p11a.lsd";
    // The folder listing and the lsd entries are snapshotted after the setup scene, so each
    // refused case can be checked for side effects.
    const auto files_before = project->get_rom_folder("SCRIPT/D01P11A").files;
    const auto list_before = project->open_file_in_rom(list, lanternox_files::FileType::LSD)->entries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            if (c.acting) {
                module->add_scene_acting("D01P11A", c.name);
            } else {
                module->add_scene_sub("D01P11A", c.name);
            }
            // Reaching this line means the name was accepted.
            ADD_FAILURE() << "accepted";
        } catch (const lanternox_files::UserValueError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_EQ(project->get_rom_folder("SCRIPT/D01P11A").files, files_before);
        EXPECT_EQ(project->open_file_in_rom(list, lanternox_files::FileType::LSD)->entries, list_before);
    }
    // A sub scene's script is named after the scene with "00" appended, which is how "m01a01"
    // collides with m01a0100.ssb.
    module->add_scene_sub("D01P11A", "abcdefgh");
    EXPECT_TRUE(project->file_exists("SCRIPT/D01P11A/abcdefgh.sss"));
    EXPECT_TRUE(project->file_exists("SCRIPT/D01P11A/abcdefgh00.ssb"));
    EXPECT_EQ(labels(child(*module->map_entry("D01P11A"), "Sub (sss)")), (std::vector<std::string>{"d01sub", "abcdefgh"}));

    // A map without an enter scene gets one, appended after its folders.
    module->add_scene_enter("G01P01A");
    EXPECT_TRUE(project->file_exists("SCRIPT/G01P01A/enter00.ssb"));
    auto [enter, acting, sub] = module->get_subnodes("G01P01A");
    ASSERT_TRUE(enter && acting && sub);
    EXPECT_EQ(request(REQUEST_TYPE_SCENE, ItemData("G01P01A")), enter);
    EXPECT_THROW(module->add_scene_enter("G01P01A"), lanternox_files::UserValueError);

    // Every list can be written: the whole ROM saves, the names taken in it.
    for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
    project->save_as_is();
    auto reopened = std::make_shared<RomProject>(rom_path, nullptr);
    reopened->load();
    EXPECT_EQ(reopened->open_file_in_rom(list, lanternox_files::FileType::LSD)->entries,
              (std::vector<std::string>{"m01a0101", "m01a0102", "m01a0100"}));
    EXPECT_TRUE(reopened->file_exists("SCRIPT/D01P11A/abcdefgh.sss"));
}

TEST_F(ScriptModuleTest, ANewLevelHasEmptyFoldersUnderItsCategory) {
    // The new level gets empty acting and sub folders and no enter scene. It is appended under the
    // category of its first letter.
    module->create_new_level("T99P01A");
    auto node = module->map_entry("T99P01A");
    ASSERT_TRUE(node);
    EXPECT_EQ(labels(*node), (std::vector<std::string>{"Acting (ssa)", "Sub (sss)"}));
    EXPECT_EQ(labels(child(*module->root_entry(), "T - Town")), (std::vector<std::string>{"T00P01", "T99P01A"}));
    // The new level's lsd list does not exist until its first acting scene is added.
    module->add_scene_acting("T99P01A", "first");
    EXPECT_TRUE(project->file_exists("SCRIPT/T99P01A/first.ssa"));
    EXPECT_TRUE(project->file_exists("SCRIPT/T99P01A/t99p01a.lsd"));
}

TEST_F(ScriptModuleTest, ImportingXmlRepairsInvalidReferencesWithOneWarning) {
    // The scene has one script, index 0, so script values other than 0 and -1 are invalid.
    const std::string path = "SCRIPT/D01P11A/m01a0101.ssa";  // one script
    auto ssa = module->get_ssa(path);
    pugi::xml_document doc;
    doc.load_string(R"(<Scene><Events>
        <Event coroutine="9999" script="-2" unk2="0" unk3="0"/>
        <Event coroutine="2" script="0" unk2="1" unk3="2"/>
        <Event coroutine="2" script="-1" unk2="0" unk3="0"/>
      </Events><Sectors><Sector>
        <Actor kind="900" x="1" y="1" x_offset="0" y_offset="0" direction="1" script="0" unk_e="-1"/>
        <Object kind="2" width="1" height="1" x="2" y="2" x_offset="0" y_offset="0" direction="1" script="5" unk_12="-1"/>
        <Trigger width="1" height="1" event="7" unk2="0" x="0" y="0" x_offset="0" y_offset="0" unk_e="65535"/>
      </Sector></Sectors></Scene>)");
    int warnings = 0;
    // Every message dialog is counted and answered with OK, so the import continues through its
    // warning.
    test::ModalSteps steps({{[](Gtk::Window& w) { return dynamic_cast<Gtk::MessageDialog*>(&w) != nullptr; },
                             [&](Gtk::Window& w) {
                                 ++warnings;
                                 static_cast<Gtk::Dialog&>(w).response(Gtk::RESPONSE_OK);
                                 return true;
                             }}});
    // All repairs in one import share a single warning.
    EXPECT_TRUE(module->import_from_xml("D01P11A", "ssa", path, doc.child("Scene")));
    EXPECT_EQ(warnings, 1);
    const auto& layer = *ssa->layer_list.at(0);
    // Expected repairs: the invalid actor kind becomes actor id 0, and object script 5 becomes -1.
    // Trigger event 7 stays as imported. The first event's coroutine and script both become 0, the
    // second event's coroutine 2 maps to LOOK_AROUND, and script -1 is kept.
    EXPECT_EQ(layer.actors.at(0)->actor.id, 0);  // the lowest actor id
    EXPECT_EQ(layer.actors.at(0)->actor.name, "PLAYER");
    EXPECT_EQ(layer.actors.at(0)->script_id, 0);  // valid: kept
    EXPECT_EQ(layer.objects.at(0)->script_id, -1);
    EXPECT_EQ(layer.objects.at(0)->object.name, "boulder");
    EXPECT_EQ(layer.events.at(0)->trigger_id, 7);  // left as imported
    EXPECT_EQ(ssa->triggers.at(0)->script_id, 0);
    EXPECT_EQ(ssa->triggers.at(0)->coroutine.id, 0);
    EXPECT_EQ(ssa->triggers.at(1)->coroutine.name, "LOOK_AROUND");
    EXPECT_EQ(ssa->triggers.at(2)->script_id, -1);  // no script: kept
    EXPECT_TRUE(project->is_modified(path));
    EXPECT_TRUE(modified(*request(REQUEST_TYPE_SCENE_SSA, pair("D01P11A", "m01a0101.ssa"))));

    // A broken import changes nothing and shows no warning.
    const auto before = lanternox_files::FileType::SSA.serialize(*ssa);
    pugi::xml_document broken;
    broken.load_string("<Scene><Events/></Scene>");
    EXPECT_THROW(module->import_from_xml("D01P11A", "ssa", path, broken.child("Scene")), lxbase::FormatError);
    EXPECT_EQ(lanternox_files::FileType::SSA.serialize(*ssa), before);
    EXPECT_EQ(warnings, 1);
}

TEST_F(ScriptModuleTest, DisplayNamesAndTheLevelList) {
    StringProvider& strings = *project->get_string_provider();
    // Map 180 takes its name from dungeon selection entry 181. Map 181 and map 0 use ground map
    // names 1 and 0.
    EXPECT_EQ(module->get_map_display_name(180),
              std::make_pair(strings.get_value(StringType::DUNGEON_NAMES_SELECTION, 181),
                             strings.get_index(StringType::DUNGEON_NAMES_SELECTION, 181)));
    EXPECT_EQ(module->get_map_display_name(181),
              std::make_pair(strings.get_value(StringType::GROUND_MAP_NAMES, 1),
                             strings.get_index(StringType::GROUND_MAP_NAMES, 1)));
    EXPECT_EQ(module->get_map_display_name(0).second, strings.get_index(StringType::GROUND_MAP_NAMES, 0));

    ASSERT_TRUE(module->has_level_list());
    EXPECT_EQ(module->get_level_list()->list, project->load_rom_data()->script_data.level_list);
    // Two calls return equal values.
    EXPECT_EQ(module->get_level_list(), module->get_level_list());
    // Marking the level list flags both BALANCE/level_list.bin and the tree root as modified.
    module->mark_level_list_as_modified();
    EXPECT_TRUE(project->is_modified("BALANCE/level_list.bin"));
    EXPECT_TRUE(modified(*module->root_entry()));
    EXPECT_GE(module->get_bg_level_list()->level.size(), 15u);
}

TEST_F(ScriptModuleTest, TheTilesetTableIsReadAndWrittenInOverlay11) {
    auto table = module->get_dungeon_tilesets();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table, module->get_mapping_dungeon_assets().mappings);

    // Incrementing modulo 256 changes the value while keeping it in byte range.
    table[0].floor_id = (table[0].floor_id + 1) % 256;
    module->save_dungeon_tilesets(table);
    EXPECT_EQ(module->get_dungeon_tilesets(), table);
    EXPECT_TRUE(modified(*module->root_entry()));

    // A value out of range writes nothing.
    const auto overlay = project->get_binary(BinaryName::OVERLAY_11);
    auto bad = table;
    // 256 does not fit the byte range, so the save throws and the overlay is left as it was.
    bad.back().floor_id = 256;
    EXPECT_THROW(module->save_dungeon_tilesets(bad), std::exception);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_11), overlay);
}

}  // namespace
}  // namespace lanternox
