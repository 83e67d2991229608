// The entry page's evolution box, its XML export and import, and the sprite-size check.
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/switch.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lanternox/core/ui/ui_utils.h"
#include "lanternox/module/monster/monster_exchange.h"
#include "lanternox_files/md/md_entry_fields.h"
#include "lanternox_files/monster/md_evo.h"
#include "lanternox_files/monster/sprite_size.h"
#include "lanternox/support/error_test_support.h"
#include "lanternox/support/modal_steps.h"
#include "monster_page_fixture.h"

namespace lanternox {
namespace {

namespace fs = std::filesystem;
using lanternox_files::MdEvo;

// Entries of the demo ROM: one with eight evolutions, one with six children, and three whose
// sprite sizes do not agree with their sprites.
constexpr int64_t MANY_EVOS = 10;
constexpr int64_t MANY_EGGS = 20;
constexpr int64_t SIZE_OFF_ROW = 40;
constexpr int64_t SIZE_SMALL_BODY = 41;
constexpr int64_t SIZE_OFF_EVERYTHING = 42;

// Fixture that adds helpers for the evolution and egg lists, the export dialog and import runs.
// TearDown removes the view reloader before the base fixture tears down.
class MonsterEvolutionPageTest : public test::MonsterEntryPageTest {
protected:
    // g_setenv with FALSE leaves a value already in the environment as it is.
    void SetUp() override {
        // File choosers keep their settings in memory.
        g_setenv("GSETTINGS_BACKEND", "memory", FALSE);
        MonsterEntryPageTest::SetUp();
    }
    void TearDown() override {
        // Tests install reloaders that capture their locals by reference; clearing the reloader
        // here keeps it from being called once those locals are gone.
        set_view_reloader(nullptr);
        MonsterEntryPageTest::TearDown();
    }

    MdEvo& evo() { return *module->get_md_evo(); }
    // Column 0 of each list row holds the MD index of the listed monster.
    std::vector<int> rows_of(const std::string& tree_id) {
        std::vector<int> rows;
        for (const auto& row : widget<Gtk::TreeView>(tree_id).get_model()->children()) {
            int index = 0;
            row.get_value(0, index);
            rows.push_back(index);
        }
        return rows;
    }
    // Clicks the button; the message box it runs is answered and its text returned ("" for none).
    std::string click_answering(const std::string& button_id) {
        std::vector<std::string> seen;
        // The driver answers every box raised during the click, and only the text of the last one
        // is returned.
        test::DialogDriver driver([&](Gtk::MessageDialog& box) { seen.push_back(box.property_text().get_value()); });
        widget<Gtk::Button>(button_id).clicked();
        return seen.empty() ? "" : seen.back();
    }
    // Opens the entry; the message boxes its construction runs are answered and returned.
    std::vector<std::string> open_answering(int64_t md_index) {
        std::vector<std::string> seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& box) {
            // Only the first box raised is captured as a screenshot.
            if (seen.empty()) test::screenshot(box, "monster_sprite_size_warning");
            seen.push_back(box.property_text().get_value());
        });
        open(md_index);
        return seen;
    }
    // Both species columns keep their text renderer first. Emitting "edited" at the given path
    // acts as if the user had typed the text into that cell and confirmed it.
    void edit_species(const char* cell_id, const std::string& path, const std::string& text) {
        auto* list = &widget<Gtk::TreeView>(std::string(cell_id) == "evo_species" ? "evo_tree" : "egg_tree");
        auto* cell = dynamic_cast<Gtk::CellRendererText*>(list->get_column(0)->get_cells().at(0));
        ASSERT_NE(cell, nullptr);
        g_signal_emit_by_name(cell->gobj(), "edited", path.c_str(), text.c_str());
    }

