// The dungeon interruption and animation pages of the lists.
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/combobox.h>
#include <gtkmm/liststore.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeselection.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/module/lists/widget/animations_page.h"
#include "lanternox/module/lists/widget/dungeon_interrupt_page.h"
#include "lanternox_files/lists/actor_list_bin.h"
#include "lanternox_files/lists/anim.h"
#include "lanternox_files/lists/inter_d.h"
#include "lanternox_files/lists/object_list_bin.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lists_fixture.h"
#include "nds/rom.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::Anim;
using lanternox_files::AnimPointType;
using lanternox_files::InterD;
using lanternox_files::InterDEntry;
using lanternox_files::InterDEntryType;
using lanternox_files::SpecialMoveAnim;
using lists::LxListsAnimationsPage;
using lists::LxListsDungeonInterruptPage;

using test::range_text;

// Reaches the page's widgets by their ids and drives the tree cells by emitting the renderer
// signals GTK emits on a user's edit, running pending events afterwards so the page's handlers
// have run before the test checks.
class ListFilePagesTest : public test::ListsTest {
protected:
    Gtk::TreeView& tree(const std::string& id) {
        auto* found = test::find_child<Gtk::TreeView>(*page, id);
        // A wrong id throws instead of returning null, so the test fails at the lookup.
        if (found == nullptr) throw std::logic_error("no tree " + id);
        return *found;
    }
    Glib::RefPtr<Gtk::TreeModel> rows(const std::string& id) { return tree(id).get_model(); }
    // Counts only top-level rows.
    size_t count(const std::string& id) { return rows(id)->children().size(); }
    template <typename T>
    T value(const std::string& id, int row, int column) {
        T result{};
        rows(id)->children()[row]->get_value(column, result);
        return result;
    }
    int number(const std::string& id, int row, int column) { return value<int>(id, row, column); }
    std::string text(const std::string& id, int row, int column) {
        return value<Glib::ustring>(id, row, column).raw();
    }
    // A view column's first cell renderer; the view column index need not equal the model column
    // it writes.
    Gtk::CellRenderer* renderer(const std::string& id, int view_column) {
        return tree(id).get_column(view_column)->get_first_cell();
    }
    // Types into a text cell; returns the range box's text, "" when none came.
    std::string edit(const std::string& id, int view_column, int row, const std::string& typed) {
        // Any message box opened during the edit is answered by the driver and its text kept,
        // which is how a range refusal shows up.
        std::string seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
        g_signal_emit_by_name(renderer(id, view_column)->gobj(), "edited", std::to_string(row).c_str(), typed.c_str());
        test::process_pending();
        return seen;
    }
    void toggle(const std::string& id, int view_column, int row) {
        g_signal_emit_by_name(renderer(id, view_column)->gobj(), "toggled", std::to_string(row).c_str());
        test::process_pending();
    }
    // A choice of a combo cell, as the user's pick reaches the page.
    void choose(const std::string& id, int view_column, int row, const std::string& label) {
        // Combo choices are matched on column 1 of the combo's model, the shown label. The picked
        // row's iterator is sent with the "changed" signal, as a real pick would.
        auto* combo = dynamic_cast<Gtk::CellRendererCombo*>(renderer(id, view_column));
        ASSERT_NE(combo, nullptr);
        Glib::RefPtr<Gtk::TreeModel> choices = combo->property_model().get_value();
        for (const auto& choice : choices->children()) {
            Glib::ustring shown;
            choice->get_value(1, shown);
            if (shown.raw() != label) continue;
            g_signal_emit_by_name(combo->gobj(), "changed", std::to_string(row).c_str(), choice.gobj());
            test::process_pending();
            return;
        }
        // Reached only when no choice's label matched.
        FAIL() << "no choice " << label;
    }
    void select(const std::string& id, const std::vector<int>& selected) {
        auto selection = tree(id).get_selection();
        // The selection is cleared first, so an empty list leaves nothing selected.
        selection->unselect_all();
        for (int row : selected) selection->select(Gtk::TreeModel::Path(std::to_string(row)));
    }
    void click(const std::string& id) {
        auto* button = test::find_child<Gtk::Button>(*page, id);
        ASSERT_NE(button, nullptr) << id;
        button->clicked();
        test::process_pending();
    }
    std::string shown_panel() {
        return test::find_child<Gtk::Stack>(*page, "list_stack")->get_visible_child_name().raw();
    }
    // A modified entry's label in the tree gains a leading "*".
    bool marked(const std::string& entry) { return label(child_row(entry)) == "*" + entry; }
    std::shared_ptr<StringProvider> strings() { return project->get_string_provider(); }
};

