/*
 * Drives the dungeon music page through its widgets and checks what reaches overlay 10. The
 * fixture reads cell text from the tree views' models. It plays a user's pick by emitting the
 * combo renderer's "changed" signal with the edited row's path and a row of the renderer's own
 * choice store, then runs pending events so deferred handlers finish. stored() decodes both music
 * tables from the current overlay 10 bytes. binaries() snapshots every binary so a test can show
 * nothing was written. expect_marked ties the modification flag to the "*" on the page's row and
 * on the Lists row.
 */
#include "lanternox/module/lists/widget/dungeon_music_page.h"

#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/hardcoded_dungeon_music.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::DungeonMusicEntry;
using lanternox_files::HardcodedDungeonMusic;
using lanternox_files::RandomMusicList;
using lists::LxListsDungeonMusicPage;
using Bytes = std::vector<uint8_t>;

class DungeonMusicPageTest : public test::ListsTest {
protected:
    // Each call shows the page anew, so a second call rebuilds it from what overlay 10 holds at
    // that point.
    LxListsDungeonMusicPage& open() { return show_page<LxListsDungeonMusicPage>("Dungeon Music"); }

    Gtk::TreeView& tree_view(const std::string& id) { return *test::find_child<Gtk::TreeView>(*page, id); }
    Glib::RefPtr<Gtk::TreeModel> model(const std::string& id) { return tree_view(id).get_model(); }
    std::string cell(const std::string& tree_id, int row, int column) {
        Glib::ustring text;
        // row indexes the model's top-level rows and column is a model column, not a view column;
        // the text is returned as raw UTF-8 bytes.
        model(tree_id)->children()[row]->get_value(column, text);
        return text.raw();
    }
    // The combo renderer of `column` of the tree view, as a user's choice reaches it: "changed"
    // with the edited row's path and the chosen row of the choice store.
    void choose(const std::string& tree_id, int column, int row, const std::string& choice_label) {
        // Only the column's first cell is examined, and the assertion stops the helper if that
        // cell is not a combo renderer.
        auto* renderer = dynamic_cast<Gtk::CellRendererCombo*>(tree_view(tree_id).get_column(column)->get_first_cell());
        ASSERT_NE(renderer, nullptr);
        Glib::RefPtr<Gtk::TreeModel> choices = renderer->property_model().get_value();
        for (const auto& choice : choices->children()) {
            Glib::ustring text;
            // Choices are matched on the exact text in column 1 of the choice store, for example
            // "Random 29".
            choice->get_value(1, text);
            if (text.raw() != choice_label) continue;
            // The row number as a string is the tree path of the edited row, and choice.gobj() is
            // the GtkTreeIter the handler reads the picked value from.
            g_signal_emit_by_name(renderer->gobj(), "changed", std::to_string(row).c_str(), choice.gobj());
            // Running pending events lets any deferred write land before the caller looks at
            // overlay 10.
            test::process_pending();
            return;
        }
        FAIL() << "no choice " << choice_label;
    }
    std::pair<std::vector<DungeonMusicEntry>, std::vector<RandomMusicList>> stored() {
        // Both tables are decoded from the overlay bytes as they are now, so the result shows what
        // the page wrote rather than what its models hold.
        const Bytes overlay10 = project->get_binary(BinaryName::OVERLAY_10);
        const auto& data = *project->load_rom_data();
        return {HardcodedDungeonMusic::get_music_list(overlay10, data),
                HardcodedDungeonMusic::get_random_music_list(overlay10, data)};
    }
    std::map<int, Bytes> binaries() {
        std::map<int, Bytes> all;
        for (BinaryName::Value name : BinaryName::ALL) all[name] = project->get_binary(name);
        return all;
    }
    void expect_marked(bool marked) {
        // The flag and both row labels must agree: marked means a "*" before the page's name and
        // before "Lists", and unmarked means neither.
        EXPECT_EQ(project->has_modifications(), marked);
        EXPECT_EQ(label(child_row("Dungeon Music")), marked ? "*Dungeon Music" : "Dungeon Music");
        EXPECT_EQ(label(lists_row()), marked ? "*Lists" : "Lists");
    }
};

