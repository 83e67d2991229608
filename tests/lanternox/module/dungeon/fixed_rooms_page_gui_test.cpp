/*
 * GUI tests of LxDungeonFixedRoomsPage, built for room 0 inside a real window. Tree views are
 * found by widget id, and their list stores are read by row and column. The tests act as a user by
 * emitting the GTK signals that cell renderers, combos and buttons send. They cover which entities
 * the page lists and how it describes them, range checks on numeric cells, bit toggles, parsing of
 * name cells, combo edits that apply on the next main-loop pass, the go-to buttons, indices past
 * their tables, and construction failure. Each edit that is accepted is checked both on the page
 * and in the module's tables.
 */
#include <gtkmm/button.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "demo_dungeons.h"
#include "lanternox/core/types/open_request.h"
#include "fixed_rooms_fixture.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/widget_lookup.h"
#include "lanternox/module/dungeon/widget/fixed_rooms_page.h"
#include "lanternox_files/fixed_room/hardcoded_fixed_floor_tables.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/static_data/orvik_config.h"

namespace lanternox {
namespace {

using dungeon::LxDungeonFixedRoomsPage;
using lanternox_files::MonsterSpawnType;

const std::string UNKNOWN = "(" + std::string("???") + ")";

class FixedRoomsPageTest : public test::FixedRoomsFixture {
protected:
    void TearDown() override {
        // The page is owned here, not by the window, so it is detached before either is destroyed.
        if (window && page) window->remove();
        page.reset();
        window.reset();
        // The static focus index is cleared so a pending entity request does not reach the next
        // test's page.
        LxDungeonFixedRoomsPage::focus_entity_on_open.reset();
        FixedRoomsFixture::TearDown();
    }

    LxDungeonFixedRoomsPage& build_page() {
        // The page is built for room 0, and its unique_ptr takes ownership of the pointer that
        // create() returns.
        page.reset(LxDungeonFixedRoomsPage::create(*module, ItemData(0)));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1400, 800);
        window->add(*page);
        window->show_all();
        return *page;
    }

    Gtk::TreeView& view(const std::string& id) {
        auto* found = test::find_child<Gtk::TreeView>(*page, id);
        // A missing id throws with that id in the message, so a renamed widget fails the test by
        // name instead of through a null dereference.
        if (!found) throw std::logic_error("no tree view " + id);
        return *found;
    }
    template <typename R>
    R& cell(const std::string& tree_id, int column) {
        // Only the column's first renderer is checked, and the cast fails when it is not of the
        // kind the test expects.
        auto* renderer = dynamic_cast<R*>(view(tree_id).get_column(column)->get_first_cell());
        if (!renderer) throw std::logic_error("no such cell in " + tree_id);
        return *renderer;
    }
    // Tab indices used by the tests: 0 entities, 1 tiles, 2 items, 3 monsters, 4 stats, as the
    // go-to buttons show.
    Gtk::Notebook& notebook() { return *test::find_child<Gtk::Notebook>(*page, "nb_sl"); }
    Glib::RefPtr<Gtk::ListStore> store(const std::string& tree_id) {
        return Glib::RefPtr<Gtk::ListStore>::cast_dynamic(view(tree_id).get_model());
    }
    std::string text_at(const std::string& tree_id, int row, int column) {
        Glib::ustring text;
        // The row number is used as the tree path string, so row 3 is path "3".
        store(tree_id)->get_iter(std::to_string(row))->get_value(column, text);
        return text.raw();
    }
    template <typename T>
    T value_at(const std::string& tree_id, int row, int column) {
        T value{};
        store(tree_id)->get_iter(std::to_string(row))->get_value(column, value);
        return value;
    }
    std::optional<int> selected_row(const std::string& tree_id) {
        auto row = view(tree_id).get_selection()->get_selected();
        if (!row) return std::nullopt;
        // The selected row's path string is turned back into a number, for example "9" into 9;
        // nullopt means nothing is selected.
        return std::stoi(store(tree_id)->get_string(row).raw());
    }
    // Answers the range box the next edit shows; its text, "" when none came.
    std::string range_box_after(const std::function<void()>& action) {
        std::string seen;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
        action();
        // Waits up to 2 seconds for the dialog driver to record the box's text.
        test::iterate_until([&] { return !seen.empty(); }, 2.0);
        return seen;
    }
    // Chooses the row `choice` of the combo cell's own choices for the row `row`, as a user does.
    void choose(const std::string& tree_id, int column, int row, int choice) {
        auto& combo = cell<Gtk::CellRendererCombo>(tree_id, column);
        // The choices come from the renderer's own model, so `choice` is a row of that list and
        // not a value.
        Glib::RefPtr<Gtk::TreeModel> choices = combo.property_model().get_value();
        auto chosen = choices->get_iter(std::to_string(choice));
        // GTK sends "changed" with the edited row's path and an iterator into the choice model
        // when a user picks an entry.
        g_signal_emit_by_name(combo.gobj(), "changed", std::to_string(row).c_str(), chosen.gobj());
    }