    // The export dialog's tree, its selected and inconsistent columns of a row.
    static std::pair<bool, bool> export_state(Gtk::TreeView& view, const std::string& path) {
        // Columns 5 and 6 of the export tree hold the selected and inconsistent flags.
        auto row = *view.get_model()->get_iter(path);
        bool selected = false, inconsistent = false;
        row.get_value(5, selected);
        row.get_value(6, inconsistent);
        return {selected, inconsistent};
    }
    static void toggle_export(Gtk::TreeView& view, const std::string& path) {
        // Emitting "toggled" on the first column's toggle renderer acts like a click on that row's
        // check box.
        auto* toggle = dynamic_cast<Gtk::CellRendererToggle*>(view.get_column(0)->get_cells().at(0));
        ASSERT_NE(toggle, nullptr);
        g_signal_emit_by_name(toggle->gobj(), "toggled", path.c_str());
    }
    Gtk::TreeView& export_tree() { return *test::find_child<Gtk::TreeView>(page->export_dialog(), "export_tree"); }
    Gtk::Switch& export_switch(const std::string& id) {
        return *test::find_child<Gtk::Switch>(page->export_dialog(), id);
    }
    // Runs an export: `inside` acts in the shown dialog, which is then answered with `response`;
    // `more` are the steps after it (file chooser, message boxes).
    size_t run_export(const std::function<void()>& inside, int response,
                      std::vector<test::ModalSteps::Step> more = {}) {
        // The first step runs inside while the export dialog is shown and then answers it with
        // response; more are appended after it. Clicking btn_export starts the run, and steps_done
        // reports how many steps were reached, so 1 means the dialog ended the export.
        std::vector<test::ModalSteps::Step> steps{test::answer(page->export_dialog(), response, inside)};
        for (auto& step : more) steps.push_back(std::move(step));
        test::ModalSteps driver(std::move(steps));
        widget<Gtk::Button>("btn_export").clicked();
        return driver.steps_done();
    }
    // md_index is cleared so that an entry copied into another index compares equal to its source.
    static lanternox_files::MdEntry comparable(lanternox_files::MdEntry entry) {
        entry.md_index = 0;
        return entry;
    }
};

// An entry with 8 evolutions refuses a ninth with a box, and its list, record and file stay
// unchanged. An entry with 6 children refuses a seventh but still takes a new evolution, which
// points to entry 1 and marks the file.
TEST_F(MonsterEvolutionPageTest, ListsShowTheRecordAndKeepTheirLimits) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(MANY_EVOS);
    EXPECT_EQ(widget<Gtk::Stack>("evo_stack").get_visible_child_name(), "box_evo");
    const auto evos = evo().evo_entries[MANY_EVOS].evos;
    ASSERT_EQ(evos.size(), lanternox_files::MAX_EVOS);
    EXPECT_EQ(rows_of("evo_tree"), std::vector<int>(evos.begin(), evos.end()));
    EXPECT_EQ(click_answering("btn_add_evo"), "A pokémon can't evolve into more than 8 evolutions.");
    EXPECT_EQ(rows_of("evo_tree").size(), 8u);
    EXPECT_EQ(evo().evo_entries[MANY_EVOS].evos, evos);
    EXPECT_FALSE(project->is_modified(monster::MEVO_FILE));

    open(MANY_EGGS);
    EXPECT_EQ(click_answering("btn_add_egg"), "A pokémon can't have more than 6 children.");
    EXPECT_EQ(rows_of("egg_tree").size(), 6u);
    // Evolutions may still be added there: a row for entry 1.
    EXPECT_EQ(click_answering("btn_add_evo"), "");
    EXPECT_EQ(evo().evo_entries[MANY_EGGS].evos.back(), 1);
    EXPECT_EQ(rows_of("evo_tree").back(), 1);
    EXPECT_TRUE(project->is_modified(monster::MEVO_FILE));
}