// --- Dungeon interruptions -----------------------------------------------------------------------

class DungeonInterruptPageTest : public ListFilePagesTest {
protected:
    void open() { show_page<LxListsDungeonInterruptPage>("Dungeon Interruptions"); }
    InterD& model() { return *module->get_dungeon_interrupts(); }
    // The value is the combo's row index.
    void choose_dungeon(int id) {
        test::find_child<Gtk::ComboBox>(*page, "cb_dungeon")->set_active(id);
        test::process_pending();
    }
};

TEST_F(DungeonInterruptPageTest, TheFirstDungeonShowsItsInterruptionsAndOpeningMarksNothing) {
    open();
    EXPECT_EQ(shown_panel(), "box_list");
    const auto& variables = project->load_rom_data()->script_data.game_variables;
    ASSERT_EQ(count("interrupt_tree"), 2u);
    // Row 0 is the first dungeon's entry on floor 3; model column 5 shows the check's name and
    // column 6 the game variable's name.
    EXPECT_EQ(number("interrupt_tree", 0, 0), 3);
    EXPECT_EQ(text("interrupt_tree", 0, 5), "Flag Set");
    EXPECT_EQ(text("interrupt_tree", 0, 6), variables[2].name);
    // A variable past the list is named by its number.
    const int past = static_cast<int>(variables.size() + 5);
    EXPECT_EQ(number("interrupt_tree", 1, 2), past);
    EXPECT_EQ(text("interrupt_tree", 1, 6), "Unknown variable (" + std::to_string(past) + ")");
    // Model column 7 holds the entry's flag as a bool.
    EXPECT_TRUE(value<bool>("interrupt_tree", 1, 7));
    EXPECT_FALSE(project->has_modifications());
    // Merely opening the page must not mark the Lists row.
    EXPECT_EQ(label(lists_row()), "Lists");
    test::screenshot(*window, "lists_dungeon_interruptions");
}

TEST_F(DungeonInterruptPageTest, AFloorPastU8ShowsTheRangeAndChangesNothing) {
    open();
    const auto before = model().list_dungeons[0];
    // 300 does not fit a u8 floor and is refused with the range 0 to 255; "floor" is not a number
    // and is dropped with no message box.
    EXPECT_EQ(edit("interrupt_tree", 0, 0, "300"), range_text(0, 255));
    EXPECT_EQ(edit("interrupt_tree", 3, 0, "floor"), "");
    EXPECT_EQ(number("interrupt_tree", 0, 0), 3);
    EXPECT_EQ(model().list_dungeons[0], before);
    EXPECT_FALSE(project->has_modifications());

    // 255 is the u8 boundary and is accepted; view column 4 writes param2.
    EXPECT_EQ(edit("interrupt_tree", 4, 1, "255"), "");
    EXPECT_EQ(model().list_dungeons[0][1].param2, 255);
    EXPECT_TRUE(marked("Dungeon Interruptions"));
    EXPECT_TRUE(project->is_modified(lanternox_files::INTER_D_PATH));
}

