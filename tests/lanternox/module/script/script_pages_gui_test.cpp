/*
 * GUI tests for the script module's main, map and script pages. They run against a small demo ROM
 * written into a temporary config directory. The fixture loads settings and modules, opens the
 * project, and fills an ItemTree from the ROM module and then the script module. Each test builds
 * a page and drives its handlers directly, or emits "edited" on a cell renderer as the tree view
 * would. DialogDriver answers and records the message boxes, and ModalSteps fills in the input
 * dialog. Results are checked in the level list, the Overlay 11 tileset table, ROM files and
 * screenshots.
 */
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lanternox/support/gtk_test.h"
// After gtest: the X11 header it pulls in defines names gtest uses.
#include "lanternox/support/dialog_driver.h"
#include "demo_rom.h"
#include "lanternox/app/startup.h"
#include "lanternox/core/modules/modules.h"
#include "lanternox/core/project/binary_name.h"
#include "lanternox/core/project/project_components.h"
#include "lanternox/core/project/rom_project.h"
#include "lanternox/core/settings/settings_store.h"
#include "lanternox/core/ssb_debugger/debugger_manager.h"
#include "lanternox/core/modules/item_tree.h"
#include "lanternox/module/rom/module.h"
#include "lanternox/module/script/module.h"
#include "lanternox/module/script/widget/main_page.h"
#include "lanternox/module/script/widget/map_page.h"
#include "lanternox/module/script/widget/ssb_page.h"
#include "lanternox_files/level_list/level_list_bin.h"
#include "lanternox_files/lsd/lsd.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox/support/modal_steps.h"
#include "support/temp_config_dir.h"

namespace lanternox::script {
namespace {

// Expected text shared by every length case: the empty name, the long name, the name that grows
// when upper-cased, and the too-long name of a new level.
constexpr const char* LENGTH_ERROR = "The length of the level name must be between 1-8 characters.";

// Reads a string column of the row that `path` names. In these flat list stores the path is the
// row index as text, so "1" is the second row. Returns the raw UTF-8 bytes.
std::string text_at(const Glib::RefPtr<Gtk::ListStore>& store, const std::string& path, int column) {
    Glib::ustring value;
    store->get_iter(path)->get_value(column, value);
    return value.raw();
}

// Same as text_at for int columns. The value starts at 0 before the store fills it.
int int_at(const Glib::RefPtr<Gtk::ListStore>& store, const std::string& path, int column) {
    int value = 0;
    store->get_iter(path)->get_value(column, value);
    return value;
}

// A number as the tables label it: three digits.
std::string padded3(int value) {
    // Pads to at least three digits: 5 gives "#005", 42 gives "#042", and 1234 stays "#1234"
    // because no padding is added past three.
    std::string text = std::to_string(value);
    return "#" + std::string(text.size() < 3 ? 3 - text.size() : 0, '0') + text;
}

// What the tree view does when the user finishes editing a text cell.
void edit_cell(Gtk::CellRendererText& renderer, const char* path, const std::string& text) {
    // Emits the GObject signal on the underlying renderer, so every handler connected to "edited"
    // runs with this row path and text. The page's own parsing and range checks are therefore
    // exercised.
    g_signal_emit_by_name(renderer.gobj(), "edited", path, text.c_str());
}

// Each test gets a fresh demo ROM, project, modules and tree. Pages are created on demand and
// destroyed before the module they were built from.
class ScriptPagesTest : public test::GtkTest {
protected:
    // Initialises the gtkmm wrappers once per suite, after GtkTest's own suite setup, before any
    // widget is created.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    // Order matters: the ROM path lies inside the temp config dir, the settings must exist before
    // load_modules, and the project components are saved before modules are reloaded so TearDown
    // can put them back.
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        rom_path = temp_config->path() / "demo.nds";
        lanternox_demo::write_demo_rom(rom_path, {.small = true});
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        rom_module = rom::rom_module_of(*project);
        module = std::dynamic_pointer_cast<ScriptModule>(project->get_module("script"));
        // A fatal assertion here stops the test before any page is built on a missing module.
        ASSERT_TRUE(rom_module && module);
        // The ROM module's items go in before the script module's, then the tree is finalised. The
        // add-level test later reads the script module's folders from it.
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
    }
    // Reverses SetUp: the pages are released first because they were created from *module, and the
    // temp dir goes last because the ROM file lives in it.
    void TearDown() override {
        main_page.reset();
        map_page.reset();
        module.reset();
        rom_module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Replaces any earlier main page, which is destroyed by the reset.
    LxScriptMainPage& open_main_page() {
        main_page.reset(LxScriptMainPage::create(*module, ItemData(0)));
        return *main_page;
    }
    // Builds the page for one map, given by its level name.
    LxScriptMapPage& open_map_page(const std::string& map) {
        map_page.reset(LxScriptMapPage::create(*module, ItemData(map)));
        return *map_page;
    }

    // Runs `action`, answering every message box it shows with OK; gives their texts.
    static std::vector<std::string> boxes_of(const std::function<void()>& action) {
        // Texts are kept in the order the boxes appear.
        std::vector<std::string> texts;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { texts.push_back(box.property_text().get_value()); });
        action();
        // Boxes that follow on the main loop (the range box of a typed number).
        test::iterate_until([&] { return !texts.empty(); }, 0.5);
        return texts;
    }

