/*
 * Tests for the floor page's layout, spawn and navigation widgets, plus one direct test of
 * encode_monster_spawns. FloorPageTest adds helpers that read int and text cells, read combo
 * labels, find a text cell renderer, emit its "edited" signal, and map monster rows to their
 * regular weight text. Each test opens a project, builds a page for a dungeon and floor, and acts
 * through the widgets with set_text, set_active, clicked or emitted cell signals. It then checks
 * the stored floor data, which files the project marks modified, whether the floor's tree entry is
 * marked, and any message box that refuses the input.
 */
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scale.h>
#include <gtkmm/switch.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "floor_page_fixture.h"
#include "lanternox/core/types/open_request.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/widget_lookup.h"
#include "lanternox/module/dungeon/floor_spawns.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/floor_attributes.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox {
namespace {

using dungeon::DungeonViewInfo;
using dungeon::FloorViewInfo;
using dungeon::LxDungeonFloorPage;
namespace lf = lanternox_files;

// Each test appends the field's range, for example "[0,255].", to get the full message.
const std::string RANGE_BOX = "The value you entered is invalid.\n\nValid values must be in the range ";

class FloorPageTest : public test::FloorPageFixture {
protected:
    // Asks the module's tree entry for this floor whether it is marked modified. This differs from
    // the project's modified paths: a density edit marks the floor while the summary file stays
    // unmodified.
    bool floor_marked() { return module->get_floor_entry(info->dungeon->dungeon_id, info->floor_id)->is_modified(); }

