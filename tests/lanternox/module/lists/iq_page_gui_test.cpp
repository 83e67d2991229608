/*
 * Drives the IQ list page through its GTK widgets and checks what each edit writes into the
 * project's binaries. The fixture opens the page, reads tree cells back through their models, and
 * fires the renderers' "edited" and "toggled" signals directly. It then lets pending events run,
 * so a dialog driver can catch any message box. Each test compares whole binaries or decoded
 * HardcodedIq tables before and after an edit. expect_marked checks the project's modification
 * flag together with the asterisk on the IQ row and on its Lists parent. The expanded fixture sets
 * demo_options.expanded in its constructor, before gtest's setup runs, so that project carries the
 * AddTypes and CompressIQData patches.
 */
#include "lanternox/module/lists/widget/iq_page.h"

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox_files/hardcoded/hardcoded_iq.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::HardcodedIq;
using lanternox_files::IqGroupsSkills;
using lists::LxListsIqPage;
using Bytes = std::vector<uint8_t>;

class IqPageTest : public test::ListsTest {
protected:
    // The lookups below all search `page`, so a test must call open before using them.
    LxListsIqPage& open() { return show_page<LxListsIqPage>("IQ"); }

    Gtk::TreeView& view(const std::string& id) { return *test::find_child<Gtk::TreeView>(*page, id); }
    // Reads the model column, not the view column. Gain tables keep the item name in model column
    // 1 and eater type t in model column 2 + t.
    std::string cell(const std::string& tree_id, int row, int column) {
        Glib::ustring text;
        view(tree_id).get_model()->children()[row]->get_value(column, text);
        return text.raw();
    }
    // Takes the first cell of the given view column as that column's text renderer.
    Gtk::CellRendererText& text_renderer(const std::string& tree_id, int column) {
        return *dynamic_cast<Gtk::CellRendererText*>(view(tree_id).get_column(column)->get_first_cell());
    }
    // Edits a text cell; returns the range box's text, "" when none came.
    std::string edit(const std::string& tree_id, int column, int row, const std::string& text) {
        std::string seen;
        // The driver records the text of any message dialog shown while it is alive, so `seen`
        // stays empty when no box appears.
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
        // The row goes in as a string tree path, the same form GTK passes when the user finishes
        // editing a cell.
        g_signal_emit_by_name(text_renderer(tree_id, column).gobj(), "edited", std::to_string(row).c_str(), text.c_str());
        // Pending events must run here so the handler's dialog can appear before `seen` is
        // returned.
        test::process_pending();
        return seen;
    }
    // A snapshot of every binary keyed by its BinaryName value, so a single comparison can prove
    // that no other binary changed.
    std::map<int, Bytes> binaries() {
        std::map<int, Bytes> all;
        for (BinaryName::Value name : BinaryName::ALL) all[name] = project->get_binary(name);
        return all;
    }
    const lanternox_files::Pmd2Data& data() { return *project->load_rom_data(); }
    Bytes arm9() { return project->get_binary(BinaryName::ARM9); }
    // The page row and the Lists row both carry a leading asterisk exactly when the project
    // reports modifications.
    void expect_marked(bool marked) {
        EXPECT_EQ(project->has_modifications(), marked);
        EXPECT_EQ(label(child_row("IQ")), marked ? "*IQ" : "IQ");
        EXPECT_EQ(label(lists_row()), marked ? "*Lists" : "Lists");
    }
    std::string item_name(size_t id) { return project->get_string_provider()->get_value(StringType::ITEM_NAMES, id); }
};