    // Answers the input dialog with `text` and OK, then every message box with OK; gives their
    // texts.
    static std::vector<std::string> input_then_boxes(Gtk::Dialog& input, Gtk::Entry& entry, const std::string& text,
                                                     const std::function<void()>& action) {
        // Unlike boxes_of, this does not wait on the main loop after `action`; every box must come
        // while the action runs.
        std::vector<std::string> texts;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { texts.push_back(box.property_text().get_value()); });
        test::ModalSteps steps({test::answer(input, Gtk::RESPONSE_OK, [&] { entry.set_text(text); })});
        action();
        // Fails the test if the input dialog was never shown, so a refusal before the dialog
        // cannot pass unnoticed.
        EXPECT_EQ(steps.steps_done(), 1u);
        return texts;
    }

    // Optional so that SetUp constructs it with emplace and TearDown destroys it at a chosen
    // point, after everything that uses its files.
    std::optional<lxtest::TempConfigDir> temp_config;
    std::filesystem::path rom_path;
    std::unique_ptr<LanternoxSettingsStore> settings;
    ProjectComponents saved_components;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::shared_ptr<ScriptModule> module;
    ItemTree tree;
    std::unique_ptr<LxScriptMainPage> main_page;
    std::unique_ptr<LxScriptMapPage> map_page;
};

TEST_F(ScriptPagesTest, RenamingALevelStoresItInUpperCaseAndRefusesBadLengths) {
    auto& page = open_main_page();
    // A fresh main page shows the "box_edit" child of its list stack.
    EXPECT_EQ(page.list_stack().get_visible_child_name(), "box_edit");
    const auto levels = module->get_level_list();
    // One store row per level, in the same order, which the later row-index checks rely on.
    ASSERT_EQ(page.level_store()->children().size(), levels->list.size());

    // A lower-case name is accepted without a box and stored upper-cased. The change reaches the
    // store, the level list, the ROM data's by-name lookup and level_list.bin's modified flag.
    EXPECT_TRUE(boxes_of([&] { page.on_cr_name_edited("1", "m10a"); }).empty());
    EXPECT_EQ(text_at(page.level_store(), "1", 1), "M10A");
    EXPECT_EQ(levels->list[1].name, "M10A");
    const auto by_name = project->load_rom_data()->script_data.level_list_by_name();
    ASSERT_TRUE(by_name.contains("M10A"));
    EXPECT_EQ(by_name.at("M10A").id, levels->list[1].id);
    EXPECT_TRUE(project->is_modified("BALANCE/level_list.bin"));

    // Each case must show exactly one box with its error. The ß case shows that the length limit
    // applies to the upper-cased result, not to the typed characters.
    struct Case {
        std::string name;
        std::string error;
    } cases[] = {{"", LENGTH_ERROR},
                 {"abcdefghi", LENGTH_ERROR},
                 // Eight characters that upper-case to sixteen.
                 {"\u00df\u00df\u00df\u00df\u00df\u00df\u00df\u00df", LENGTH_ERROR},
                 {"a/b", "The level name must not contain \"/\" or control characters."},
                 {"a\tb", "The level name must not contain \"/\" or control characters."}};
    for (const auto& c : cases) {
        EXPECT_EQ(boxes_of([&] { page.on_cr_name_edited("1", c.name); }), std::vector<std::string>{c.error}) << c.name;
        // The rename from above must survive every refused name.
        EXPECT_EQ(levels->list[1].name, "M10A") << c.name;
    }
}

