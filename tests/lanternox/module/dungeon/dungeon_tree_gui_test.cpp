/*
 * Checks how the dungeon module builds its part of the item tree on a generated demo ROM. It
 * covers how dungeons, groups, dojo dungeons and floors become rows, how open requests find those
 * rows, how modified marks survive a rebuild, and how damaged or missing data files are reported.
 * The DungeonTreeTest fixture builds the ROM, lets a test alter it, saves it into a temporary
 * config directory and loads it as a RomProject. It then fills one ItemTree from the ROM module
 * and then the dungeon module. Tests read the shared project, module and tree fields afterwards; a
 * test that opens a second time must first release them and clear the tree store.
 */
#include "lanternox/module/dungeon/module.h"

#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
#include "lanternox/core/modules/widget/status_page.h"
#include "lanternox/core/modules/widget/status_page_data.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/module/rom/module.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/floor_xml.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "support/temp_config_dir.h"

namespace lanternox {
namespace {

using dungeon::DungeonModule;
using dungeon::DungeonViewInfo;
using dungeon::FloorViewInfo;
namespace fs = std::filesystem;

class DungeonTreeTest : public test::GtkTest {
protected:
    // GTK is set up once for the whole suite, and gtkmm's internals are initialised after the base
    // class so gtkmm widget wrappers can be created in every test.
    static void SetUpTestSuite() {
        test::GtkTest::SetUpTestSuite();
        Gtk::Main::init_gtkmm_internals();
    }
    // Each test gets a fresh module registry loaded from a new settings store;
    // project_components() is saved before Modules::reset() and load_modules() so TearDown can put
    // back whatever they replace.
    void SetUp() override {
        GtkTest::SetUp();
        add_program_icons();
        temp_config.emplace("config");
        settings = std::make_unique<LanternoxSettingsStore>();
        saved_components = project_components();
        Modules::reset();
        load_modules(*settings);
    }
    // Undoes SetUp in reverse order: the module pointers and the project go first, while the
    // temporary directory holding demo.nds still exists; then the saved components are restored
    // and the directory is removed last.
    void TearDown() override {
        module.reset();
        rom_module.reset();
        project.reset();
        set_project_components(saved_components);
        settings.reset();
        temp_config.reset();
        GtkTest::TearDown();
    }

    // Opens a demo ROM (changed by `edit` first) and builds the tree of the ROM and the dungeons.
    void open(const lanternox_demo::DemoOptions& options, const std::function<void(nds::Rom&)>& edit = {}) {
        // The ROM is written inside the temporary config directory, so it disappears with it in
        // TearDown; a saved project can be reopened from this same path.
        const fs::path rom_path = temp_config->path() / "demo.nds";
        auto rom = lanternox_demo::build_demo_rom(options);
        // The edit runs on the in-memory ROM before it is saved, so project->load() already reads
        // the changed files.
        if (edit) edit(rom);
        rom.save_to_file(rom_path);
        project = std::make_shared<RomProject>(rom_path, nullptr);
        project->load();
        rom_module = rom::rom_module_of(*project);
        // The cast yields null if the "dungeon" module is of another type, which the assertion
        // reports together with a missing ROM module.
        module = std::dynamic_pointer_cast<DungeonModule>(project->get_module("dungeon"));
        ASSERT_TRUE(rom_module && module);
        // Both modules add to the same tree, the ROM module first; finalize() runs once, after all
        // rows are in.
        rom_module->load_tree_items(tree);
        module->load_tree_items(tree);
        tree.finalize();
    }

    // Matches the entry name, not the shown label, and returns the first root row with that name,
    // or nothing when there is none (as after a floor file fails to load).
    std::optional<ItemTreeEntryRef> top_row(const std::string& name) const {
        for (const auto& row : tree.root()->children()) {
            if (row.entry().name == name) return row;
        }
        return std::nullopt;
    }
    // Reads the final_label column, the text the tree shows; a modified row's label carries a
    // leading "*", as in "*Floor 6".
    static std::string label(const ItemTreeEntryRef& row) {
        return Glib::ustring((*row.iter())[ItemTree::columns().final_label]).raw();
    }
    static std::vector<std::string> labels(const std::vector<ItemTreeEntryRef>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(label(row));
        return out;
    }
    // Looks up the main dungeon name by id, so expected labels follow the ROM's own strings rather
    // than fixed text.
    std::string dungeon_name(int id) const {
        return project->get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN, static_cast<size_t>(id));
    }
    // floor_id is zero-based and counts along the group's shared floor list, so floor_at(3, 5) is
    // the floor shown as "Floor 6" under dungeon 3. The DungeonViewInfo is built fresh, with false
    // as its second argument.
    std::shared_ptr<lanternox_files::MappaFloor> floor_at(int dungeon_id, int floor_id) {
        return module->get_mappa_floor(FloorViewInfo(floor_id, std::make_shared<DungeonViewInfo>(dungeon_id, false)));
    }