TEST_F(MonsterEvolutionPageTest, RemovingDeletesTheSelectedRowsAndAlwaysMarks) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(MANY_EGGS);
    auto eggs = evo().evo_entries[MANY_EGGS].eggs;
    // Remove with nothing selected raises no box and changes no row, but still marks the file.
    EXPECT_EQ(click_answering("btn_remove_egg"), "");
    EXPECT_TRUE(project->is_modified(monster::MEVO_FILE));
    EXPECT_EQ(evo().evo_entries[MANY_EGGS].eggs, eggs);

    auto selection = widget<Gtk::TreeView>("egg_tree").get_selection();
    // Rows 1, 4 and 5 are selected. The expectation erases from index 4 first so index 1 still
    // refers to the same child, leaving the original rows 0, 2 and 3.
    selection->select(Gtk::TreePath("1"));
    selection->select(Gtk::TreePath("4"));
    selection->select(Gtk::TreePath("5"));
    widget<Gtk::Button>("btn_remove_egg").clicked();
    eggs.erase(eggs.begin() + 4, eggs.end());
    eggs.erase(eggs.begin() + 1);
    EXPECT_EQ(evo().evo_entries[MANY_EGGS].eggs, eggs);
    EXPECT_EQ(rows_of("egg_tree"), std::vector<int>(eggs.begin(), eggs.end()));
}

TEST_F(MonsterEvolutionPageTest, SpeciesCellsTakeTheIndexOfTheLastHashGroup) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(MANY_EVOS);
    const auto before = evo().evo_entries[MANY_EVOS].evos;
    const auto entries = static_cast<int>(module->monster_md->size());
    struct Case {
        std::string text;
        int expected;  // the first row's index afterwards
    };
    // Only the last "(#n)" group counts and it must name an existing entry. "(#0)", the entry
    // count itself and a number too long for any integer all leave 33 in place. "(Male)" is not a
    // "(#" group, so "Name (Male) (#0012)" stores 12.
    const Case cases[] = {
        {"anything (#0005) else (#0033)", 33},
        {"no group at all", 33},
        {"(#0)", 33},
        {"(#" + std::to_string(entries) + ")", 33},
        {"(#99999999999999999999)", 33},
        {"Name (Male) (#0012)", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit_species("evo_species", "0", c.text);
        EXPECT_EQ(rows_of("evo_tree").front(), c.expected);
        EXPECT_EQ(evo().evo_entries[MANY_EVOS].evos.front(), c.expected);
    }
    // Only the edited first row changed; the rest of the list equals the earlier record.
    EXPECT_EQ(std::vector(evo().evo_entries[MANY_EVOS].evos.begin() + 1, evo().evo_entries[MANY_EVOS].evos.end()),
              std::vector(before.begin() + 1, before.end()));
}

// Bonus fields are signed 16-bit values in the evolution stats record. Storing one marks the
// evolution file and not the MD file; "12x" is ignored, and 40000 raises the range box.
TEST_F(MonsterEvolutionPageTest, BonusFieldsStoreCheckedSixteenBitValues) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(MANY_EVOS + 1);
    EXPECT_EQ(entry_text("entry_hp_bonus"), "-10");
    EXPECT_EQ(entry_text("entry_spatk_bonus"), "4");
    type("entry_def_bonus", "-300");
    EXPECT_EQ(evo().evo_stats[MANY_EVOS + 1].def_bonus, -300);
    EXPECT_TRUE(project->is_modified(monster::MEVO_FILE));
    EXPECT_FALSE(project->is_modified(monster::MONSTER_MD_FILE));
    type("entry_def_bonus", "12x");
    EXPECT_EQ(evo().evo_stats[MANY_EVOS + 1].def_bonus, -300);
    type("entry_def_bonus", "40000");
    EXPECT_EQ(next_box(), range_text(-32768, 32767));
    EXPECT_EQ(evo().evo_stats[MANY_EVOS + 1].def_bonus, -300);
}