// The cases show the order of the rules. The random flag wins whatever the number ("Random 999"
// with 16 tracks). A non-random 999 gives "Invalid?" with that number, even with 2000 tracks. A
// number at or past the track count, or one absent from names, gives "INVALID!!!" with the entry's
// index. Otherwise the label is the name with the track number, padded to three digits (#007) or
// wider (#1234).
TEST(DungeonMusicLabel, TheFirstRuleThatAppliesNamesTheEntry) {
    const std::map<uint16_t, std::string> names = {{0, "Silence"}, {7, "Ember Peak"}, {1234, "Far Away"}};
    struct Case {
        DungeonMusicEntry entry;
        size_t index;
        size_t track_count;
        std::string label;
    };
    const std::vector<Case> cases = {
        {DungeonMusicEntry(std::nullopt, 5, true), 0, 16, "Random 5"},
        {DungeonMusicEntry(std::nullopt, 999, true), 0, 16, "Random 999"},
        {DungeonMusicEntry(std::nullopt, 999, false), 0, 2000, "Invalid? (#999)"},
        {DungeonMusicEntry(std::nullopt, 16, false), 5, 16, "INVALID!!! (#005)"},
        {DungeonMusicEntry(std::nullopt, 7, false), 3, 16, "Ember Peak (#007)"},
        {DungeonMusicEntry(std::nullopt, 1234, false), 3, 2000, "Far Away (#1234)"},
        // Below the count but missing from the table: labelled as invalid rather than failing.
        {DungeonMusicEntry(std::nullopt, 8, false), 12, 16, "INVALID!!! (#012)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LxListsDungeonMusicPage::entry_label(c.entry, c.index, names, c.track_count), c.label);
    }
}

TEST_F(DungeonMusicPageTest, OpeningLabelsTheEntriesAndWritesNothing) {
    // The snapshot is taken before the page exists, so the comparison catches any write made while
    // building it.
    const auto before = binaries();
    open();
    EXPECT_EQ(binaries(), before);
    expect_marked(false);

    // Rows 1, 2, 5 and 6 hold the same kinds of entry as the entry_label cases above.
    EXPECT_EQ(model("tree_tracks")->children().size(), 40u);
    EXPECT_EQ(cell("tree_tracks", 0, 1), "Lantern Glow (#001)");
    EXPECT_EQ(cell("tree_tracks", 1, 1), "Random 5");
    EXPECT_EQ(cell("tree_tracks", 2, 1), "Invalid? (#999)");
    EXPECT_EQ(cell("tree_tracks", 5, 1), "INVALID!!! (#005)");
    EXPECT_EQ(cell("tree_tracks", 6, 1), "Ember Peak (#007)");
    EXPECT_EQ(model("tree_random_tracks")->children().size(), 6u);
    // Model column n of a random-list row holds that list's track n, stored at index n-1 as the
    // choice below shows, so this is the fourth track of list 2.
    EXPECT_EQ(cell("tree_random_tracks", 2, 4), "Sorrow (#013)");

    // The music list's choices: the invalid marker, every track, then 30 random lists.
    auto* renderer = dynamic_cast<Gtk::CellRendererCombo*>(tree_view("tree_tracks").get_column(1)->get_first_cell());
    ASSERT_NE(renderer, nullptr);
    const size_t tracks = project->load_rom_data()->script_data.bgms.size();
    // The choices are one marker row, one row per bgm in the ROM data, then Random 0 to Random 29,
    // so "Random 29" is the last choice.
    EXPECT_EQ(renderer->property_model().get_value()->children().size(), 1 + tracks + 30);
    test::screenshot(*window, "lists_dungeon_music");
}

TEST_F(DungeonMusicPageTest, AChoiceWritesBothTablesIntoOverlay10) {
    open();
    const auto [list, random] = stored();
    const Bytes overlay10 = project->get_binary(BinaryName::OVERLAY_10);

    // The last random choice, though the game has only six lists.
    choose("tree_tracks", 1, 0, "Random 29");
    EXPECT_EQ(cell("tree_tracks", 0, 1), "Random 29");
    // Only entry 0 may differ: it is checked, put back to its old value, and then the whole list
    // must equal the snapshot.
    auto [new_list, new_random] = stored();
    EXPECT_EQ(new_list[0], DungeonMusicEntry(std::nullopt, 29, true));
    new_list[0] = list[0];
    EXPECT_EQ(new_list, list);
    EXPECT_EQ(new_random, random);
    expect_marked(true);

    choose("tree_tracks", 1, 3, "Invalid? (#999)");
    // Picking the marker stores the non-random entry 999.
    EXPECT_EQ(stored().first[3], DungeonMusicEntry(std::nullopt, 999, false));

    // Track 2 of random list 4.
    choose("tree_random_tracks", 2, 4, "Boss Battle (#010)");
    EXPECT_EQ(cell("tree_random_tracks", 4, 2), "Boss Battle (#010)");
    RandomMusicList expected = random[4];
    // View column 2 wrote index 1 of list 4, because track n of a list sits at index n-1.
    expected[1] = 10;
    EXPECT_EQ(stored().second[4], expected);
    EXPECT_EQ(stored().second[3], random[3]);

    // The page shows what it wrote when opened again.
    open();
    EXPECT_EQ(cell("tree_tracks", 0, 1), "Random 29");
    EXPECT_EQ(cell("tree_random_tracks", 4, 2), "Boss Battle (#010)");
}

TEST_F(DungeonMusicPageTest, AChoicePendingWhenThePageGoesIsDropped) {
    open();
    auto* renderer = dynamic_cast<Gtk::CellRendererCombo*>(tree_view("tree_tracks").get_column(1)->get_first_cell());
    ASSERT_NE(renderer, nullptr);
    Glib::RefPtr<Gtk::TreeModel> choices = renderer->property_model().get_value();
    const Bytes overlay10 = project->get_binary(BinaryName::OVERLAY_10);
    Gtk::TreeModel::iterator chosen = choices->children()[3];
    // No events are processed after the signal, so anything the handler deferred is still queued.
    g_signal_emit_by_name(renderer->gobj(), "changed", "0", chosen.gobj());
    window->remove();
    // The page is detached and destroyed before the queue runs, and overlay 10 must then be
    // unchanged.
    page.reset();
    test::process_pending();
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_10), overlay10);
}