    int int_at(const std::string& tree_id, int row, int column) {
        int value = 0;
        store(tree_id)->get_iter(std::to_string(row))->get_value(column, value);
        return value;
    }
    // Column 1 of each row of the combo's model holds its label, read in row order.
    std::vector<std::string> combo_labels(const std::string& id) {
        std::vector<std::string> labels;
        for (const auto& row : child<Gtk::ComboBox>(id).get_model()->children()) {
            Glib::ustring label;
            row.get_value(1, label);
            labels.push_back(label.raw());
        }
        return labels;
    }
    // Throws when the column's first cell is not a text renderer, so the test fails instead of
    // emitting on null.
    Gtk::CellRendererText& cell(const std::string& tree_id, int column) {
        auto* renderer = dynamic_cast<Gtk::CellRendererText*>(child<Gtk::TreeView>(tree_id).get_column(column)->get_first_cell());
        if (!renderer) throw std::logic_error("no text cell");
        return *renderer;
    }
    // Emits "edited" for the row's string path, as if the user had typed `text` there.
    static void edit(Gtk::CellRendererText& renderer, int row, const std::string& text) {
        g_signal_emit_by_name(renderer.gobj(), "edited", std::to_string(row).c_str(), text.c_str());
    }
    // Relative regular weights of the monster rows by monster index.
    std::map<int, std::string> monster_weights() {
        std::map<int, std::string> weights;
        for (int row = 0; row < static_cast<int>(store("monster_spawns_tree")->children().size()); ++row) {
            weights[int_at("monster_spawns_tree", row, 0)] = text_at("monster_spawns_tree", row, 5);
        }
        return weights;
    }
};

TEST_F(FloorPageTest, OpeningAFloorMarksNothingAndShowsItsRankAndMissionFlag) {
    open();
    // Dungeon 1's second floor has rank 2 and missions forbidden.
    build_page(1, 1);
    // The active row number equals the stored rank, 2.
    EXPECT_EQ(child<Gtk::ComboBox>("cb_floor_ranks").get_active_row_number(), 2);
    // Row 1 means missions are forbidden, and row 0 is "No".
    EXPECT_EQ(child<Gtk::ComboBox>("cb_mission_forbidden").get_active_row_number(), 1);
    // Opening a page must neither write files nor mark the floor.
    EXPECT_TRUE(project->get_modified_paths().empty());
    EXPECT_FALSE(floor_marked());
    EXPECT_EQ(child<Gtk::Label>("label_floor_number").get_text(), "Floor 2");
    EXPECT_TRUE(child<Gtk::Label>("label_dungeon_name").get_text().raw().starts_with("Dungeon 1\n"));
    // A stored 0 leaves the boxes without a selection.
    build_page(2, 0);
    // A stored 0 matches no row, so both boxes show -1, meaning no selection.
    EXPECT_EQ(child<Gtk::ComboBox>("cb_mission_forbidden").get_active_row_number(), -1);
    EXPECT_EQ(child<Gtk::ComboBox>("cb_floor_ranks").get_active_row_number(), -1);
    // Closing the page writes nothing either.
    close_page();
    EXPECT_TRUE(project->get_modified_paths().empty());

    // Choosing "No" and a rank stores them and marks the floor.
    build_page(1, 1);
    child<Gtk::ComboBox>("cb_mission_forbidden").set_active(0);
    child<Gtk::ComboBox>("cb_floor_ranks").set_active(7);
    EXPECT_EQ(module->get_floor_mf(1, 1), 0);
    EXPECT_EQ(module->get_floor_rank(1, 1), 7);
    EXPECT_TRUE(floor_marked());
    // Besides the floor, the mission flag marks its own file as modified.
    EXPECT_TRUE(project->is_modified(lf::FLOOR_MISSION_FORBIDDEN_PATH));
}

TEST_F(FloorPageTest, WithoutTheAttributeFilesTheirBoxesAreInsensitive) {
    // Opening with no_floor_attributes leaves the rank and mission boxes insensitive, and nothing
    // is written.
    open({}, {.small = true, .no_floor_attributes = true});
    build_page(1, 1);
    EXPECT_FALSE(child<Gtk::ComboBox>("cb_floor_ranks").get_sensitive());
    EXPECT_FALSE(child<Gtk::ComboBox>("cb_mission_forbidden").get_sensitive());
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(FloorPageTest, EntriesStoreWhatFitsTheirFieldAndIgnoreWhatIsNoNumber) {
    open();
    build_page(4, 0);
    auto& density = child<Gtk::Entry>("entry_room_density");
    // The density is a signed 8-bit field, so -3 is stored. It marks the floor but does not
    // rewrite the summary file.
    density.set_text("-3");
    EXPECT_EQ(floor().layout.room_density, -3);
    EXPECT_TRUE(floor_marked());
    EXPECT_FALSE(project->is_modified(lf::MAPPAG_PATH));
    // 200 is outside -128 to 127, so a range box appears and the value stays -3.
    EXPECT_EQ(box_after([&] { density.set_text("200"); }).first, RANGE_BOX + "[-128,127].");
    // Text with non-digits, empty text, and a lone minus between spaces are dropped without a box.
    for (const char* ignored : {"12a", "", " - "}) {
        density.set_text(ignored);
        EXPECT_EQ(floor().layout.room_density, -3) << ignored;
    }
    // Surrounding spaces are trimmed before parsing.
    child<Gtk::Entry>("entry_enemy_iq").set_text(" 700 ");
    EXPECT_EQ(floor().layout.enemy_iq, 700);
    EXPECT_EQ(box_after([&] { child<Gtk::Entry>("entry_enemy_iq").set_text("70000"); }).first,
              RANGE_BOX + "[0,65535].");
    // The refused value leaves the enemy IQ at 700.
    EXPECT_EQ(floor().layout.enemy_iq, 700);

    // Money amounts are kept as multiples of 5, rounded up; what the field cannot hold is refused.
    auto& coins = child<Gtk::Entry>("entry_max_coin_amount");
    // Amounts are rounded up to the next multiple of 5: 7 gives 10, and -7 gives -5 because
    // rounding goes toward positive infinity.
    const std::vector<std::pair<std::string, int32_t>> amounts = {{"7", 10}, {"10", 10}, {"-7", -5}, {"0", 0}};
    for (const auto& [typed, stored] : amounts) {
        coins.set_text(typed);
        EXPECT_EQ(floor().layout.max_coin_amount, stored) << typed;
    }
    // 2147483645 is 5 × 429496729, the largest multiple of 5 that fits in 32 bits. 2147483647
    // would round past it, so it is refused.
    EXPECT_EQ(box_after([&] { coins.set_text("2147483647"); }).first, RANGE_BOX + "[-2147483648,2147483645].");
    // The refusal leaves the last stored amount, 0.
    EXPECT_EQ(floor().layout.max_coin_amount, 0);
}

TEST_F(FloorPageTest, TilesetAndFixedRoomRewriteTheSummaryAndMusicDoesNot) {
    open();
    // The summary file as the project currently holds it, and below it, the summary rebuilt from
    // the current floor data.
    const auto summary = [&] { return project->open_file_manually(lf::MAPPAG_PATH); };
    const auto current = [&] {
        return lf::FileType::MAPPA_G_BIN.serialize(lf::convert_mappa_to_mappag(*module->get_mappa()));
    };
    const auto before = summary();
    build_page(4, 0);
    // Music, monster house chance, weather and dead ends change the floor data but leave the
    // summary file untouched.
    child<Gtk::ComboBox>("cb_music_id").set_active(3);
    EXPECT_EQ(floor().layout.music_id, 3);
    EXPECT_TRUE(project->is_modified(lf::MAPPA_PATH));
    child<Gtk::Scale>("scale_monster_house_chance").set_value(42.7);
    // 42.7 is stored truncated, as 42.
    EXPECT_EQ(floor().layout.monster_house_chance, 42);
    child<Gtk::ComboBox>("cb_weather").set_active(4);
    EXPECT_EQ(floor().layout.weather, lf::MappaFloorWeather::RAINY);
    child<Gtk::ComboBox>("cb_dead_ends").set_active(1);
    EXPECT_TRUE(floor().layout.dead_ends);
    EXPECT_EQ(summary(), before);

    // A tileset change rewrites the summary, which then equals a fresh conversion of the floor
    // data.
    child<Gtk::ComboBox>("cb_tileset_id").set_active(175);
    EXPECT_EQ(floor().layout.tileset_id, 175);
    EXPECT_NE(summary(), before);
    EXPECT_EQ(summary(), current());

    child<Gtk::ComboBox>("cb_fixed_floor_id").set_active(12);
    EXPECT_EQ(floor().layout.fixed_floor_id, 12);
    EXPECT_EQ(summary(), current());
    // Parsing the written summary gives the same floor lists as converting the current data.
    EXPECT_EQ(lf::FileType::MAPPA_G_BIN.deserialize(summary())->floor_lists, lf::convert_mappa_to_mappag(*module->get_mappa()).floor_lists);
}

TEST_F(FloorPageTest, ComboBoxesLabelTheirRows) {
    open();
    build_page(4, 0);
    const auto tilesets = combo_labels("cb_tileset_id");
    // 199 rows: indices 0 to 169 are tilesets and 170 to 198 are backgrounds.
    ASSERT_EQ(tilesets.size(), 199u);
    EXPECT_EQ(tilesets[0], "Tileset 0");
    EXPECT_EQ(tilesets[169], "Tileset 169");
    EXPECT_EQ(tilesets[170], "Background 170");
    EXPECT_EQ(tilesets[198], "Background 198");

    const auto rooms = combo_labels("cb_fixed_floor_id");
    // 256 fixed room rows, where row 0 stands for none.
    ASSERT_EQ(rooms.size(), 256u);
    EXPECT_EQ(rooms[0], "No fixed room");
    EXPECT_EQ(rooms[12], "No. 12");

    // The demo's music list: a random reference, track 999, a track past the known ones, names of
    // eleven and of ten characters.
    const auto music = combo_labels("cb_music_id");
    ASSERT_EQ(music.size(), 40u);
    EXPECT_EQ(music[1], "Random 5 (#001)");
    EXPECT_EQ(music[2], "Invalid? (#002)");
    EXPECT_EQ(music[5], "INVALID!!! (#005)");
    EXPECT_EQ(music[4], "Misty Mars... (#004)");
    EXPECT_EQ(music[6], "Ember Peak (#006)");

    EXPECT_EQ(combo_labels("cb_structure")[0], "Medium large");
    EXPECT_EQ(combo_labels("cb_darkness_level")[4], "Full darkness");
    // Row 7 of the rank box reads "★1 Rank"; the stored rank is the row number.
    EXPECT_EQ(combo_labels("cb_floor_ranks")[7], "★1 Rank");
    EXPECT_EQ(combo_labels("cb_unk_e"), (std::vector<std::string>{"No", "Yes"}));
}

TEST_F(FloorPageTest, StoredValuesNoRowOffersShowAsUnknownAndNothingIsWritten) {
    open();
    // Every value below is one the boxes do not offer, set before the page is built.
    auto& layout = module->get_mappa()->floor_lists[4][0]->layout;
    layout.tileset_id = 250;
    layout.music_id = 40;
    layout.structure = static_cast<lf::MappaFloorStructureType>(77);
    layout.weather = static_cast<lf::MappaFloorWeather>(99);
    layout.darkness_level = static_cast<lf::MappaFloorDarknessLevel>(9);
    // Not a multiple of 5: the entry would round it, were it written back while the page fills.
    layout.max_coin_amount = 7;
    layout.fixed_floor_id = 12;
    // Copy of the floor before the page fills its widgets, compared afterwards.
    const auto before = *module->get_mappa()->floor_lists[4][0];
    build_page(4, 0);
    struct Case {
        const char* box;
        const char* label;
    };
    for (const auto& c : {Case{"cb_tileset_id", "Unknown 250"}, Case{"cb_music_id", "Unknown 40"},
                          Case{"cb_structure", "Unknown 77"}, Case{"cb_weather", "Unknown 99"},
                          Case{"cb_darkness_level", "Unknown 9"}}) {
        // For a stored value no row offers, the page adds an "Unknown n" row and makes it active.
        const auto active = child<Gtk::ComboBox>(c.box).get_active();
        ASSERT_TRUE(active) << c.box;
        Glib::ustring label;
        active->get_value(1, label);
        EXPECT_EQ(label.raw(), c.label) << c.box;
    }
    // The entry shows 7 unrounded, because filling the page writes nothing back.
    EXPECT_EQ(child<Gtk::Entry>("entry_max_coin_amount").get_text(), "7");
    EXPECT_EQ(floor(), before);
    EXPECT_TRUE(project->get_modified_paths().empty());
    EXPECT_FALSE(floor_marked());

    // Choosing an offered value and going back to the unknown row stores each.
    child<Gtk::ComboBox>("cb_weather").set_active(1);
    EXPECT_EQ(floor().layout.weather, lf::MappaFloorWeather::SUNNY);
    // The unknown row comes right after the offered weather rows, at the index equal to their
    // count. Choosing it stores 99 again.
    child<Gtk::ComboBox>("cb_weather").set_active(static_cast<int>(lf::mappa_floor_weather_members().size()));
    EXPECT_EQ(static_cast<int>(floor().layout.weather), 99);
}

TEST_F(FloorPageTest, AFloorThatCannotBeShownFailsItsConstructionCleanly) {
    open();
    // The failure comes out of create() once the widget is whole: no GLib critical is logged (the
    // fixture fails the test on one).
    const auto missing = std::make_shared<FloorViewInfo>(999, std::make_shared<DungeonViewInfo>(1, true));
    EXPECT_THROW(LxDungeonFloorPage::create(*module, ItemData(missing)), std::out_of_range);
    EXPECT_THROW(LxDungeonFloorPage::create(*module, ItemData(7)), std::invalid_argument);
}

TEST_F(FloorPageTest, TheGoToButtonsAskForTheTilesetTheFixedRoomAndTheMusicList) {
    std::vector<std::string> opened;
    // The callback records the name of every tree entry the page asks to open, in order.
    open({}, {.small = true}, [&](const ItemTreeEntryRef& entry) { opened.push_back(entry.entry().name); });
    // The entries the requests lead to.
    for (const char* name : {"dungeon_graphics", "lists"}) project->get_module(name)->load_tree_items(tree);
    auto& layout = module->get_mappa()->floor_lists[4][0]->layout;
    // 171 is past the tileset rows, so it is a background.
    layout.tileset_id = 171;
    layout.fixed_floor_id = 0;
    build_page(4, 0);
    // With fixed room 0 the button opens nothing.
    child<Gtk::Button>("btn_goto_fixed_floor").clicked();
    EXPECT_TRUE(opened.empty()) << "no fixed room chosen";
    child<Gtk::ComboBox>("cb_fixed_floor_id").set_active(12);
    child<Gtk::Button>("btn_goto_fixed_floor").clicked();
    child<Gtk::Button>("btn_goto_tileset").clicked();
    child<Gtk::Button>("btn_goto_music").clicked();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "Fixed Room 12");
    // The expected entry names come from asking the modules directly with the same requests.
    const auto background = project->get_module("dungeon_graphics")->handle_request(
        OpenRequest(REQUEST_TYPE_DUNGEON_TILESET, ItemData(171)));
    ASSERT_TRUE(background);
    EXPECT_EQ(opened[1], background->entry().name);
    EXPECT_EQ(opened[2], project->get_module("lists")->handle_request(OpenRequest(REQUEST_TYPE_DUNGEON_MUSIC))->entry().name);
}

TEST_F(FloorPageTest, ADojoFloorHasNoRankOrMissionFlagToEdit) {
    open();
    // Floors of dojo dungeons keep both boxes insensitive.
    build_page(dungeon::DOJO_DUNGEONS_FIRST, 0);
    EXPECT_FALSE(child<Gtk::ComboBox>("cb_floor_ranks").get_sensitive());
    EXPECT_FALSE(child<Gtk::ComboBox>("cb_mission_forbidden").get_sensitive());
}

TEST_F(FloorPageTest, TheNotebookReopensOnTheTabSelectedLast) {
    open();
    build_page(4, 0);
    child<Gtk::Notebook>("floor_notebook").set_current_page(1);
    build_page(1, 0);
    // The last tab is kept in a static member, so the next page opens on tab 1.
    EXPECT_EQ(child<Gtk::Notebook>("floor_notebook").get_current_page(), 1);
    const test::Screenshot spawns = test::screenshot(*window, "floor_spawns");
    child<Gtk::Notebook>("floor_notebook").set_current_page(0);
    EXPECT_FALSE(test::screenshot(*window, "floor_layout").same_pixels(spawns));  // the tab shows in its place
    EXPECT_TRUE(project->get_modified_paths().empty());
}

TEST_F(FloorPageTest, MonsterNamesRefuseKecleonsDecoysAndUnknownIndices) {
    open();
    build_page(4, 0);
    const std::string before = text_at("monster_spawns_tree", 0, 2);
    // 383 and 983 are Kecleon indices. In the third text the last group decides, so the earlier 12
    // does not make it acceptable.
    for (const std::string typed : {"Kecleon (#383)", "(#983)", "x (#12) and (#536)"}) {
        const auto [text, title] = box_after([&] { edit(cell("monster_spawns_tree", 1), 0, typed); });
        EXPECT_EQ(text, "You can not spawn Kecleons or the Decoy Pokémon.") << typed;
        EXPECT_EQ(title, "Lanternox: Invalid Pokémon");
    }
    // An index without a monster is the user's mistake: shown in the error box, not thrown.
    const auto [unknown_text, unknown_title] = box_after([&] { edit(cell("monster_spawns_tree", 1), 0, "Nobody (#0)"); });
    EXPECT_EQ(unknown_text, "No Pokémon with this ID found.");
    EXPECT_EQ(unknown_title, "Lanternox: Invalid Pokémon");
    // Text without a "(#n)" group is ignored silently, and the floor stays unmarked.
    edit(cell("monster_spawns_tree", 1), 0, "no index here");
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 2), before);
    EXPECT_FALSE(floor_marked());

    // The last group names the monster.
    edit(cell("monster_spawns_tree", 1), 0, "(#12) then (#25)");
    // 25 comes from the last group of the text.
    EXPECT_EQ(int_at("monster_spawns_tree", 0, 0), 25);
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 2), page->get_monster_names().at(25));
    // Monster names end with the index padded to three digits.
    EXPECT_TRUE(page->get_monster_names().at(25).ends_with(" (#025)"));
    EXPECT_TRUE(floor_marked());
    // After the first monster edit the list holds exactly one Kecleon and one decoy, sorted in.
    int kecleons = 0;
    int decoys = 0;
    int previous = -1;
    for (const auto& monster : floor().monsters) {
        // The bool from is_kecleon adds 1 for each Kecleon.
        kecleons += dungeon::is_kecleon(monster.md_index);
        decoys += monster.md_index == lf::DUMMY_MD_INDEX;
        EXPECT_LE(previous, monster.md_index);
        previous = monster.md_index;
    }
    EXPECT_EQ(kecleons, 1);
    EXPECT_EQ(decoys, 1);
}