TEST_F(ScriptPagesTest, WeatherTakesSigned16BitNumbersAndChoicesTheirValues) {
    auto& page = open_main_page();
    const auto levels = module->get_level_list();
    const int16_t before = levels->list[2].weather;
    auto edit = [&](const std::string& text) {
        return boxes_of([&] { edit_cell(page.weather_renderer(), "2", text); });
    };
    // Text that is not a number gives no box and no change.
    EXPECT_TRUE(edit("12a").empty());
    EXPECT_EQ(levels->list[2].weather, before);
    // 40000 is above 32767, the int16 maximum, so the range box names the whole signed 16-bit
    // range. That box arrives on the main loop, hence the wait inside boxes_of.
    const auto range = edit("40000");
    ASSERT_EQ(range.size(), 1u);
    EXPECT_NE(range[0].find("[-32768,32767]"), std::string::npos) << range[0];
    EXPECT_EQ(levels->list[2].weather, before);
    // -1 is accepted: column 5 shows it and the list stores it.
    EXPECT_TRUE(edit("-1").empty());
    EXPECT_EQ(text_at(page.level_store(), "2", 5), "-1");
    EXPECT_EQ(levels->list[2].weather, -1);

    // The choice cells: value and label go to the row, the value to the list.
    page.on_cr_maptype_changed("2", 3, "World Map");
    page.on_cr_mapid_changed("2", 5, "X (#005)");
    page.on_cr_nameid_changed("2", 9, "Y (#0010)");
    EXPECT_EQ(int_at(page.level_store(), "2", 3), 3);
    EXPECT_EQ(text_at(page.level_store(), "2", 7), "World Map");
    EXPECT_EQ(levels->list[2].mapty, 3);
    EXPECT_EQ(levels->list[2].mapid, 5);
    EXPECT_EQ(levels->list[2].nameid, 9);

    // The place-name choice: 312 rows, 181 naming ground map 1 with its string number.
    auto names = page.choice_store("nameid_store");
    ASSERT_EQ(names->children().size(), 312u);
    const auto [text, index] = module->get_map_display_name(181);
    EXPECT_EQ(text_at(names, "181", 1), text + " (#" + std::string(index + 1 < 1000 ? "0" : "") +
                                            std::to_string(index + 1) + ")");
}

TEST_F(ScriptPagesTest, AddingALevelAppendsItAndMakesItsTreeEntries) {
    auto& page = open_main_page();
    const auto levels = module->get_level_list();
    int highest = 0;
    // The new level's id is one above the highest existing id, not the list size: ids up to 40
    // give 41.
    for (const auto& level : levels->list) highest = std::max<int>(highest, level.id);
    const size_t count = levels->list.size();

    // "t99x" is typed into the input dialog; the one box that follows confirms the creation.
    const auto texts = input_then_boxes(page.input_dialog(), page.input_entry(), "t99x", [&] { page.on_btn_add_clicked(); });
    EXPECT_EQ(texts, std::vector<std::string>{"New level created."});
    ASSERT_EQ(levels->list.size(), count + 1);
    // The level is appended at the end with an upper-cased name, zero place-name, map type and map
    // ids, and weather -1.
    const auto& added = levels->list.back();
    EXPECT_EQ(added.id, highest + 1);
    EXPECT_EQ(added.name, "T99X");
    EXPECT_EQ(added.nameid, 0);
    EXPECT_EQ(added.mapty, 0);
    EXPECT_EQ(added.mapid, 0);
    EXPECT_EQ(added.weather, -1);
    ASSERT_TRUE(module->map_entry("T99X"));
    std::vector<std::string> towns;
    // Collects the map names under the "T - Town" folder of the script module's root entry; the
    // new level must appear there.
    for (const auto& folder : module->root_entry()->children()) {
        if (folder.entry().name != "T - Town") continue;
        for (const auto& map : folder.children()) towns.push_back(map.entry().name);
    }
    EXPECT_NE(std::find(towns.begin(), towns.end(), "T99X"), towns.end());
    // The new map has acting and sub nodes but no enter node.
    const auto [enter, acting, sub] = module->get_subnodes("T99X");
    EXPECT_FALSE(enter);
    EXPECT_TRUE(acting && sub);

    // A name the tree has already, or of a bad length, adds nothing.
    EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), "t00p01", [&] { page.on_btn_add_clicked(); }),
              std::vector<std::string>{"A level with this name already exists."});
    EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), "abcdefghi", [&] { page.on_btn_add_clicked(); }),
              std::vector<std::string>{LENGTH_ERROR});
    EXPECT_EQ(levels->list.size(), count + 1);
}