TEST_F(DungeonMusicPageTest, ARandomListNamingAMissingTrackStopsThePage) {
    // This removes bgm 13, the track that the demo's random list 2 names as "Sorrow (#013)".
    auto& bgms = project->load_rom_data()->script_data.bgms;
    std::erase_if(bgms, [](const auto& bgm) { return bgm.id == 13; });
    const ItemTreeEntry entry = child_row("Dungeon Music").entry();
    // create_widget is called directly so that the exception reaches EXPECT_THROW, and the project
    // must stay unmodified.
    EXPECT_THROW(entry.view_class->create_widget(*module, entry.item_data), std::exception);
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(DungeonMusicPageTest, ARefusedPairLeavesOverlay10AsItWas) {
    auto [list, random] = module->get_dungeon_music_lists();
    const Bytes overlay10 = project->get_binary(BinaryName::OVERLAY_10);
    list[0] = DungeonMusicEntry(std::nullopt, 3, false);
    random.push_back({1, 2, 3, 4});  // one list more than the table holds
    // The pair is refused as a whole, so the change to list[0] is not written either.
    EXPECT_THROW(module->set_dungeon_music(list, random), lanternox_files::Error);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_10), overlay10);
    EXPECT_FALSE(project->has_modifications());
}

}  // namespace
}  // namespace lanternox