TEST_F(FloorPageTest, KeepSyncedCopiesRegularWeightsUntilTheWeightsDiffer) {
    open();
    build_page(4, 0);
    auto& synced = child<Gtk::Switch>("monster_spawns_keep_synced_toggle");
    // With keep synced on, editing a row's regular weight (tree column 4, shown in store column 5)
    // copies it to the monster house weight in store column 7.
    synced.set_active(true);
    edit(cell("monster_spawns_tree", 4), 0, "5");
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 5), "5");
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 7), "5");
    EXPECT_TRUE(synced.get_active());
    // "05" is the weight 5 again: the weights stay the same.
    edit(cell("monster_spawns_tree", 6), 0, "05");
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 7), "5");
    EXPECT_TRUE(synced.get_active());
    // A monster house weight that differs turns keep synced off, and later regular weight edits
    // stop being copied.
    edit(cell("monster_spawns_tree", 6), 0, "6");
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 7), "6");
    EXPECT_FALSE(synced.get_active());
    edit(cell("monster_spawns_tree", 4), 1, "9");
    EXPECT_NE(text_at("monster_spawns_tree", 1, 7), "9");

    // Text that is no number, or a number beyond the field, changes nothing.
    edit(cell("monster_spawns_tree", 4), 0, "x");
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 5), "5");
    // Weights are 16-bit; tree column 2, the level, is 8-bit.
    EXPECT_EQ(box_after([&] { edit(cell("monster_spawns_tree", 4), 0, "70000"); }).first, RANGE_BOX + "[0,65535].");
    EXPECT_EQ(box_after([&] { edit(cell("monster_spawns_tree", 2), 0, "256"); }).first, RANGE_BOX + "[0,255].");
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 5), "5");
}