TEST_F(MonsterEvolutionPageTest, ExportTreeSelectionPropagatesBothWays) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(1);
    std::vector<std::pair<bool, bool>> group;
    // The export dialog is cancelled after these steps, so done must be 1 and no file may change.
    const size_t done = run_export(
        [&] {
            auto& shown = export_tree();
            // Group 1 holds entries 1 and 601.
            toggle_export(shown, "1");
            group.push_back(export_state(shown, "1"));
            EXPECT_EQ(export_state(shown, "1:0"), std::pair(true, false));
            EXPECT_EQ(export_state(shown, "1:1"), std::pair(true, false));
            // Clearing one child leaves the group unselected and inconsistent; clearing the other
            // makes it consistent again, and re-selecting one makes it inconsistent once more.
            toggle_export(shown, "1:0");
            group.push_back(export_state(shown, "1"));
            toggle_export(shown, "1:1");
            group.push_back(export_state(shown, "1"));
            toggle_export(shown, "1:1");
            group.push_back(export_state(shown, "1"));
            EXPECT_EQ(export_state(shown, "0"), std::pair(false, false));
            test::screenshot(page->export_dialog(), "monster_export_dialog");
        },
        Gtk::RESPONSE_CANCEL);
    EXPECT_EQ(done, 1u);
    // Selected, then inconsistent and not selected, then consistent and not selected, then
    // inconsistent again.
    EXPECT_EQ(group, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}, {false, false}, {false, true}}));
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(MonsterEvolutionPageTest, ExportCopiesIntoTheSelectedMonstersAndWritesTheFile) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    // Without the file and without a selection nothing changes.
    open(1);
    // With the file switch off and no monster selected, applying changes nothing.
    EXPECT_EQ(run_export([&] { export_switch("export_file_switch").set_active(false); }, Gtk::RESPONSE_APPLY), 1u);
    EXPECT_TRUE(project->get_modified_paths().empty());

    // Into entries 3 and 4 (groups 3 and 4, first rows) and into a file.
    const auto source = comparable(md(1));
    const fs::path folder = temp_config->path();
    const size_t done = run_export(
        [&] {
            export_switch("export_file_switch").set_active(true);
            toggle_export(export_tree(), "3:0");
            toggle_export(export_tree(), "4:0");
        },
        Gtk::RESPONSE_APPLY, {test::save_as(folder, "exported")});
    EXPECT_GE(done, 1u);
    for (size_t target : {3u, 4u}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(comparable(md(target)), source);
        EXPECT_EQ(name_at(target), name_at(1));
    }
    EXPECT_NE(comparable(md(5)), source);
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
    pugi::xml_document written;
    ASSERT_TRUE(written.load_file((folder / "exported.xml").c_str()));
    EXPECT_STREQ(written.document_element().name(), "Pokemon");
    // The page was not rebuilt: it still shows entry 1.
    EXPECT_EQ(page->get_item_id(), 1);
}

TEST_F(MonsterEvolutionPageTest, ACancelledFileEndsTheExportBeforeCopying) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(1);
    std::string warned;
    test::DialogDriver driver([&](Gtk::MessageDialog& box) { warned = box.property_text().get_value(); });
    const auto before = comparable(md(3));
    // The extra step matches only a file chooser dialog and cancels it. The export then stops
    // before copying into entry 3 and shows the cancel warning instead.
    run_export([&] { toggle_export(export_tree(), "3:0"); }, Gtk::RESPONSE_APPLY,
               {{[](Gtk::Window& shown) { return GTK_IS_FILE_CHOOSER_DIALOG(shown.gobj()); },
                 [](Gtk::Window& shown) {
                     gtk_dialog_response(GTK_DIALOG(shown.gobj()), GTK_RESPONSE_CANCEL);
                     return true;
                 }}});
    // The warning can arrive after the chooser closes, so the main loop is run until it is seen or
    // the limit of 2.0 passes.
    test::iterate_until([&] { return !warned.empty(); }, 2.0);
    EXPECT_EQ(warned, "Export was canceled.");
    EXPECT_EQ(comparable(md(3)), before);
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(MonsterEvolutionPageTest, MissingPartsSwitchOffAndTheExpandedListHasOneForm) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(0);
    // Records each export switch's active and sensitive state while the dialog is shown.
    std::map<std::string, std::pair<bool, bool>> states;
    auto read = [&] {
        for (const char* id : {"export_type_current_gender", "export_type_other_gender", "export_type_stats",
                               "export_type_portraits_current_gender", "export_type_portraits_other_gender"}) {
            states[id] = {export_switch(id).get_active(), export_switch(id).get_sensitive()};
        }
    };
    run_export(read, Gtk::RESPONSE_CANCEL);
    // Entry 0 has no level-up data and no portraits; it has a second form.
    EXPECT_EQ(states["export_type_current_gender"], std::pair(true, true));
    EXPECT_EQ(states["export_type_other_gender"], std::pair(true, true));
    EXPECT_EQ(states["export_type_stats"], std::pair(false, false));
    EXPECT_EQ(states["export_type_portraits_current_gender"], std::pair(false, false));
    EXPECT_EQ(states["export_type_portraits_other_gender"], std::pair(false, false));

    page.reset();
    ASSERT_NO_FATAL_FAILURE(open_rom(true));
    open(3);
    run_export(read, Gtk::RESPONSE_CANCEL);
    // In the expanded ROM entry 3 has no other gender to export, so both other-gender switches are
    // off and insensitive.
    EXPECT_EQ(states["export_type_other_gender"], std::pair(false, false));
    EXPECT_EQ(states["export_type_portraits_other_gender"], std::pair(false, false));
    EXPECT_EQ(states["export_type_current_gender"], std::pair(true, true));
}