TEST_F(IqPageTest, OpeningShowsTheTablesAndWritesNothing) {
    // Taken before open so the comparison proves that building the page writes nothing.
    const auto before = binaries();
    open();
    EXPECT_EQ(binaries(), before);
    expect_marked(false);

    // 18 types: gummis 1 to 17 and a column per eater type 1 to 17 after the name.
    EXPECT_EQ(view("tree_iq_gain").get_model()->children().size(), 17u);
    EXPECT_EQ(view("tree_iq_gain").get_n_columns(), 18u);
    EXPECT_EQ(view("tree_belly_gain").get_n_columns(), 18u);
    // Row 0 names item 119 and row 16 names item 135, so the 17 gummi rows follow consecutive item
    // ids.
    EXPECT_EQ(cell("tree_iq_gain", 0, 1), item_name(119));
    EXPECT_EQ(cell("tree_iq_gain", 16, 1), item_name(135));
    const auto iq = HardcodedIq::get_gummi_iq_gains(arm9(), data(), false);
    // Row 2 is gummi 3 and model column 2 + 5 is eater type 5, so the cell shows iq[5][3].
    EXPECT_EQ(cell("tree_iq_gain", 2, 2 + 5), std::to_string(iq[5][3]));
    EXPECT_EQ(cell("tree_iq_gain_other_items", 0, 2), "5");
    EXPECT_EQ(cell("tree_iq_gain_other_items", 1, 2), "4");
    EXPECT_EQ(cell("tree_iq_gain_other_items", 2, 1), "Juice Bar Nectar");
    EXPECT_EQ(cell("tree_iq_skills", 0, 2), "15");
    EXPECT_EQ(test::find_child<Gtk::Entry>(*page, "intimidator_activation_chance")->get_text(), "40");
    test::screenshot(*window, "lists_iq");
}

TEST_F(IqPageTest, AGummiCellWritesItsOwnValueOfItsOwnTable) {
    open();
    const auto iq = HardcodedIq::get_gummi_iq_gains(arm9(), data(), false);
    const auto belly = HardcodedIq::get_gummi_belly_heal(arm9(), data(), false);
    // Gummi 3 is row 2; type 5's column is view column 5 (after the name).
    EXPECT_EQ(edit("tree_iq_gain", 5, 2, "20"), "");
    // Only iq[5][3] may change. The belly table must stay equal, which shows that each view writes
    // only its own table.
    auto expected = iq;
    expected[5][3] = 20;
    EXPECT_EQ(HardcodedIq::get_gummi_iq_gains(arm9(), data(), false), expected);
    EXPECT_EQ(HardcodedIq::get_gummi_belly_heal(arm9(), data(), false), belly);
    expect_marked(true);

    // Kept so the two rejected edits below can be shown to leave arm9 untouched.
    const Bytes written = arm9();
    EXPECT_EQ(edit("tree_belly_gain", 5, 2, "256"),
              "The value you entered is invalid.\n\nValid values must be in the range [0,255].");
    // Non-numeric text is dropped silently. Unlike the out-of-range 256, it shows no box.
    EXPECT_EQ(edit("tree_iq_gain", 5, 2, "abc"), "");
    EXPECT_EQ(arm9(), written);
    // Model column 7 backs view column 5, so row 2 still shows the accepted 20.
    EXPECT_EQ(cell("tree_iq_gain", 2, 7), "20");

    // The cell keeps the text as typed.
    EXPECT_EQ(edit("tree_belly_gain", 1, 0, "+7"), "");
    // View column 1 is model column 3. Row 0 is gummi 1, so "+7" lands in belly[1][1] as 7.
    EXPECT_EQ(cell("tree_belly_gain", 0, 3), "+7");
    EXPECT_EQ(HardcodedIq::get_gummi_belly_heal(arm9(), data(), false)[1][1], 7);
}

TEST_F(IqPageTest, EachOtherGainWritesItsOwnBinary) {
    open();
    struct Case {
        int row;
        BinaryName::Value binary;
    };
    // Rows 0 and 2 live in arm9 and row 1 in overlay 29. After each edit, only that one binary may
    // differ.
    for (const Case c : {Case{0, BinaryName::ARM9}, Case{1, BinaryName::OVERLAY_29}, Case{2, BinaryName::ARM9}}) {
        SCOPED_TRACE(c.row);
        const auto before = binaries();
        EXPECT_EQ(edit("tree_iq_gain_other_items", 1, c.row, "99"), "");
        auto after = binaries();
        EXPECT_NE(after[c.binary], before.at(c.binary));
        // Putting the expected binary back lets the whole-map comparison catch a change in any
        // other binary.
        after[c.binary] = before.at(c.binary);
        EXPECT_EQ(after, before);
    }
    EXPECT_EQ(HardcodedIq::get_wonder_gummi_gain(arm9(), data()), 99);
    EXPECT_EQ(HardcodedIq::get_nectar_gain(project->get_binary(BinaryName::OVERLAY_29), data()), 99);
    EXPECT_EQ(HardcodedIq::get_juice_bar_nectar_gain(arm9(), data()), 99);
    expect_marked(true);
}