TEST_F(FloorPageTest, EditedWeightsReadBackByTheirCommonDivisor) {
    open();
    build_page(4, 0);
    ASSERT_EQ(store("monster_spawns_tree")->children().size(), 3u);
    child<Gtk::Switch>("monster_spawns_keep_synced_toggle").set_active(true);
    // Shares of 10000 that are whole come back divided by their greatest common divisor.
    const std::vector<std::pair<std::string, std::string>> typed = {{"2", "1"}, {"2", "1"}, {"4", "2"}};
    std::map<int, std::string> expected;
    for (int row = 0; row < 3; ++row) {
        edit(cell("monster_spawns_tree", 4), row, typed[static_cast<size_t>(row)].first);
        expected[int_at("monster_spawns_tree", row, 0)] = typed[static_cast<size_t>(row)].second;
    }
    // Row 0 is 2 of 8, and row 2's synced monster house weight is 4 of 8.
    EXPECT_EQ(text_at("monster_spawns_tree", 0, 4), "25.00%");
    EXPECT_EQ(text_at("monster_spawns_tree", 2, 6), "50.00%");
    build_page(4, 0);
    EXPECT_EQ(monster_weights(), expected);
    // Because the read-back weights of both kinds are equal, the rebuilt page turns keep synced
    // on.
    EXPECT_TRUE(child<Gtk::Switch>("monster_spawns_keep_synced_toggle").get_active());

    // Traps: weights edited in their fixed order.
    edit(cell("trap_spawns_tree", 3), 0, "1");
    edit(cell("trap_spawns_tree", 3), 1, "3");
    // Rows 2 to 24 are set to 0 so the total is 4. Trap 0 then stores 1 of 4 as 2500, trap 1
    // reaches 10000 cumulatively, and its share shows 3 of 4.
    for (int row = 2; row < 25; ++row) edit(cell("trap_spawns_tree", 3), row, "0");
    EXPECT_EQ(floor().traps.weights[0], 2500);
    EXPECT_EQ(floor().traps.weights[1], 10000);
    EXPECT_EQ(text_at("trap_spawns_tree", 1, 2), "75.00%");
}