TEST_F(MonsterEvolutionPageTest, ImportReadsTheFileIntoTheEntryAndReloadsTheView) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    // Builds a real export of entry 5, prettifies it and writes it as five.xml to import into
    // entry 1.
    const auto data = module->get_export_data(module->get_entry(5));
    const fs::path file = temp_config->path() / "five.xml";
    {
        std::ofstream out(file);
        out << lanternox_files::prettify(lanternox_files::monster_xml_export("LNX", data.parts()).document_element());
    }
    const auto source = comparable(md(5));
    // Entry 601 is saved to check that the import writes only the page's own entry.
    const auto other_form = md(601);
    open(1);
    int reloads = 0;
    // The reloader counts how often the import asks to rebuild the view; one import must ask
    // exactly once.
    set_view_reloader([&] { ++reloads; });
    test::ModalSteps driver({test::open_file(file)});
    widget<Gtk::Button>("btn_import").clicked();
    EXPECT_EQ(driver.steps_done(), 1u);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(comparable(md(1)), source);
    EXPECT_EQ(md(601), other_form);
    EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
}

TEST_F(MonsterEvolutionPageTest, AFileThatIsNoFittingMonsterIsShownAndChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    test::InstalledCrashClient reports;
    settings->set_allow_sentry(true);
    const fs::path hello = temp_config->path() / "hello";
    // Two files to import: plain text that is no XML, and XML whose Pokemon element has stats but
    // no levels.
    std::ofstream(hello) << "hello";
    const fs::path no_levels = temp_config->path() / "stats.xml";
    std::ofstream(no_levels) << "<Pokemon gameVersion=\"x\"><Stats/></Pokemon>";
    open(5);
    int reloads = 0;
    set_view_reloader([&] { ++reloads; });
    const auto md_before = *module->monster_md;
    const auto levels_before = *module->get_m_level_bin_entry(4);
    for (const fs::path& file : {hello, no_levels}) {
        SCOPED_TRACE(file.filename().string());
        std::vector<std::string> titles;
        {
            // Each failure must raise one box titled "Error importing the Pokémon.", with a single
            // "Error Details" button in its message area.
            test::DialogDriver driver([&](Gtk::MessageDialog& box) {
                titles.push_back(box.get_title());
                EXPECT_EQ(test::button_labels(*box.get_message_area()), std::vector<std::string>{"Error Details"});
            });
            // import_xml_file returns false on failure. No reload happens, the MD list and
            // level-up entry 4 keep their old values, nothing is marked modified and no crash
            // report is captured.
            EXPECT_FALSE(page->import_xml_file(file.string()));
        }
        EXPECT_EQ(titles, std::vector<std::string>{"Error importing the Pokémon."});
    }
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(*module->monster_md, md_before);
    EXPECT_EQ(*module->get_m_level_bin_entry(4), levels_before);
    EXPECT_TRUE(project->get_modified_paths().empty());
    EXPECT_TRUE(reports->captures.empty());
}

