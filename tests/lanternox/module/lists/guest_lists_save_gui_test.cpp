// Edits of the recruitment list, the special episode characters and the guest monster tables on
// the expanded demo, saved into the ROM file and read back from a project opened on it again.
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lanternox/module/lists/controller/guest_pokemon_controller.h"
#include "lanternox/module/lists/controller/recruitment_list_controller.h"
#include "lanternox/module/lists/controller/special_pcs_controller.h"
#include "lanternox_files/hardcoded/guest_pokemon.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::ExtraDungeonDataList;
using lanternox_files::GuestPokemonList;

// Pages here are built as controllers from their item tree rows, and the fixture keeps the current
// one so it can be unloaded.
class GuestListsSaveTest : public test::ListsTest {
protected:
    // The expanded demo is chosen in the constructor, before SetUp runs, because the guest page
    // needs its patch to edit anything.
    GuestListsSaveTest() { demo_options.expanded = true; }

    void TearDown() override {
        // The controller is unloaded and dropped before the base TearDown runs.
        if (controller) controller->unload();
        controller.reset();
        ListsTest::TearDown();
    }

    template <typename C>
    C& open_list(const std::string& name) {
        // The previous page is unloaded and its window dropped first, so one controller lives at a
        // time. The final cast throws std::bad_cast if the row builds a different controller type.
        if (controller) controller->unload();
        controller.reset();
        window.reset();
        const ItemTreeEntry entry = child_row(name).entry();
        controller = entry.view_class->create_controller(*module, entry.item_data);
        Gtk::Widget* view = controller->get_view();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 800);
        window->add(*view);
        window->show_all();
        test::process_pending();
        return dynamic_cast<C&>(*controller);
    }
    Gtk::TreeView& tree_view(const char* id) { return *test::find_child<Gtk::TreeView>(*window, id); }
    // Sends a cell's "edited" or "toggled" signal as the tree view does, and lets deferred handlers run.
    void cell_signal(const char* tree_id, int view_column, int row, const char* signal, const std::string& typed = "") {
        // The column's last renderer receives the signal: "edited" carries the row's path and the
        // new text, while "toggled" carries only the path.
        auto* cell = tree_view(tree_id).get_column(view_column)->get_cells().back();
        if (std::string(signal) == "edited") {
            g_signal_emit_by_name(cell->gobj(), signal, std::to_string(row).c_str(), typed.c_str());
        } else {
            g_signal_emit_by_name(cell->gobj(), signal, std::to_string(row).c_str());
        }
        test::process_pending();
    }
    std::string completion_text(const char* store_id, int row) {
        // Reads column 0 of a store from the controller's builder, so an edit can be fed exactly
        // the text the completion offers.
        auto& base = dynamic_cast<lists::ListBaseController&>(*controller);
        auto store = Glib::RefPtr<Gtk::ListStore>::cast_dynamic(base.get_builder_object()->get_object(store_id));
        Glib::ustring text;
        store->children()[static_cast<unsigned>(row)]->get_value(0, text);
        return text.raw();
    }

    std::unique_ptr<AbstractController> controller;
};

// What the three pages edit, as a project reads it.
struct SavedListTables {
    std::tuple<std::vector<uint16_t>, std::vector<uint16_t>, std::vector<uint8_t>> recruitment;
    std::vector<lanternox_files::SpecialEpisodePc> special_pcs;
    std::vector<lanternox_files::GuestPokemon> guests;
    std::vector<lanternox_files::ExtraDungeonDataEntry> extra;

    // Recruitment and special PCs come through the lists module, and the guest and dungeon tables
    // come straight from the ARM9 bytes. The same call therefore serves the working project and a
    // reopened one.
    static SavedListTables of(RomProject& rom, lists::ListsModule& lists) {
        const std::vector<uint8_t> arm9 = rom.get_binary(BinaryName::ARM9);
        const auto data = rom.load_rom_data();
        return {lists.get_recruitment_list(), lists.get_special_pcs(), GuestPokemonList::read(arm9, *data),
                ExtraDungeonDataList::read(arm9, *data)};
    }
    // Defaulted, so all four members must match.
    friend bool operator==(const SavedListTables&, const SavedListTables&) = default;
};