    ProjectComponents saved_components;
    std::optional<lxtest::TempConfigDir> temp_config;
    std::unique_ptr<LanternoxSettingsStore> settings;
    std::shared_ptr<RomProject> project;
    std::shared_ptr<rom::RomModule> rom_module;
    std::shared_ptr<DungeonModule> module;
    ItemTree tree;
};

// Dungeons 7 and 3 share one floor list: dungeon 7 owns its first five entries and dungeon 3 the
// next four. The group row is named after 7, the first dungeon in it, but sits at index 3, the
// place given by its lowest id.
TEST_F(DungeonTreeTest, GroupsAreNamedAfterTheirFirstDungeonAndPlacedByTheirLowestId) {
    open({.small = true});
    const auto dungeons = top_row("Dungeons");
    ASSERT_TRUE(dungeons);
    const auto rows = dungeons->children();
    const auto names = labels(rows);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "0: " + dungeon_name(0));
    EXPECT_EQ(names[3], "\"" + dungeon_name(7) + "\" Group");
    EXPECT_EQ(labels(rows[3].children()),
              (std::vector<std::string>{"7: " + dungeon_name(7), "3: " + dungeon_name(3)}));
    EXPECT_TRUE(rows[3].entry().item_data.record<LxStatusPageData>());

    const auto dungeon3 = rows[3].children()[1];
    // Dungeon 3 starts at index 5 of the shared list, so its rows carry floor ids 5 to 8 and show
    // them one-based as Floor 6 to Floor 9.
    EXPECT_EQ(labels(dungeon3.children()),
              (std::vector<std::string>{"Floor 6", "Floor 7", "Floor 8", "Floor 9"}));
    const auto floor = dungeon3.children()[0].entry().item_data.record<FloorViewInfo>();
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->floor_id, 5);
    EXPECT_EQ(floor->dungeon, dungeon3.entry().item_data.record<DungeonViewInfo>());
    // presence_number reads fields by path; "dungeon.dungeon_id" reaches into the nested dungeon
    // record.
    EXPECT_EQ(floor->presence_number("floor_id"), 5);
    EXPECT_EQ(floor->presence_number("dungeon.dungeon_id"), 3);
    // floor_at() hands back a shared pointer equal to the one at index 5 of the list chosen by
    // dungeon 3's mappa_index.
    EXPECT_EQ(floor_at(3, 5), module->get_mappa()->floor_lists[static_cast<size_t>(module->get_dungeon_list()[3].mappa_index)][5]);

    // A floor request takes the pair (dungeon id, floor id) and resolves to the tree row, here the
    // first child of dungeon 3.
    auto opened = module->handle_request(OpenRequest(REQUEST_TYPE_DUNGEON_FLOOR, ItemData::pair(3, 5)));
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, dungeon3.children()[0]);
    EXPECT_EQ(module->handle_request(OpenRequest(REQUEST_TYPE_DUNGEONS)), dungeons);

    // load_dungeons() returns a mix of single dungeons and groups; the group value holds 7, its
    // members in list order {7, 3} and each member's start in the shared list {0, 5}.
    const auto groups = module->load_dungeons();
    const auto group = std::find_if(groups.begin(), groups.end(), [](const auto& element) {
        return std::holds_alternative<dungeon::DungeonGroup>(element);
    });
    ASSERT_NE(group, groups.end());
    EXPECT_EQ(std::get<dungeon::DungeonGroup>(*group), (dungeon::DungeonGroup{7, {7, 3}, {0, 5}}));
}