TEST_F(DungeonInterruptPageTest, AddedEntriesKeepTheOthersAndTwoEntriesOfOneFloorAreKept) {
    open();
    const auto before = model().list_dungeons[0];
    // A new entry is appended after the existing two, which stay untouched.
    click("btn_add");
    toggle("interrupt_tree", 5, 2);
    ASSERT_EQ(model().list_dungeons[0].size(), 3u);
    EXPECT_EQ(model().list_dungeons[0][0], before[0]);
    EXPECT_EQ(model().list_dungeons[0][1], before[1]);
    // The new entry has floor 0, type ALWAYS and zeroed parameters, and its last field reads true
    // once view column 5 is toggled.
    EXPECT_EQ(model().list_dungeons[0][2], (InterDEntry{0, InterDEntryType::ALWAYS, 0, 0, 0, true}));
    EXPECT_EQ(text("interrupt_tree", 2, 5), "Always");

    // The new entry on the first one's floor, with another check.
    EXPECT_EQ(edit("interrupt_tree", 0, 2, "3"), "");
    choose("interrupt_tree", 1, 2, "Scenario Below or Equal");
    choose("interrupt_tree", 2, 2, project->load_rom_data()->script_data.game_variables[4].name);
    const InterDEntry& added = model().list_dungeons[0][2];
    EXPECT_EQ(added.floor, 3);
    EXPECT_EQ(added.ent_type, InterDEntryType::SCENARIO_BELOW_OR_EQUAL);
    EXPECT_EQ(added.game_var_id, 4);
    // The first entry's floor is unchanged by the second one's edit.
    EXPECT_EQ(model().list_dungeons[0][0].floor, 3);
    EXPECT_TRUE(marked("Dungeon Interruptions"));
    // The parent Lists row is marked along with the entry.
    EXPECT_EQ(label(lists_row()), "*Lists");

    // Another dungeon and back shows the change.
    choose_dungeon(7);
    // Dungeon 7 has one entry; switching away and back rebuilds the rows from the model.
    EXPECT_EQ(count("interrupt_tree"), 1u);
    choose_dungeon(0);
    ASSERT_EQ(count("interrupt_tree"), 3u);
    EXPECT_EQ(text("interrupt_tree", 2, 5), "Scenario Below or Equal");

    // Removing the selected rows, and with none selected writing the list unchanged.
    select("interrupt_tree", {0, 2});
    click("btn_remove");
    ASSERT_EQ(model().list_dungeons[0].size(), 1u);
    // Rows 0 and 2 are removed together, leaving the original second entry.
    EXPECT_EQ(model().list_dungeons[0][0], before[1]);
    select("interrupt_tree", {});
    click("btn_remove");
    // With nothing selected, removal keeps every entry.
    EXPECT_EQ(model().list_dungeons[0].size(), 1u);

    // Saved, the file holds the list.
    project->prepare_save_model(lanternox_files::INTER_D_PATH);
    // The model has to be prepared for saving before the project is written; the ROM is then read
    // back from disk and compared.
    project->save_as_is();
    const nds::Rom saved = nds::Rom::from_file(rom_path);
    EXPECT_EQ(*lanternox_files::FileType::INTER_D.deserialize(saved.get_file(lanternox_files::INTER_D_PATH)), model());
}

TEST_F(DungeonInterruptPageTest, HelpExplainsTheChecks) {
    open();
    std::string seen;
    // Answers the help message box and keeps its text.
    test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
    click("btn_help");
    EXPECT_NE(seen.find("Here you can edit dungeon interruptions."), std::string::npos);
    EXPECT_NE(seen.find(" - Scenario Greater or Equal: scenario, level"), std::string::npos);
    EXPECT_FALSE(project->has_modifications());
}

// --- Animations ----------------------------------------------------------------------------------