TEST_F(FloorPageTest, AddingAndRemovingRowsRewriteTheList) {
    open();
    build_page(4, 0);
    page->on_monster_spawns_add_clicked();
    const int added = static_cast<int>(store("monster_spawns_tree")->children().size()) - 1;
    // A new row gets monster 1 with the weight 0, shown as "0%".
    EXPECT_EQ(int_at("monster_spawns_tree", added, 0), 1);
    EXPECT_EQ(text_at("monster_spawns_tree", added, 3), "1");
    EXPECT_EQ(text_at("monster_spawns_tree", added, 4), "0%");
    // The stored list is sorted by monster index, so monster 1 comes first.
    EXPECT_EQ(floor().monsters.front().md_index, 1);
    EXPECT_EQ(floor().monsters.front().main_spawn_weight, 0);
    EXPECT_TRUE(floor_marked());

    const auto count = floor().monsters.size();
    child<Gtk::TreeView>("monster_spawns_tree").get_selection()->unselect_all();
    // With nothing selected, remove does nothing.
    page->on_monster_spawns_remove_clicked();
    EXPECT_EQ(floor().monsters.size(), count);
    child<Gtk::TreeView>("monster_spawns_tree").get_selection()->select(Gtk::TreeModel::Path("0"));
    page->on_monster_spawns_remove_clicked();
    EXPECT_EQ(floor().monsters.size(), count - 1);
}