// The twelve dojo dungeons 180 to 191 form the last row and read floor list 53 at offsets. Dojo
// 180 starts at position 0 and 185 at 25, each with five floors; 190 has one floor at 50, and 191
// has 48 floors from 51. So dungeon 185 floor 2 is 25 + 2 = 27, and dungeon 191 floor 47 is 51 +
// 47 = 98.
TEST_F(DungeonTreeTest, TheDojoDungeonsShareFloorList53) {
    open({.small = true});
    const auto rows = top_row("Dungeons")->children();
    const auto dojos = rows.back();
    EXPECT_EQ(label(dojos), "Dojo Dungeons");
    const auto dojo_rows = dojos.children();
    ASSERT_EQ(dojo_rows.size(), 12u);
    EXPECT_EQ(label(dojo_rows.front()), "180: " + dungeon_name(180));
    EXPECT_EQ(label(dojo_rows.back()), "191: " + dungeon_name(191));
    EXPECT_EQ(labels(dojo_rows[10].children()), std::vector<std::string>{"Floor 1"});
    EXPECT_EQ(dojo_rows[11].children().size(), 48u);
    EXPECT_FALSE(dojo_rows[0].entry().item_data.record<DungeonViewInfo>()->length_can_be_edited);

    const auto& dojo_list = module->get_mappa()->floor_lists[53];
    struct Lookup {
        int dungeon, floor, position;
    };
    for (const auto& c : {Lookup{190, 0, 50}, Lookup{191, 0, 51}, Lookup{191, 47, 98}, Lookup{185, 2, 27},
                          Lookup{180, 4, 4}}) {
        EXPECT_EQ(floor_at(c.dungeon, c.floor), dojo_list[static_cast<size_t>(c.position)])
            << c.dungeon << " floor " << c.floor;
    }
    EXPECT_EQ(module->get_number_floors(191), 48);
    EXPECT_EQ(module->get_number_floors(185), 5);
}

// Each case must fail with a logged reason. Floor 2 of dungeon 3 is index 2 of the shared list,
// which belongs to dungeon 7, since dungeon 3 starts at 5. Dungeon 400 does not exist, and "3/5"
// is a single value rather than a pair.
TEST_F(DungeonTreeTest, ARequestForNoFloorLogsWhyAndOpensNothing) {
    open({.small = true});
    struct Case {
        const char* what;
        ItemData identifier;
    };
    for (const auto& c : {Case{"a floor of the group's other dungeon", ItemData::pair(3, 2)},
                          Case{"a dungeon that does not exist", ItemData::pair(400, 0)},
                          Case{"not a pair", ItemData("3/5")}}) {
        // The capture is made anew in each pass, so each case's message is looked for in its own
        // log only.
        test::LogCapture log;
        EXPECT_FALSE(module->handle_request(OpenRequest(REQUEST_TYPE_DUNGEON_FLOOR, c.identifier))) << c.what;
        EXPECT_NE(log.text().find("Could not fulfill floor open request: "), std::string::npos) << c.what;
    }
}

// Marking with RecursionType::UP also marks the rows above the floor, up to "Dungeons"; dungeon 12
// is marked alone. The rebuild then drops the last floor of dungeon 0, and only marks on rows that
// still exist come back.
TEST_F(DungeonTreeTest, ARebuildKeepsTheMarksOfWhatIsStillThere) {
    open({.small = true});
    const int last_of_0 = module->get_number_floors(0) - 1;
    tree.mark_as_modified(*module->get_floor_entry(3, 5), RecursionType::UP);
    tree.mark_as_modified(*module->get_floor_entry(0, last_of_0), RecursionType::UP);
    tree.mark_as_modified(*module->get_dungeon_entry(12), RecursionType::NONE);

    module->get_dungeon_list()[0].number_floors -= 1;  // the marked last floor of dungeon 0 goes
    // The group length is lowered together with the dungeon's own count, so the rebuild builds one
    // floor row fewer for dungeon 0.
    module->get_dungeon_list()[0].number_floors_in_group -= 1;
    module->rebuild_dungeon_tree();

    EXPECT_TRUE(module->get_floor_entry(3, 5)->is_modified());
    EXPECT_FALSE(module->get_floor_entry(3, 6)->is_modified());
    EXPECT_TRUE(module->get_dungeon_entry(3)->is_modified());
    EXPECT_TRUE(module->get_dungeon_entry(12)->is_modified());
    EXPECT_TRUE(top_row("Dungeons")->is_modified());
    EXPECT_EQ(label(*module->get_floor_entry(3, 5)), "*Floor 6");
    EXPECT_FALSE(module->get_floor_entry(0, last_of_0));
    // The mark of the removed floor is not passed on to any of its remaining neighbours.
    for (const auto& row : module->get_dungeon_entry(0)->children()) EXPECT_FALSE(row.is_modified()) << label(row);
    EXPECT_FALSE(module->get_dungeon_entry(1)->is_modified());
}