TEST_F(GuestListsSaveTest, EditsOfTheThreePagesSurviveASaveAndReopen) {
    const SavedListTables demo = SavedListTables::of(*project, *module);

    // Recruitment: a level and a location picked from the completion.
    open_list<lists::RecruitmentListController>("Recruitment List");
    // View column 2 edits element 1 of the recruitment tuple and view column 3 edits element 2.
    // The text of completion row 42 is stored as location 42.
    cell_signal("tree", 2, 3, "edited", "77");
    cell_signal("tree", 3, 5, "edited", completion_text("location_store", 42));
    // Special episode: a move by its number and the moveset flag.
    open_list<lists::SpecialPcsController>("Special Episode PCs");
    // View column 4 is move 2 of row 1, and "(5)" is read by the number in its parentheses.
    cell_signal("tree", 4, 1, "edited", "(5)");
    cell_signal("tree", 7, 3, "toggled");
    // Guests: one added, the first removed, a level, a dungeon flag; both tabs shown again.
    open_list<lists::GuestPokemonController>("Guest Pokémon");
    // Adding appends a guest at the end, and removing row 0 shifts every later guest down one, so
    // view row 1 below is the demo's guest 2.
    test::find_child<Gtk::Button>(*window, "btn_guest_pokemon_add")->clicked();
    tree_view("tree_guest_pokemon_data").get_selection()->select(Gtk::TreePath("0"));
    test::find_child<Gtk::Button>(*window, "btn_guest_pokemon_remove")->clicked();
    cell_signal("tree_guest_pokemon_data", 9, 1, "edited", "42");
    cell_signal("tree_extra_dungeon_data", 5, 2, "toggled");
    auto* tabs = test::find_child<Gtk::Notebook>(*window, "nb_sl");
    tabs->set_current_page(1);
    tabs->set_current_page(0);
    test::process_pending();

    const SavedListTables edited = SavedListTables::of(*project, *module);
    auto expected = demo;
    std::get<1>(expected.recruitment)[3] = 77;
    std::get<2>(expected.recruitment)[5] = 42;
    expected.special_pcs[1].move2 = 5;
    expected.special_pcs[3].do_not_fix_entire_moveset = !expected.special_pcs[3].do_not_fix_entire_moveset;
    expected.guests.erase(expected.guests.begin());
    lanternox_files::GuestPokemon added;
    // This is what the add button writes: a default guest with HP, level and IQ set to 1.
    added.hp = added.level = added.iq = 1;
    expected.guests.push_back(added);
    expected.guests[1].level = 42;
    // Removing guest 0 renumbers the dungeons' references. A reference to 0 becomes -1, any
    // positive index drops by one (3 becomes 2), and -1 stays.
    for (auto& dungeon : expected.extra) {
        for (int16_t* index : {&dungeon.guest1_index, &dungeon.guest2_index}) {
            if (*index == 0) *index = -1;
            else if (*index > 0) --*index;
        }
    }
    // View column 5 toggled side01_check of dungeon 2.
    expected.extra[2].side01_check = !expected.extra[2].side01_check;
    EXPECT_EQ(edited, expected);
    for (const char* name : {"Recruitment List", "Special Episode PCs", "Guest Pokémon"}) {
        EXPECT_EQ(label(child_row(name)), std::string("*") + name);
    }
    EXPECT_EQ(label(lists_row()), "*Lists");

    // Writes the ROM file and opens a new project on it, and the assertion stops the test if that
    // failed.
    const auto reopened = save_and_reopen();
    ASSERT_TRUE(reopened);
    auto reopened_lists = std::dynamic_pointer_cast<lists::ListsModule>(reopened->get_module("lists"));
    ASSERT_TRUE(reopened_lists);
    // The saved ROM must still carry the guest patch before its tables are compared with the
    // expected edits.
    ASSERT_TRUE(reopened_lists->has_edit_guest_pokemon());
    EXPECT_EQ(SavedListTables::of(*reopened, *reopened_lists), expected);
}

}  // namespace
}  // namespace lanternox