TEST_F(ScriptPagesTest, EditingTheTilesetTableKeepsEveryOtherValueOfEveryRow) {
    auto& page = open_main_page();
    const auto before = module->get_dungeon_tilesets();
    ASSERT_GE(before.size(), 3u);
    // Without a row whose fourth value is non-zero, the keep-everything comparison below would
    // prove nothing about that value.
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const auto& row) { return row.unk3 != 0; }))
        << "the demo's table should hold a fourth value to keep";
    EXPECT_EQ(page.tileset_store()->children().size(), before.size());

    // Row 0's floor becomes 7. With floor_id put back, the table must equal the old one, so the
    // edit changed nothing else in any row.
    EXPECT_TRUE(boxes_of([&] { edit_cell(page.floor_number_renderer(), "0", "7"); }).empty());
    auto after = module->get_dungeon_tilesets();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].floor_id, 7);
    after[0].floor_id = before[0].floor_id;
    EXPECT_EQ(after, before);

    // Out of range: the range box, nothing written.
    const auto overlay = project->get_binary(BinaryName::OVERLAY_11);
    // 256 is one past the 0–255 range, so the range box appears. "x" is not a number and gives no
    // box; neither edit changes the overlay.
    const auto range = boxes_of([&] { edit_cell(page.floor_number_renderer(), "1", "256"); });
    ASSERT_EQ(range.size(), 1u);
    EXPECT_NE(range[0].find("[0,255]"), std::string::npos);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_11), overlay);
    EXPECT_TRUE(boxes_of([&] { edit_cell(page.floor_number_renderer(), "1", "x"); }).empty());
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_11), overlay);

    // The level and dungeon choices.
    page.on_cr_td_level_changed("1", 5, "L");
    page.on_cr_td_dungeon_changed("1", 9, "D");
    EXPECT_EQ(module->get_dungeon_tilesets()[1].ground_level, 5);
    EXPECT_EQ(module->get_dungeon_tilesets()[1].dungeon_id, 9);
    EXPECT_EQ(module->get_dungeon_tilesets()[2].unk3, before[2].unk3);
    // The level choice store starts with a "None" row.
    EXPECT_EQ(text_at(page.choice_store("td_level_store"), "0", 1), "None");
}