// The seeded errors make these eight dungeons invalid; each still gets a row, but no floor rows.
// Only 25 of them counts as inconsistent.
TEST_F(DungeonTreeTest, TheSeededErrorsOpenWithTheirDungeonsWithoutFloors) {
    open({.small = true, .dungeon_errors = true});
    ASSERT_TRUE(top_row("Dungeons"));
    const std::set<int> invalid = {11, 20, 21, 23, 24, 25, 26, 61};
    EXPECT_EQ(module->get_validator().invalid_dungeons, invalid);
    for (int id : invalid) {
        ASSERT_TRUE(module->get_dungeon_entry(id)) << id;
        EXPECT_TRUE(module->get_dungeon_entry(id)->children().empty()) << id;
    }
    EXPECT_EQ(module->inconsistent_dungeons(), std::vector<int>{25});
    EXPECT_EQ(module->get_dungeon_entry(26)->children().size(), 0u) << "its floor list is empty";

    // A lone dungeon that does not start at its list's first floor is inconsistent too.
    auto& lone = module->get_dungeon_list()[27];
    // The assignment replaces the whole entry and keeps only mappa_index: one floor, starting
    // after index 1, alone in its group.
    lone = {.number_floors = 1, .mappa_index = lone.mappa_index, .start_after = 1, .number_floors_in_group = 1};
    module->rebuild_dungeon_tree();
    EXPECT_EQ(module->inconsistent_dungeons(), (std::vector<int>{25, 27}));
    EXPECT_TRUE(module->get_dungeon_entry(27)->children().empty());
    // Valid dungeons are untouched: 22 has one row per floor and 10 keeps its floors.
    EXPECT_EQ(module->get_dungeon_entry(22)->children().size(), static_cast<size_t>(module->get_number_floors(22)));
    EXPECT_FALSE(module->get_dungeon_entry(10)->children().empty());
}

// Floor ids are positions in the group's list, so (3, 5) and (7, 5) are one floor; a rank set
// through one reads back through the other, and the change marks the project modified.
TEST_F(DungeonTreeTest, FloorAttributesFollowTheirFilesOrDoNothingWithoutThem) {
    open({.small = true});
    ASSERT_TRUE(module->has_floor_ranks());
    EXPECT_EQ(module->get_floor_rank(3, 5), 0);
    module->set_floor_rank(3, 5, 7);
    EXPECT_EQ(module->get_floor_rank(3, 5), 7);
    EXPECT_EQ(module->get_floor_rank(7, 5), 7) << "dungeons of a group share their floor list";
    EXPECT_EQ(module->get_floor_mf(3, 5), 0);
    EXPECT_TRUE(project->has_modifications());

    // Before the second open, the old module, ROM module and project are released and the tree
    // store is cleared, since open() only adds rows.
    module.reset();
    rom_module.reset();
    project.reset();
    tree.store()->clear();
    // Without the attribute files, the getters answer nullopt, and the setters and
    // extend_nb_floors_ranks() do nothing, so the project stays unmodified.
    open({.small = true, .no_floor_attributes = true});
    EXPECT_FALSE(module->has_floor_ranks());
    EXPECT_FALSE(module->has_mission_forbidden());
    EXPECT_EQ(module->get_floor_rank(3, 5), std::nullopt);
    module->set_floor_mf(3, 5, 1);
    module->extend_nb_floors_ranks(3, 9, 2);
    EXPECT_EQ(module->get_floor_mf(3, 5), std::nullopt);
    EXPECT_FALSE(project->has_modifications());
}

// Floor (1, 0) is written as XML with only the first part flag set; the checks below show that
// this part carries the layout. Importing copies it into two floors of different lists.
TEST_F(DungeonTreeTest, ImportedFloorsAndTheSummaryAreMarked) {
    open({.small = true});
    const auto source = floor_at(1, 0);
    const auto categories = project->load_rom_data()->dungeon_data.item_categories;
    lanternox_files::FloorXmlParts only_layout{};
    only_layout = {true, false, false, false, false, false, false, false, false};
    auto xml = lanternox_files::mappa_floor_to_xml(*source, categories, only_layout);
    const int number_3_5 = floor_at(3, 5)->layout.floor_number;
    const int number_185_2 = floor_at(185, 2)->layout.floor_number;
    module->import_from_xml({{3, 5}, {185, 2}}, xml.document_element());
    // Each floor keeps its number, its place in its floor list.
    auto expected = source->layout;
    // expected is the source layout with the target's own floor_number put back.
    expected.floor_number = static_cast<uint8_t>(number_3_5);
    EXPECT_EQ(floor_at(3, 5)->layout, expected);
    expected.floor_number = static_cast<uint8_t>(number_185_2);
    EXPECT_EQ(floor_at(185, 2)->layout, expected);
    EXPECT_TRUE(module->get_floor_entry(3, 5)->is_modified());
    EXPECT_TRUE(module->get_floor_entry(185, 2)->is_modified());
    // The summary file is read again through the project and must equal one converted from the
    // current mappa, so the import rewrote it too.
    const auto summary = lanternox_files::FileType::MAPPA_G_BIN.deserialize(
        project->open_file_manually(lanternox_files::MAPPAG_PATH));
    EXPECT_EQ(summary->floor_lists, lanternox_files::convert_mappa_to_mappag(*module->get_mappa()).floor_lists);

    // A generated floor equals floor 0 of list 0 in value, but is held by a different pointer.
    const auto fresh = module->mappa_generate_new_floor();
    EXPECT_EQ(*fresh, *module->get_mappa()->floor_lists[0][0]);
    EXPECT_NE(fresh, module->get_mappa()->floor_lists[0][0]);
}