TEST_F(MonsterEvolutionPageTest, OpeningAnInconsistentEntryCorrectsItAndWarnsOnce) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    const auto rows_before = module->get_pokemon_sprite_data_table();
    struct Case {
        int64_t md_index;
        std::vector<std::string> fields;  // the corrected fields, in the warning's order
    };
    // Each case names the fields that must be corrected, in the order the warning lists them: a
    // table row's tile slots, the entry's body size, or both the file blocks and the body size.
    const Case cases[] = {
        {SIZE_OFF_ROW, {"sprite_tile_slots"}},
        {SIZE_SMALL_BODY, {"body_size"}},
        {SIZE_OFF_EVERYTHING, {"sprite_file_blocks", "body_size"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.md_index);
        const auto entry_before = md(static_cast<size_t>(c.md_index));
        // Opening raises exactly one warning box, and each listed value goes up.
        const auto seen = open_answering(c.md_index);
        ASSERT_EQ(seen.size(), 1u);
        std::vector<lanternox_files::SpriteSizeChange> changes;
        const auto rows = module->get_pokemon_sprite_data_table();
        const auto& row_before = rows_before.at(static_cast<size_t>(c.md_index));
        const auto& row = rows.at(static_cast<size_t>(c.md_index));
        for (const auto& field : c.fields) {
            // Builds the expected changes from the table rows and MD entry read before and after
            // opening.
            if (field == "sprite_tile_slots") changes.push_back({field, row_before.sprite_tile_slots, row.sprite_tile_slots});
            if (field == "sprite_file_blocks") changes.push_back({field, row_before.sprite_file_blocks, row.sprite_file_blocks});
            if (field == "body_size") changes.push_back({field, entry_before.body_size, md(c.md_index).body_size});
        }
        for (const auto& change : changes) EXPECT_LT(change.old_value, change.new_value) << change.field;
        EXPECT_EQ(seen.front(), LxMonsterMonsterPage::sprite_size_warning(changes));
        // The warning shows each change as "field: old → new", checked here for the first change.
        EXPECT_NE(seen.front().find(changes.front().field + ": " + std::to_string(changes.front().old_value) + " → " +
                                    std::to_string(changes.front().new_value)),
                  std::string::npos);
        EXPECT_EQ(entry_text("entry_body_size"), std::to_string(md(c.md_index).body_size));
        EXPECT_TRUE(project->is_modified(monster::MONSTER_MD_FILE));
        // Consistent now: opening another entry and this one again shows nothing.
        EXPECT_TRUE(open_answering(1).empty());
        EXPECT_TRUE(open_answering(c.md_index).empty());
    }

    // Reopening the same entry (a reload) corrects silently.
    EXPECT_TRUE(open_answering(SIZE_OFF_ROW).empty());
    auto rows = module->get_pokemon_sprite_data_table();
    const auto corrected = rows.at(SIZE_OFF_ROW);
    // Tile slots are set to 0 for the shown entry and the page is rebuilt for it. The row is
    // corrected back to the earlier values without a box.
    rows.at(SIZE_OFF_ROW).sprite_tile_slots = 0;
    module->set_pokemon_sprite_data_table(rows);
    EXPECT_TRUE(open_answering(SIZE_OFF_ROW).empty());
    EXPECT_EQ(module->get_pokemon_sprite_data_table().at(SIZE_OFF_ROW), corrected);
}

// A sprite index edit on an entry with body size 0 and no file blocks corrects both without a box
// and refreshes the body size field.
TEST_F(MonsterEvolutionPageTest, ASpriteIndexEditCorrectsSilently) {
    ASSERT_NO_FATAL_FAILURE(open_rom());
    open(2);
    md(2).body_size = 0;
    auto rows = module->get_pokemon_sprite_data_table();
    rows.at(2).sprite_file_blocks = 0;
    module->set_pokemon_sprite_data_table(rows);
    std::vector<std::string> seen;
    test::DialogDriver driver([&](Gtk::MessageDialog& box) { seen.push_back(box.property_text().get_value()); });
    type("entry_sprite_index", "3");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(md(2).sprite_index, 3);
    EXPECT_GT(md(2).body_size, 0);
    EXPECT_EQ(entry_text("entry_body_size"), std::to_string(md(2).body_size));
    EXPECT_GT(module->get_pokemon_sprite_data_table().at(2).sprite_file_blocks, 0);
}

}  // namespace
}  // namespace lanternox