class AnimationsPageTest : public ListFilePagesTest {
protected:
    void open() { show_page<LxListsAnimationsPage>("Animations"); }
    Anim& model() { return *module->get_animations(); }
    // Row i + 1 of the filter is move i; row 0 is "Show All".
    void filter(int move) {
        test::find_child<Gtk::ComboBox>(*page, "cb_filter_move")->set_active(move + 1);
        test::process_pending();
    }
    // Returns each listed special entry's table index (model column 0), which under a filter
    // differs from its row number.
    std::vector<int> special_rows() {
        std::vector<int> indices;
        for (size_t i = 0; i < count("special_tree"); ++i)
            indices.push_back(number("special_tree", static_cast<int>(i), 0));
        return indices;
    }
};

TEST_F(AnimationsPageTest, TrapAndItemRowsAreSortedByNameAndEditTheirOwnRecord) {
    open();
    EXPECT_EQ(shown_panel(), "box_list");
    EXPECT_FALSE(project->has_modifications());
    const auto traps = strings()->get_all(StringType::TRAP_NAMES);
    ASSERT_EQ(count("traps_tree"), model().trap_table.size());
    // Rows of both trees are sorted by the name in model column 1.
    for (size_t row = 1; row < count("traps_tree"); ++row) {
        EXPECT_LE(text("traps_tree", static_cast<int>(row) - 1, 1), text("traps_tree", static_cast<int>(row), 1));
    }
    for (size_t row = 1; row < count("items_tree"); ++row) {
        EXPECT_LE(text("items_tree", static_cast<int>(row) - 1, 1), text("items_tree", static_cast<int>(row), 1));
    }
    const int first = number("traps_tree", 0, 0);
    // The first row must not be index 0; otherwise an edit through the wrong index would go
    // unnoticed.
    ASSERT_NE(first, 0) << "the demo's trap names are not in index order";
    EXPECT_EQ(text("traps_tree", 0, 1), traps[static_cast<size_t>(first)]);
    const uint16_t trap0 = model().trap_table[0].anim;
    // Editing row 0 writes the record named by that row's index column, not record 0.
    EXPECT_EQ(edit("traps_tree", 2, 0, "77"), "");
    EXPECT_EQ(model().trap_table[static_cast<size_t>(first)].anim, 77);
    EXPECT_EQ(model().trap_table[0].anim, trap0);
    EXPECT_EQ(number("traps_tree", 0, 2), 77);
    EXPECT_TRUE(marked("Animations"));
    EXPECT_TRUE(project->is_modified(lanternox_files::ANIM_PATH));

    const int item = number("items_tree", 3, 0);
    // Row 3's edit likewise reaches the item named by its index column.
    EXPECT_EQ(edit("items_tree", 3, 3, "1234"), "");
    EXPECT_EQ(model().item_table[static_cast<size_t>(item)].anim2, 1234);
}

// Numbers that their field cannot hold are refused with the field's range.
TEST_F(AnimationsPageTest, NumbersAreCheckedAgainstTheirFieldsWidth) {
    open();
    const Anim before = model();
    // 70000 exceeds a u16 field.
    EXPECT_EQ(edit("traps_tree", 2, 0, "70000"), range_text(0, 65535));
    EXPECT_EQ(edit("moves_tree", 6, 1, "300"), range_text(0, 255));
    // -1 is below a u8 field's range.
    EXPECT_EQ(edit("moves_tree", 11, 1, "-1"), range_text(0, 255));
    EXPECT_EQ(edit("general_tree", 2, 0, "65536"), range_text(0, 65535));
    // Special entries take the number inside "($...)"; here it is too large for a u16.
    EXPECT_EQ(edit("special_tree", 1, 0, "x ($70000)"), range_text(0, 65535));
    // Text that is not a number is dropped without a message box.
    EXPECT_EQ(edit("moves_tree", 2, 1, "one"), "");
    EXPECT_EQ(model(), before);
    // None of the refused edits changed the model or marked the project.
    EXPECT_FALSE(project->has_modifications());

    // 255 is accepted as the u8 boundary.
    EXPECT_EQ(edit("moves_tree", 6, 1, "255"), "");
    EXPECT_EQ(model().move_table[1].dir, 255);
    toggle("moves_tree", 8, 1);
    EXPECT_EQ(model().move_table[1].flag2, !before.move_table[1].flag2);
    toggle("general_tree", 10, 0);
    EXPECT_EQ(model().general_table[0].loop, !before.general_table[0].loop);
    choose("general_tree", 1, 0, "Sound only");
    EXPECT_EQ(model().general_table[0].anim_type, lanternox_files::AnimType::SOUND_ONLY);
    // Picking "Sound only" also updates the row's model column 1, which then reads 4.
    EXPECT_EQ(number("general_tree", 0, 1), 4);
    choose("moves_tree", 13, 1, "Shadow");
    EXPECT_EQ(model().move_table[1].point, AnimPointType::SHADOW);
    // A combo pick is mirrored into the row's shown text in model column 17.
    EXPECT_EQ(text("moves_tree", 1, 17), "Shadow");
}