TEST_F(DungeonTreeTest, DamagedAttributeFilesCountAsAbsentAndTheRestOpens) {
    // The boxes come one after the other; each is answered once (they differ by their text).
    std::vector<std::string> texts;
    std::vector<std::string> titles;
    // The boxes come up while open() is still running, so they are answered from a timeout on the
    // main loop every 20 ms; the callback returns false, which ends the timeout, once two
    // different texts have been seen.
    auto answer = Glib::signal_timeout().connect(
        [&] {
            for (auto* box : test::visible_message_dialogs()) {
                const std::string text = box->property_text().get_value();
                // A box still visible on a later tick is skipped by its text, so it is neither
                // counted nor answered twice.
                if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
                texts.push_back(text);
                titles.push_back(box->get_title());
                box->response(Gtk::RESPONSE_OK);
            }
            return texts.size() < 2;
        },
        20);
    // Both attribute files are replaced with a short byte content before the ROM is saved and
    // loaded.
    open({.small = true}, [](nds::Rom& rom) {
        rom.set_file(lanternox_files::FLOOR_RANKS_PATH, {'X', 'X', 'X', 'X'});
        rom.set_file(lanternox_files::FLOOR_MISSION_FORBIDDEN_PATH, {'X', 'X', 'X', 'X'});
    });
    // The timeout is removed here even if fewer than two boxes appeared, so it cannot fire during
    // later code.
    answer.disconnect();
    EXPECT_FALSE(module->is_errored());
    ASSERT_EQ(texts.size(), 2u);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(titles[i], "Lanternox");
        EXPECT_NE(texts[i].find("could not be read. It is left as it is"), std::string::npos) << texts[i];
    }
    // Each path must occur in exactly one text, so the two boxes name different files.
    for (const std::string path : {lanternox_files::FLOOR_RANKS_PATH, lanternox_files::FLOOR_MISSION_FORBIDDEN_PATH}) {
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& text) { return text.find(path) != std::string::npos; }),
                  1)
            << "one box for " << path;
    }
    // Everything else is there and editable; the two files count as absent and stay as they were.
    ASSERT_TRUE(top_row("Dungeons"));
    EXPECT_TRUE(module->get_floor_entry(1, 0));
    EXPECT_FALSE(module->has_floor_ranks());
    EXPECT_FALSE(module->has_mission_forbidden());
    EXPECT_FALSE(module->get_floor_rank(1, 0));
    // After a mission flag is set and a floor is added to dungeon 1, only the floor file counts as
    // modified; the two damaged files are left unwritten.
    module->set_floor_mf(1, 0, 1);
    module->change_floor_count(1, module->get_number_floors(1) + 1);
    EXPECT_FALSE(project->is_modified(lanternox_files::FLOOR_RANKS_PATH));
    EXPECT_FALSE(project->is_modified(lanternox_files::FLOOR_MISSION_FORBIDDEN_PATH));
    EXPECT_TRUE(project->is_modified(lanternox_files::MAPPA_PATH));
}

// A damaged floor file stops the module: exactly one box is shown, no "Dungeons" row is added and
// a request for that row finds nothing.
TEST_F(DungeonTreeTest, ACorruptFloorFileShowsItsMessageOnceAndAddsNoBranch) {
    int boxes = 0;
    std::string title;
    test::DialogDriver driver([&](Gtk::MessageDialog& box) {
        ++boxes;
        title = box.get_title();
    });
    // Only the floor file is replaced, with five bytes.
    open({.small = true}, [](nds::Rom& rom) { rom.set_file(lanternox_files::MAPPA_PATH, {'L', 'X', 'M', 'F', 1}); });
    EXPECT_TRUE(module->is_errored());
    EXPECT_TRUE(driver.saw_dialog());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(title, "Lanternox");
    EXPECT_FALSE(top_row("Dungeons"));
    EXPECT_FALSE(module->handle_request(OpenRequest(REQUEST_TYPE_DUNGEONS)));
}

}  // namespace
}  // namespace lanternox