TEST_F(FloorPageTest, TheKecleonLevelIsEditedInPlace) {
    open();
    build_page(4, 0);
    // The demo floor's Kecleon has level 30.
    EXPECT_EQ(child<Gtk::Entry>("kecleon_level_entry").get_text(), "30");
    child<Gtk::Entry>("kecleon_level_entry").set_text("44");
    auto kecleon = std::find_if(floor().monsters.begin(), floor().monsters.end(),
                                [](const lf::MappaMonster& m) { return dungeon::is_kecleon(m.md_index); });
    ASSERT_NE(kecleon, floor().monsters.end());
    EXPECT_EQ(kecleon->level, 44);
    EXPECT_EQ(box_after([&] { child<Gtk::Entry>("kecleon_level_entry").set_text("300"); }).first,
              RANGE_BOX + "[0,255].");
    EXPECT_EQ(kecleon->level, 44);
    // A later monster edit keeps the Kecleon's level.
    edit(cell("monster_spawns_tree", 2), 0, "9");
    kecleon = std::find_if(floor().monsters.begin(), floor().monsters.end(),
                           [](const lf::MappaMonster& m) { return dungeon::is_kecleon(m.md_index); });
    EXPECT_EQ(kecleon->level, 44);
    // Without the patch that adds the second Kecleon there is no gender switch.
    EXPECT_EQ(test::find_child<Gtk::Switch>(*page, "switch_kecleon_gender"), nullptr);
}