TEST_F(ScriptPagesTest, TheTilesetTableNeverDisagreesWithOverlay11) {
    auto& page = open_main_page();
    const auto before = module->get_dungeon_tilesets();
    ASSERT_GE(before.size(), 3u);
    // Every row of the page as the overlay holds it, labels included.
    auto agrees = [&] {
        const auto table = module->get_dungeon_tilesets();
        const auto store = page.tileset_store();
        if (store->children().size() != table.size()) return false;
        for (size_t i = 0; i < table.size(); ++i) {
            const std::string row = std::to_string(i);
            const std::string level_label = text_at(store, row, 3);
            const std::string dungeon_label = text_at(store, row, 4);
            if (int_at(store, row, 1) != table[i].ground_level || int_at(store, row, 2) != table[i].dungeon_id ||
                text_at(store, row, 5) != std::to_string(table[i].floor_id) || level_label == "None" ||
                level_label.find(padded3(table[i].ground_level)) == std::string::npos ||
                dungeon_label.find(padded3(table[i].dungeon_id)) == std::string::npos)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(agrees());
    const std::string old_label = text_at(page.tileset_store(), "1", 3);

    // "None" would end the table at row 1: refused, with the row and the overlay as they were.
    const auto none = boxes_of([&] { page.on_cr_td_level_changed("1", -1, "None"); });
    ASSERT_EQ(none.size(), 1u);
    EXPECT_NE(none[0].find("None"), std::string::npos) << none[0];
    EXPECT_EQ(text_at(page.tileset_store(), "1", 3), old_label);
    EXPECT_EQ(module->get_dungeon_tilesets(), before);
    EXPECT_TRUE(agrees());

    // A value the overlay cannot hold: the failure is shown and the row put back.
    const auto refused = boxes_of([&] { page.on_cr_td_dungeon_changed("0", 300, "X (#300)"); });
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("the row was left as it was"), std::string::npos) << refused[0];
    EXPECT_EQ(module->get_dungeon_tilesets(), before);
    EXPECT_TRUE(agrees());

    // The table is not jammed: the next edit of another row is saved.
    std::string level_5;
    // Finds the label that the level choice store gives value 5 (column 0 value, column 1 label),
    // so the edit below uses a label the page itself offers.
    const auto levels = page.choice_store("td_level_store");
    for (size_t i = 0; i < levels->children().size(); ++i) {
        if (int_at(levels, std::to_string(i), 0) == 5) level_5 = text_at(levels, std::to_string(i), 1);
    }
    ASSERT_FALSE(level_5.empty());
    // A valid edit on another row goes through with no box, and the table keeps its length.
    EXPECT_TRUE(boxes_of([&] { page.on_cr_td_level_changed("2", 5, level_5); }).empty());
    EXPECT_EQ(module->get_dungeon_tilesets()[2].ground_level, 5);
    EXPECT_EQ(module->get_dungeon_tilesets().size(), before.size());
    EXPECT_TRUE(agrees());
}

TEST_F(ScriptPagesTest, TheMapPageCreatesScenes) {
    // D01P11A's add-enter button starts insensitive, while G01P01A's starts sensitive. After
    // adding the scene it turns insensitive and enter.sse exists.
    auto& with_enter = open_map_page("D01P11A");
    EXPECT_FALSE(with_enter.add_enter_button().get_sensitive());

    auto& page = open_map_page("G01P01A");
    ASSERT_TRUE(page.add_enter_button().get_sensitive());
    EXPECT_EQ(boxes_of([&] { page.on_btn_add_enter_clicked(); }), std::vector<std::string>{"Scene added successfully"});
    EXPECT_FALSE(page.add_enter_button().get_sensitive());
    EXPECT_TRUE(project->file_exists("SCRIPT/G01P01A/enter.sse"));

    // The acting scene typed as "Talk" is stored as lower-case talk.ssa and talk.ssb.
    EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), "Talk", [&] { page.on_btn_add_acting_clicked(); }),
              std::vector<std::string>{"Scene added successfully"});
    EXPECT_TRUE(project->file_exists("SCRIPT/G01P01A/talk.ssa"));
    EXPECT_TRUE(project->file_exists("SCRIPT/G01P01A/talk.ssb"));

    // A nine-character name, a name with a dot, and "talk" (whose talk.ssa now exists) are each
    // refused with one box. No .sss file of the long name is written.
    EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), "abcdefghi", [&] { page.on_btn_add_sub_clicked(); }),
              std::vector<std::string>{"The length of the scene name must be between 1-8 characters."});
    EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), "ab.c", [&] { page.on_btn_add_sub_clicked(); }),
              std::vector<std::string>{"Could not add the scene: The file name provided must not have a file extension."});
    EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), "talk", [&] { page.on_btn_add_acting_clicked(); }),
              std::vector<std::string>{"Could not add the scene: The file SCRIPT/G01P01A/talk.ssa already exists."});
    EXPECT_FALSE(project->file_exists("SCRIPT/G01P01A/abcdefghi.sss"));
}