TEST_F(IqPageTest, SkillsAndSingleValuesAreWrittenAndGroupsAreReadOnlyWithoutThePatch) {
    open();
    // Row 0 is skill 1, so -5 becomes skills[1].iq_required. The refused 40000 leaves row 1, skill
    // 2, with restriction group 2.
    EXPECT_EQ(edit("tree_iq_skills", 2, 0, "-5"), "");
    EXPECT_EQ(edit("tree_iq_skills", 3, 1, "40000"),
              "The value you entered is invalid.\n\nValid values must be in the range [-32768,32767].");
    const auto skills = HardcodedIq::get_iq_skills(arm9(), data());
    EXPECT_EQ(skills[1].iq_required, -5);
    EXPECT_EQ(skills[2].restriction_group, 2);

    // set_text alone writes the value; no activation or focus change is needed.
    test::find_child<Gtk::Entry>(*page, "entry_min_iq_item_master")->set_text("65535");
    EXPECT_EQ(HardcodedIq::get_min_iq_for_item_master(arm9(), data()), 65535);

    // Group toggles follow the game's own layout and cannot be switched.
    auto* toggle = dynamic_cast<Gtk::CellRendererToggle*>(view("tree_iq_skills").get_column(4)->get_first_cell());
    ASSERT_NE(toggle, nullptr);
    // Column 4's toggle cannot be activated when the patch is absent.
    EXPECT_FALSE(toggle->property_activatable().get_value());
    const Bytes before = arm9();
    // Even an emitted toggle must leave arm9 as it was.
    g_signal_emit_by_name(toggle->gobj(), "toggled", "1");
    EXPECT_EQ(arm9(), before);
}

class ExpandedIqPageTest : public IqPageTest {
protected:
    // Set before gtest's setup runs, so the base fixture builds the patched project checked below.
    ExpandedIqPageTest() { demo_options.expanded = true; }
};

TEST_F(ExpandedIqPageTest, TheAddedTypeGetsItsGummiAndToggledSkillsJoinInOrder) {
    ASSERT_TRUE(project->is_patch_applied("AddTypes"));
    ASSERT_TRUE(project->is_patch_applied("CompressIQData"));
    open();
    // The added type brings an 18th gummi row, which names item 138.
    EXPECT_EQ(view("tree_iq_gain").get_model()->children().size(), 18u);
    EXPECT_EQ(cell("tree_iq_gain", 17, 1), item_name(138));

    // Skill 2 belongs to group B (skills 2, 12, 22, ...); skill 5 joins it between 2 and 12.
    auto* toggle = dynamic_cast<Gtk::CellRendererToggle*>(view("tree_iq_skills").get_column(5)->get_first_cell());
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->property_activatable().get_value());
    // read_compressed returns the groups as skill lists, and group B sits at index 1.
    const auto groups = IqGroupsSkills::read_compressed(arm9(), data());
    g_signal_emit_by_name(toggle->gobj(), "toggled", "4");  // skill 5
    auto expected = groups;
    // Skill 5 goes in at position 1, after skill 2 and before 12, keeping the group in ascending
    // order.
    expected[1].insert(expected[1].begin() + 1, 5);
    EXPECT_EQ(IqGroupsSkills::read_compressed(arm9(), data()), expected);
    expect_marked(true);

    // A second toggle of the same row takes skill 5 out again and restores the groups exactly.
    g_signal_emit_by_name(toggle->gobj(), "toggled", "4");
    EXPECT_EQ(IqGroupsSkills::read_compressed(arm9(), data()), groups);
}

}  // namespace
}  // namespace lanternox