TEST_F(FloorPageTest, TheGenderSwitchChoosesTheKecleonIndex) {
    // The expanded option gives a project where the page shows the gender switch.
    open({}, {.small = true, .expanded = true});
    build_page(4, 0);
    auto& gender = child<Gtk::Switch>("switch_kecleon_gender");
    EXPECT_FALSE(gender.get_active());
    EXPECT_TRUE(project->get_modified_paths().empty());
    const auto kecleon_index = [&] {
        for (const auto& monster : floor().monsters) {
            if (dungeon::is_kecleon(monster.md_index)) return static_cast<int>(monster.md_index);
        }
        return -1;
    };
    gender.set_active(true);
    // Switched on, the Kecleon is stored as 983; switched off, as 383.
    EXPECT_EQ(kecleon_index(), 983);
    EXPECT_TRUE(floor_marked());
    gender.set_active(false);
    EXPECT_EQ(kecleon_index(), 383);
}

TEST_F(FloorPageTest, SpritesArrivingAfterThePageIsGoneChangeNothing) {
    open();
    build_page(4, 0);
    close_page();
    // The loads the page started finish while nothing of it is left.
    lxtest::drain_main_loop();
    EXPECT_TRUE(project->get_modified_paths().empty());
}

// The monster list as the floor stores it.
TEST(FloorMonsterEncodingTest, RowsAreSortedAndTheKecleonAndDecoyAddedOnce) {
    using dungeon::SpawnEntry;
    const std::vector<SpawnEntry> rows = {
        {.entid = 40, .level = 5, .relative_weight_main = 1, .relative_weight_mh = 5},
        {.entid = 7, .level = 3, .relative_weight_main = 1, .relative_weight_mh = 0},
    };
    // A floor without a Kecleon gets 383 at level 0; previous decoys and extra Kecleons are dropped.
    auto stored = dungeon::encode_monster_spawns(rows, {{.md_index = lf::DUMMY_MD_INDEX, .level = 9}});
    const std::vector<lf::MappaMonster> expected = {
        {.md_index = 7, .level = 3, .main_spawn_weight = 5000, .monster_house_spawn_weight = 0},
        {.md_index = 40, .level = 5, .main_spawn_weight = 10000, .monster_house_spawn_weight = 10000},
        {.md_index = 383, .level = 0, .main_spawn_weight = 0, .monster_house_spawn_weight = 0},
        {.md_index = lf::DUMMY_MD_INDEX, .level = 1, .main_spawn_weight = 0, .monster_house_spawn_weight = 0},
    };
    EXPECT_EQ(stored, expected);
    // The first Kecleon of the floor keeps its index and level.
    stored = dungeon::encode_monster_spawns(rows, {{.md_index = 983, .level = 30}, {.md_index = 383, .level = 2}});
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[2].md_index, lf::DUMMY_MD_INDEX);
    EXPECT_EQ(stored[3].md_index, 983);
    EXPECT_EQ(stored[3].level, 30);
}

}  // namespace
}  // namespace lanternox