TEST_F(ScriptPagesTest, AnActingSceneNameTheListCannotHoldIsRefusedAndTheRomStillSaves) {
    // The map's LSD file, which lists its acting scenes.
    const std::string dir = "SCRIPT/D01P11A";
    const std::string list = dir + "/d01p11a.lsd";
    auto& page = open_map_page("D01P11A");
    const auto files = project->get_rom_folder(dir).files;
    // A name with a blank and a name with a non-ASCII letter are each refused with the same box.
    // The folder's files and the LSD's modified flag stay as they were.
    for (const std::string name : {"my talk", "T\u00e4lk"}) {
        EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), name, [&] { page.on_btn_add_acting_clicked(); }),
                  std::vector<std::string>{"Could not add the scene: The file name provided may only contain ASCII "
                                           "letters, digits and punctuation other than \"/\" and \"\\\": no "
                                           "blanks, accented letters or other characters."})
            << name;
        EXPECT_EQ(project->get_rom_folder(dir).files, files) << name;
        EXPECT_FALSE(project->is_modified(list)) << name;
    }

    // The next scene is made, and the whole ROM saves with it.
    EXPECT_EQ(input_then_boxes(page.input_dialog(), page.input_entry(), "mytalk", [&] { page.on_btn_add_acting_clicked(); }),
              std::vector<std::string>{"Scene added successfully"});
    // Every modified path is prepared before save_as_is writes the ROM. The ROM is then opened
    // again from the same path to check what reached the file.
    for (const auto& path : project->get_modified_paths()) project->prepare_save_model(path);
    project->save_as_is();
    auto reopened = std::make_shared<RomProject>(rom_path, nullptr);
    reopened->load();
    // The new scene is appended after the two entries the demo LSD already lists.
    EXPECT_EQ(reopened->open_file_in_rom(list, lanternox_files::FileType::LSD)->entries,
              (std::vector<std::string>{"m01a0101", "m01a0102", "mytalk"}));
    EXPECT_TRUE(reopened->file_exists(dir + "/mytalk.ssa"));
    EXPECT_TRUE(reopened->file_exists(dir + "/mytalk.ssb"));
}

TEST_F(ScriptPagesTest, TheScriptPageOpensTheDebugger) {
    int opened = 0;
    // The opener is static on ScriptModule. It is cleared before the test ends because the lambda
    // refers to the local `opened`.
    ScriptModule::set_debugger_opener([&] { ++opened; });
    std::unique_ptr<LxScriptSsbPage> page(LxScriptSsbPage::create(*module, ItemData()));
    page->on_button_script_debugger_clicked();
    ScriptModule::set_debugger_opener({});
    page->on_button_script_debugger_clicked();
    // Only the click made while the opener was set counts: the second click calls nothing.
    EXPECT_EQ(opened, 1);
}

TEST_F(ScriptPagesTest, ThePagesOnScreen) {
    Gtk::Window window;
    window.set_default_size(1400, 800);
    // Each page is added, shown and captured, then removed from the window before the next one is
    // added.
    window.add(open_main_page());
    window.show_all();
    // Each page shows in place of the one before.
    const test::Screenshot main_shot = test::screenshot(window, "script_main_page");
    EXPECT_GT(main_shot.colours(), 1u);
    window.remove();

    window.add(open_map_page("D01P11A"));
    window.show_all();
    const test::Screenshot map_shot = test::screenshot(window, "script_map_page");
    EXPECT_FALSE(map_shot.same_pixels(main_shot));
    window.remove();

    // The script page opens the debugger on the main window.
    DebuggerManager debugger([this] { return project; });
    // The opener is cleared right after the click, because it refers to the local debugger and
    // window.
    ScriptModule::set_debugger_opener([&] { debugger.open(window); });
    std::unique_ptr<LxScriptSsbPage> page(LxScriptSsbPage::create(*module, ItemData()));
    window.add(*page);
    window.show_all();
    EXPECT_FALSE(test::screenshot(window, "script_ssb_page").same_pixels(map_shot));
    page->on_button_script_debugger_clicked();
    ScriptModule::set_debugger_opener({});
    ASSERT_NE(debugger.get_window(), nullptr);
    // The debugger window must exist after the click and show more than one colour. close() must
    // report success.
    EXPECT_GT(test::screenshot(*debugger.get_window(), "script_debugger_opened").colours(), 1u);
    EXPECT_TRUE(debugger.close());
    window.remove();
    // Runs pending main-loop work while the window and page still exist.
    test::process_pending();
}

}  // namespace
}  // namespace lanternox::script