    // What a user's edit of a text cell and a click on a toggle cell send.
    static void edit(Gtk::CellRendererText& cell, const std::string& path, const std::string& text) {
        g_signal_emit_by_name(cell.gobj(), "edited", path.c_str(), text.c_str());
    }
    static void toggle(Gtk::CellRendererToggle& cell, const std::string& path) {
        g_signal_emit_by_name(cell.gobj(), "toggled", path.c_str());
    }

    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<LxDungeonFixedRoomsPage> page;
};

// Two positions are tried. Building the page selects the requested row and clears the static
// focus, so the third page, built with no request, selects nothing.
TEST_F(FixedRoomsPageTest, AnEntityRequestOpensThePageOnThatRowAndOnlyOnce) {
    open();
    for (int position : {0, 9}) {
        ASSERT_TRUE(module->handle_request(OpenRequest(REQUEST_TYPE_DUNGEON_FIXED_FLOOR_ENTITY, position)));
        build_page();
        EXPECT_EQ(selected_row("tree_entities"), position);
        EXPECT_FALSE(LxDungeonFixedRoomsPage::focus_entity_on_open);
        // The page is detached from the window before build_page replaces both.
        window->remove();
    }
    build_page();
    EXPECT_FALSE(selected_row("tree_entities"));
}

TEST_F(FixedRoomsPageTest, TheEntityTabLeavesOutTheEntitiesRoomsCannotPlaceAndDescribesTheRest) {
    open();
    build_page();
    const auto entities = store("tree_entities");
    const auto demo = lanternox_demo::demo_fixed_floor_tables();
    // Three entities are left out of the list. The first column holds the entity's own index, so
    // row 2 shows entity 5 because 0, 1 and 4 are missing.
    ASSERT_EQ(entities->children().size(), demo.entities.size() - 3);
    EXPECT_EQ(text_at("tree_entities", 0, 0), "2");
    EXPECT_EQ(text_at("tree_entities", 1, 0), "3");
    EXPECT_EQ(text_at("tree_entities", 2, 0), "5");  // 4 is left out
    // Entity 3: tile 2, item spawn 4 (item 1399), monster spawn 2 (md 7, ENEMY_STRONG).
    EXPECT_EQ(text_at("tree_entities", 1, 1), "Tile 2");
    EXPECT_EQ(text_at("tree_entities", 1, 2), "Item 4");
    EXPECT_EQ(text_at("tree_entities", 1, 3), "Pokémon 2");
    // Each description repeats the referenced entry's own text inside brackets.
    EXPECT_EQ(text_at("tree_entities", 1, 4), "(Floor, Grimy Trap, Vis., Unb.)");
    EXPECT_EQ(text_at("tree_entities", 1, 5), "(" + module->desc_fixed_floor_item(1399) + ")");
    const std::string md7 = page->get_monster_names().at(7);
    EXPECT_TRUE(md7.ends_with("($0007)")) << md7;
    EXPECT_EQ(text_at("tree_entities", 1, 6), "(" + md7 + " (2: Enemy with own stats))");
    // Entity 2 holds nothing; entity 5 the special item 1400 and an ally.
    EXPECT_EQ(text_at("tree_entities", 0, 6), "(Nothing)");
    EXPECT_EQ(text_at("tree_entities", 2, 5), "((Special?))");
    // Item names end in their index padded to four digits: 42 gives "(#0042)".
    EXPECT_EQ(page->get_item_names().at(42).substr(page->get_item_names().at(42).size() - 7), "(#0042)");
    EXPECT_EQ(page->get_spawn_kind_names()[200], "200: ???");
    // Each tab shows in place of the one before.
    const test::Screenshot entities_tab = test::screenshot(*window, "fixed_rooms_entities");
    notebook().set_current_page(3);
    const test::Screenshot monsters_tab = test::screenshot(*window, "fixed_rooms_monsters");
    // Each tab is screenshotted after switching, to show that the new tab is actually drawn over
    // the old one.
    EXPECT_FALSE(monsters_tab.same_pixels(entities_tab));
    notebook().set_current_page(1);
    EXPECT_FALSE(test::screenshot(*window, "fixed_rooms_tiles").same_pixels(monsters_tab));
    // Ten more monster names after the monster data.
    const int after = static_cast<int>(module->get_monster_md()->size());
    // The list runs ten names past the monster data, and the last of them, at index after + 9, is
    // "(Special?)" with its index.
    EXPECT_EQ(page->get_monster_names().at(after + 9), "(Special?) ($" + std::to_string(after + 9) + ")");
}

TEST_F(FixedRoomsPageTest, StatsCellsStoreWhatFitsAndShowTheRangeOfWhatDoesNot) {
    open();
    build_page();
    notebook().set_current_page(4);
    // Column 1 is level and column 4 is attack. The text is parsed as a number, so "007" stores 7,
    // while the cell keeps the text as typed.
    auto& level = cell<Gtk::CellRendererText>("tree_stats", 1);
    edit(level, "3", "007");
    EXPECT_EQ(page->get_stats()[3].level, 7);
    EXPECT_EQ(text_at("tree_stats", 3, 1), "007");
    // An accepted edit goes straight to the module's tables and marks the branch and the root.
    EXPECT_EQ(module->get_fixed_floor_entity_lists().stats[3].level, 7);
    EXPECT_TRUE(top_row("Fixed Rooms")->is_modified());
    EXPECT_TRUE(tree.root()->is_modified());

    // overlay 10 is captured after the accepted edit, so the final check proves that the rejected
    // edits below wrote nothing.
    const auto overlay10 = project->get_binary(BinaryName::OVERLAY_10);
    const auto attack = page->get_stats()[3].attack;
    EXPECT_EQ(range_box_after([&] { edit(cell<Gtk::CellRendererText>("tree_stats", 4), "3", "300"); }),
              "The value you entered is invalid.\n\nValid values must be in the range [0,255].");
    EXPECT_EQ(page->get_stats()[3].attack, attack);
    EXPECT_EQ(text_at("tree_stats", 3, 4), std::to_string(attack));
    EXPECT_EQ(range_box_after([&] { edit(level, "3", "70000"); }),
              "The value you entered is invalid.\n\nValid values must be in the range [0,65535].");
    // Text that is not a number is dropped without a box, and the old level stays.
    edit(level, "3", "twelve");
    EXPECT_EQ(page->get_stats()[3].level, 7);
    EXPECT_EQ(project->get_binary(BinaryName::OVERLAY_10), overlay10);
}

TEST_F(FixedRoomsPageTest, ATrapFlagToggleChangesOnlyItsBit) {
    open();
    build_page();
    notebook().set_current_page(1);
    const uint8_t before = page->get_tiles()[5].trap_data;
    const bool shown = value_at<bool>("tree_tiles", 5, 5);
    // Column 5 shows bit 3 of trap_data, the mask 0x08.
    EXPECT_EQ(shown, ((before >> 3) & 1) != 0);
    toggle(cell<Gtk::CellRendererToggle>("tree_tiles", 5), "5");
    // Only that bit changes, in the page's copy and in the module's tiles table alike.
    EXPECT_EQ(page->get_tiles()[5].trap_data, before ^ 0x08);
    EXPECT_EQ(value_at<bool>("tree_tiles", 5, 5), !shown);
    EXPECT_EQ(module->get_fixed_floor_entity_lists().tiles[5].trap_data, before ^ 0x08);

    const uint8_t flags = page->get_tiles()[5].flags;
    // Column 11 maps to bit 0 of flags, another byte of the same tile row.
    toggle(cell<Gtk::CellRendererToggle>("tree_tiles", 11), "5");  // flag bit 0
    EXPECT_EQ(page->get_tiles()[5].flags, flags ^ 0x01);
}

TEST_F(FixedRoomsPageTest, NameCellsTakeTheIndexInBracketsOfEitherMark) {
    open();
    build_page();
    notebook().set_current_page(3);
    auto& monster = cell<Gtk::CellRendererText>("tree_monsters", 1);
    // An index can be given as "(#N)" or taken from a full name ending in "($N)". Either way, the
    // number after the mark is what gets stored.
    edit(monster, "6", "(#12)");
    EXPECT_EQ(page->get_monsters()[6].md_idx, 12);
    EXPECT_EQ(text_at("tree_monsters", 6, 2), page->get_monster_names().at(12));
    edit(monster, "6", page->get_monster_names().at(25));
    EXPECT_EQ(page->get_monsters()[6].md_idx, 25);
    // Text without a bracketed index leaves the value as it was.
    edit(monster, "6", "Some name without a number");
    EXPECT_EQ(page->get_monsters()[6].md_idx, 25);

    notebook().set_current_page(2);
    auto& item = cell<Gtk::CellRendererText>("tree_items", 1);
    // The number after "$" is read in decimal: "$1450" stores 1450.
    edit(item, "7", "Anything ($1450)");
    EXPECT_EQ(page->get_items()[7].item_id, 1450);
    // An index with no item behind it is refused, and the module keeps 1450.
    edit(item, "7", "(#1500)");  // no such item
    EXPECT_EQ(page->get_items()[7].item_id, 1450);
    EXPECT_EQ(module->get_fixed_floor_entity_lists().items[7].item_id, 1450);
}

TEST_F(FixedRoomsPageTest, AKindChangeShowsItsStatsAfterTheNextFillAndThenGoToStatsWorks) {
    open();
    build_page();
    notebook().set_current_page(3);
    // Monster spawn 1 is an ordinary enemy: no stats, and going to them does nothing.
    view("tree_monsters").get_selection()->select(Gtk::TreeModel::Path("1"));
    // Column 7 says whether a spawn has stats to go to. Without them, the go-to button stays on
    // tab 3.
    EXPECT_FALSE(value_at<bool>("tree_monsters", 1, 7));
    test::find_child<Gtk::Button>(*page, "btn_monsters_goto_stats")->clicked();
    EXPECT_EQ(notebook().get_current_page(), 3);

    // The choice row equals the enum value, so ENEMY_STRONG's value picks that kind.
    choose("tree_monsters", 2, 1, static_cast<int>(MonsterSpawnType::ENEMY_STRONG));
    EXPECT_EQ(page->get_monsters()[1].enemy_settings, MonsterSpawnType::ENEMY_NORMAL)
        << "the change waits for the main loop";
    // The combo's change is applied from the main loop, so nothing changes until the loop runs.
    lxtest::drain_main_loop();
    EXPECT_EQ(page->get_monsters()[1].enemy_settings, MonsterSpawnType::ENEMY_STRONG);
    EXPECT_EQ(text_at("tree_monsters", 1, 4), "2: Enemy with own stats");
    // The stats columns are worked out when the table is filled, so until the next fill they still
    // read as they did before the kind changed.
    EXPECT_FALSE(value_at<bool>("tree_monsters", 1, 7)) << "until the table is filled again";
    EXPECT_EQ(text_at("tree_monsters", 1, 6), "n/a");

    // Leaving the tab and coming back fills the monsters table again.
    notebook().set_current_page(0);
    notebook().set_current_page(3);
    const int stats_entry = page->get_monsters()[1].stats_entry;
    EXPECT_TRUE(value_at<bool>("tree_monsters", 1, 7));
    EXPECT_EQ(text_at("tree_monsters", 1, 6), module->desc_fixed_floor_stats(stats_entry, page->get_stats()[stats_entry]));
    view("tree_monsters").get_selection()->select(Gtk::TreeModel::Path("1"));
    test::find_child<Gtk::Button>(*page, "btn_monsters_goto_stats")->clicked();
    // With stats present, the button goes to tab 4 and selects the row whose number is
    // stats_entry.
    EXPECT_EQ(notebook().get_current_page(), 4);
    EXPECT_EQ(selected_row("tree_stats"), stats_entry);

    // The stats choice of an entry with stats.
    choose("tree_monsters", 3, 1, 9);
    lxtest::drain_main_loop();
    EXPECT_EQ(page->get_monsters()[1].stats_entry, 9);
    EXPECT_EQ(module->get_fixed_floor_entity_lists().monsters[1].stats_entry, 9);
}

TEST_F(FixedRoomsPageTest, EntityCombosAndGoToButtonsFollowTheChosenRows) {
    open();
    build_page();
    // Tile choice row 4 stores tile_id 4, and after the main loop runs the tile description in
    // column 4 follows it.
    choose("tree_entities", 1, 1, 4);  // entity 3's tile := 4
    lxtest::drain_main_loop();
    EXPECT_EQ(page->get_entities()[3].tile_id, 4);
    EXPECT_EQ(text_at("tree_entities", 1, 1), "Tile 4");
    EXPECT_EQ(text_at("tree_entities", 1, 4), "(Floor, Wonder Tile, Vis.)");
    EXPECT_EQ(module->get_fixed_floor_entity_lists().entities[3].tile_id, 4);

    view("tree_entities").get_selection()->select(Gtk::TreeModel::Path("1"));
    // The go-to button selects the items row whose number equals the entity's item_id.
    test::find_child<Gtk::Button>(*page, "btn_entities_goto_item")->clicked();
    EXPECT_EQ(notebook().get_current_page(), 2);
    EXPECT_EQ(selected_row("tree_items"), page->get_entities()[3].item_id);
    notebook().set_current_page(0);
    view("tree_entities").get_selection()->unselect_all();
    // With no entity selected, the button leaves the tab as it is.
    test::find_child<Gtk::Button>(*page, "btn_entities_goto_monster")->clicked();
    EXPECT_EQ(notebook().get_current_page(), 0);
}

TEST_F(FixedRoomsPageTest, AnIndexPastItsTableReadsUnknownAndTheRowStaysEditable) {
    // Overlay 29's tables are rewritten before the project opens, so the page's first read already
    // sees entity 3 with indices of 999 and monster spawn 1 with md 60000 and stats entry 250.
    open([](nds::Rom& rom) {
        const auto data = lanternox_files::get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
        auto overlay29 = rom.overlay(29).data;
        auto entities = lanternox_files::HardcodedFixedFloorTables::get_entity_spawn_table(overlay29, *data);
        entities[3] = {.tile_id = 999, .item_id = 999, .monster_id = 999};
        lanternox_files::HardcodedFixedFloorTables::set_entity_spawn_table(overlay29, entities, *data);
        auto monsters = lanternox_files::HardcodedFixedFloorTables::get_monster_spawn_list(overlay29, *data);
        monsters[1] = {.md_idx = 60000, .stats_entry = 250, .enemy_settings = MonsterSpawnType::ALLY_HELP};
        lanternox_files::HardcodedFixedFloorTables::set_monster_spawn_list(overlay29, monsters, *data);
        rom.set_overlay(29, std::move(overlay29));
    });
    build_page();
    EXPECT_EQ(text_at("tree_entities", 1, 4), UNKNOWN);
    EXPECT_EQ(text_at("tree_entities", 1, 5), UNKNOWN);
    EXPECT_EQ(text_at("tree_entities", 1, 6), UNKNOWN);
    // Clicking with nothing selected must do nothing, before the real click below.
    test::find_child<Gtk::Button>(*page, "btn_entities_goto_tile")->clicked();  // nothing selected
    view("tree_entities").get_selection()->select(Gtk::TreeModel::Path("1"));
    test::find_child<Gtk::Button>(*page, "btn_entities_goto_tile")->clicked();
    EXPECT_EQ(notebook().get_current_page(), 1);
    // The page still switches to the tiles tab, but it selects no row, because tile 999 has none.
    EXPECT_FALSE(selected_row("tree_tiles"));
    notebook().set_current_page(0);
    // A valid choice on the same row still works and replaces the unknown description.
    choose("tree_entities", 1, 1, 0);
    lxtest::drain_main_loop();
    EXPECT_EQ(page->get_entities()[3].tile_id, 0);
    EXPECT_EQ(text_at("tree_entities", 1, 4), "(Floor)");

    notebook().set_current_page(3);
    EXPECT_EQ(text_at("tree_monsters", 1, 2), "??" "? ($60000)");
    EXPECT_EQ(text_at("tree_monsters", 1, 6), "???");
    // The row stays editable: a valid index replaces the unknown one.
    edit(cell<Gtk::CellRendererText>("tree_monsters", 1), "1", "(#3)");
    EXPECT_EQ(page->get_monsters()[1].md_idx, 3);
}

TEST_F(FixedRoomsPageTest, TablesThatCannotBeReadFailTheConstructionCleanly) {
    open();
    // Overlay 29 cut short: its tables cannot be read. The failure comes out of create() once the
    // widget is whole: no GLib critical is logged (the fixture fails the test on one).
    project->modify_binary(BinaryName::OVERLAY_29, [](std::vector<uint8_t>& overlay) { overlay.resize(16); });
    EXPECT_THROW(LxDungeonFixedRoomsPage::create(*module, ItemData(0)), lanternox_files::Error);
}

}  // namespace
}  // namespace lanternox