TEST_F(AnimationsPageTest, SpecialEntriesFollowTheFilterAndReindexTheRanges) {
    open();
    // Show All lists every entry; entry 4 names a monster no entry has.
    EXPECT_EQ(count("special_tree"), model().special_move_table.size());
    EXPECT_EQ(text("special_tree", 4, 5), "??? ($4000)");
    const auto names = strings()->get_all(StringType::POKEMON_NAMES);
    // Only the "($0025)" part is read, as decimal 25; the text in front is ignored and the label
    // is rebuilt from the monster's name.
    EXPECT_EQ(edit("special_tree", 1, 4, "anything ($0025)"), "");
    EXPECT_EQ(model().special_move_table[4].pkmn_id, 25);
    EXPECT_EQ(text("special_tree", 4, 5), names[25] + " ($0025)");
    // Without a "($...)" number the edit is dropped and the id stays 25.
    EXPECT_EQ(edit("special_tree", 1, 4, "no number"), "");
    EXPECT_EQ(model().special_move_table[4].pkmn_id, 25);

    // Move 5 holds entries 10 to 12; move 6 12 to 13 overlaps it; move 7 is empty at 14.
    filter(5);
    // Under a move's filter only that move's range is listed.
    EXPECT_EQ(special_rows(), (std::vector<int>{10, 11, 12}));
    const size_t specials = model().special_move_table.size();
    click("btn_add_special");
    // The new entry goes at index 13, the end of move 5's range.
    EXPECT_EQ(special_rows(), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(model().special_move_table.size(), specials + 1);
    EXPECT_EQ(model().special_move_table[13], SpecialMoveAnim{});
    // The insertion at 13 lengthens every range that covers it: move 5 to 4 entries, and move 6
    // (starting at 12) to 3. It shifts later ranges up by one, so move 7 goes from 14 to 15, and
    // leaves earlier ones alone, so move 4 stays at 8.
    EXPECT_EQ(number("moves_tree", 5, 15), 4);
    EXPECT_EQ(model().move_table[6].special_start, 12);
    EXPECT_EQ(model().move_table[6].special_entries, 3);
    EXPECT_EQ(model().move_table[7].special_start, 15);
    EXPECT_EQ(model().move_table[4].special_start, 8);
    choose("special_tree", 3, 3, "Feet");
    EXPECT_EQ(model().special_move_table[13].point, AnimPointType::FEET);
    // Page 4 of the notebook is switched to only for the screenshot.
    test::find_child<Gtk::Notebook>(*page, "animations_notebook")->set_current_page(4);
    test::screenshot(*window, "lists_animations_special");

    // Removing entry 11 closes the ranges up again.
    select("special_tree", {1});
    // Under the filter, row 1 is table entry 11. Removing it shrinks move 5 back to 3 entries and
    // shifts move 6's start to 11 and move 7's to 14.
    click("btn_remove_special");
    EXPECT_EQ(special_rows(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(model().move_table[5].special_entries, 3);
    EXPECT_EQ(model().move_table[6].special_start, 11);
    EXPECT_EQ(model().move_table[7].special_start, 14);

    // With "Show All" a new entry goes to the end and no range moves.
    filter(-1);
    const auto moves = model().move_table;
    click("btn_add_special");
    EXPECT_EQ(special_rows().back(), static_cast<int>(model().special_move_table.size() - 1));
    EXPECT_EQ(model().move_table, moves);

    // The last move's range runs past the end of the table: only existing entries are listed.
    const int last = static_cast<int>(model().move_table.size()) - 1;
    filter(last);
    const auto& range = model().move_table.back();
    // Precondition of the demo: the last move's range runs past the table's end.
    ASSERT_GT(range.special_start + range.special_entries, model().special_move_table.size());
    EXPECT_EQ(special_rows().back(), static_cast<int>(model().special_move_table.size() - 1));
    EXPECT_EQ(special_rows().front(), range.special_start);
    EXPECT_TRUE(marked("Animations"));
}

TEST_F(AnimationsPageTest, MovesComeAndGoAndTheFilterFollowsOnlyAfterARemoval) {
    open();
    auto filter_rows = [&] {
        // Rows of the move filter combo, which holds one row per move plus "Show All".
        return test::find_child<Gtk::ComboBox>(*page, "cb_filter_move")->get_model()->children().size();
    };
    const Anim before = model();
    const size_t moves = before.move_table.size();
    EXPECT_EQ(filter_rows(), moves + 1);
    click("btn_add_move");
    ASSERT_EQ(model().move_table.size(), moves + 1);
    // A new move is appended with default values, but the filter is not rebuilt.
    EXPECT_EQ(model().move_table.back(), lanternox_files::MoveAnim{});
    EXPECT_EQ(count("moves_tree"), moves + 1);
    EXPECT_EQ(filter_rows(), moves + 1);

    filter(4);
    // Rows 3 and 7 are removed together, so later moves close up: the old move 4 becomes 3 and the
    // old move 8 becomes 6.
    select("moves_tree", {3, 7});
    click("btn_remove_move");
    ASSERT_EQ(model().move_table.size(), moves - 1);
    EXPECT_EQ(model().move_table[3], before.move_table[4]);
    EXPECT_EQ(model().move_table[6], before.move_table[8]);
    EXPECT_EQ(model().move_table[2], before.move_table[2]);
    // Removing moves leaves the special table alone.
    EXPECT_EQ(model().special_move_table, before.special_move_table);
    EXPECT_EQ(filter_rows(), moves);
    // After a removal the filter is rebuilt with one row per remaining move and falls back to
    // "Show All", so every special entry is listed again.
    EXPECT_EQ(test::find_child<Gtk::ComboBox>(*page, "cb_filter_move")->get_active_row_number(), 0);
    EXPECT_EQ(count("special_tree"), model().special_move_table.size());
    // The moves' index column is renumbered after the removal.
    EXPECT_EQ(number("moves_tree", 6, 0), 6);

    click("btn_add_general");
    EXPECT_EQ(model().general_table.size(), before.general_table.size() + 1);
    select("general_tree", {0, 1});
    click("btn_remove_general");
    ASSERT_EQ(model().general_table.size(), before.general_table.size() - 1);
    // Rows 0 and 1 are removed, so the old entry 2 comes first.
    EXPECT_EQ(model().general_table[0], before.general_table[2]);

    // Saved, the file holds the tables; reopened, the page offers the new move count.
    project->prepare_save_model(lanternox_files::ANIM_PATH);
    project->save_as_is();
    const nds::Rom saved = nds::Rom::from_file(rom_path);
    EXPECT_EQ(*lanternox_files::FileType::ANIM.deserialize(saved.get_file(lanternox_files::ANIM_PATH)), model());
    // Reopening rebuilds the filter from the saved move count.
    open();
    EXPECT_EQ(filter_rows(), moves);
    test::screenshot(*window, "lists_animations");
}

TEST(AnimationMonsterLabels, TheFirstEntryOfAnIdNamesIt) {
    lanternox_files::Md md;
    for (int i = 0; i < 4; ++i) {
        lanternox_files::MdEntry entry;
        entry.entid = static_cast<uint16_t>(10 + i % 2);
        md.append(entry);
    }
    const std::vector<std::string> names = {"Zero", "One", "Two", "Three"};
    std::vector<std::string> order;
    const auto by_entid = LxListsAnimationsPage::monster_labels(md, true, names, &order);
    EXPECT_EQ(by_entid.size(), 2u);
    EXPECT_EQ(by_entid.at(10), "Zero ($0010)");
    EXPECT_EQ(by_entid.at(11), "One ($0011)");
    EXPECT_EQ(order, (std::vector<std::string>{"Zero ($0010)", "One ($0011)"}));
    const auto by_base = LxListsAnimationsPage::monster_labels(md, false, names);
    EXPECT_EQ(LxListsAnimationsPage::monster_label(by_base, 2), by_base.at(2));
    EXPECT_EQ(LxListsAnimationsPage::monster_label(by_base, 9999), "??? ($9999)");
}

// --- Without the files -----------------------------------------------------------------------------

class ListFilesMissingTest : public ListFilePagesTest {
protected:
    // A small demo ROM without the optional list files.
    ListFilesMissingTest() { demo_options = {.small = true, .no_list_files = true}; }
};

TEST_F(ListFilesMissingTest, BothPagesShowTheirPanelAndMarkNothing) {
    EXPECT_FALSE(module->has_dungeon_interrupts());
    EXPECT_FALSE(module->has_animations());
    // The actor list is still present, so only the two missing files' pages are affected.
    EXPECT_TRUE(module->has_actor_list());
    show_page<LxListsDungeonInterruptPage>("Dungeon Interruptions");
    // Both pages show their "not available" panel instead of the list.
    EXPECT_EQ(shown_panel(), "box_na");
    show_page<LxListsAnimationsPage>("Animations");
    EXPECT_EQ(shown_panel(), "box_na");
    EXPECT_FALSE(project->has_modifications());
    EXPECT_EQ(label(lists_row()), "Lists");
    test::screenshot(*window, "lists_animations_missing");
}

TEST_F(ListFilePagesTest, TheListFilesComeFromTheCacheAndMarkTheirPath) {
    // Each getter returns the same object on every call, so edits go to the cached file.
    EXPECT_EQ(module->get_actor_list(), module->get_actor_list());
    EXPECT_EQ(module->get_object_list()->list[3].unk2, 258);
    // A name with a non-ASCII letter is read intact.
    EXPECT_EQ(module->get_object_list()->list[3].name, "café");
    EXPECT_EQ(module->get_actor_list()->list[0].entid, 0);
    EXPECT_EQ(module->get_dungeon_interrupts(), module->get_dungeon_interrupts());
    EXPECT_EQ(module->get_monster_md(), module->get_monster_md());
    EXPECT_GT(module->get_monster_md()->size(), 1u);
    // Marking the objects flags the file's path, its own row and the Lists row.
    module->mark_objects_as_modified();
    EXPECT_TRUE(project->is_modified(lanternox_files::OBJECT_LIST_PATH));
    EXPECT_EQ(label(child_row("Objects")), "*Objects");
    EXPECT_EQ(label(lists_row()), "*Lists");
    ASSERT_TRUE(module->get_animations());  // a path is marked only once it was opened
    module->mark_animations_as_modified();
    EXPECT_EQ(label(child_row("Animations")), "*Animations");
    EXPECT_EQ(label(lists_row()), "*Lists");
}

}  // namespace
}  // namespace lanternox
