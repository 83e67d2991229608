// The guest monster page on the expanded demo (which has the patch that makes its tables
// editable): both tabs, the cells and their ranges, adding and removing guests with the dungeons'
// references fixed, and what reaches ARM9.
#include <gtkmm/button.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/stack.h>
#include <gtkmm/treeview.h>
#include <gtkmm/treeviewcolumn.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lanternox/core/project/string_provider.h"
#include "lanternox/core/locale/string_type.h"
#include "lanternox/module/lists/controller/guest_pokemon_controller.h"
#include "lanternox_files/core/i18n.h"
#include "lanternox_files/hardcoded/guest_pokemon.h"
#include "lanternox_files/md/gender.h"
#include "lanternox_files/md/md.h"
#include "lanternox_files/md/md_handler.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "lists_fixture.h"
#include "lanternox/support/widget_lookup.h"

namespace lanternox {
namespace {

using lanternox_files::ExtraDungeonDataEntry;
using lanternox_files::ExtraDungeonDataList;
using lanternox_files::GuestPokemon;
using lanternox_files::GuestPokemonList;
using lists::GuestPokemonController;

constexpr const char* GUEST_ROW = "Guest Pokémon";

// Builds the exact text of the range message box for an upper bound. The lower bound is 0 in every
// case here, so guest_range_box(100) ends with "[0,100].".
std::string guest_range_box(long long max) {
    return "The value you entered is invalid.\n\nValid values must be in the range [0," + std::to_string(max) + "].";
}

class GuestPageTest : public test::ListsTest {
protected:
    // GuestPlainDemoTest sets this flag back to false to show the page without the patch.
    GuestPageTest() { demo_options.expanded = true; }

    void TearDown() override {
        if (controller) controller->unload();
        controller.reset();
        ListsTest::TearDown();
    }

    // Any earlier controller is unloaded and its window dropped before a new one is built from the
    // item tree row, so only one page lives at a time.
    GuestPokemonController& open_guests() {
        if (controller) controller->unload();
        controller.reset();
        window.reset();
        const ItemTreeEntry entry = child_row(GUEST_ROW).entry();
        controller = entry.view_class->create_controller(*module, entry.item_data);
        Gtk::Widget* view = controller->get_view();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 800);
        window->add(*view);
        window->show_all();
        test::process_pending();
        return dynamic_cast<GuestPokemonController&>(*controller);
    }
    // Valid only after open_guests, since it dereferences the current controller.
    GuestPokemonController& page() { return dynamic_cast<GuestPokemonController&>(*controller); }

    template <typename W>
    W& widget(const char* id) {
        W* found = test::find_child<W>(*window, id);
        // A missing id throws with the id in the message instead of dereferencing null.
        if (!found) throw std::logic_error(std::string("no widget ") + id);
        return *found;
    }
    Glib::RefPtr<Gtk::ListStore> store(const char* id) {
        // Stores come from the controller's builder by id, and cast_dynamic yields an empty
        // pointer if the object is not a ListStore.
        return Glib::RefPtr<Gtk::ListStore>::cast_dynamic(page().get_builder_object()->get_object(id));
    }
    // row and column index the store, so column is a model constant such as G_INDEX, while
    // type_into takes a view column.
    std::string guest_text(int row, int column) {
        Glib::ustring text;
        store("store_tree_guest_pokemon_data")->children()[static_cast<unsigned>(row)]->get_value(column, text);
        return text.raw();
    }
    std::string extra_text(int row, int column) {
        Glib::ustring text;
        store("store_tree_extra_dungeon_data")->children()[static_cast<unsigned>(row)]->get_value(column, text);
        return text.raw();
    }
    size_t guest_rows() { return store("store_tree_guest_pokemon_data")->children().size(); }

    // The "edited" signal of a text cell, as the tree view sends it when the user finishes typing.
    void type_into(const char* tree_id, int view_column, int row, const std::string& typed) {
        // The signal goes to the column's last renderer with the row's path and the typed text,
        // and pending events then run so the write lands.
        auto& view = widget<Gtk::TreeView>(tree_id);
        const auto cells = view.get_column(view_column)->get_cells();
        g_signal_emit_by_name(cells.back()->gobj(), "edited", std::to_string(row).c_str(), typed.c_str());
        test::process_pending();
    }
    // Only the dungeon tab is used here; view_column counts the view's columns.
    void toggle(int view_column, int row) {
        auto& view = widget<Gtk::TreeView>("tree_extra_dungeon_data");
        g_signal_emit_by_name(view.get_column(view_column)->get_cells().back()->gobj(), "toggled",
                              std::to_string(row).c_str());
        test::process_pending();
    }
    // The remove button acts on this selection.
    void select_guest(int row) {
        widget<Gtk::TreeView>("tree_guest_pokemon_data").get_selection()->select(Gtk::TreePath(std::to_string(row)));
    }
    // The text of the message box a call shows; waits for one.
    std::string box_of(const std::function<void()>& call) {
        // The text stays empty if no message box appeared, so a caller expecting a box fails when
        // none is shown.
        std::string seen;
        // The driver hands each message dialog it sees to this handler, which records the dialog's
        // text.
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { seen = dialog.property_text().get_value(); });
        call();
        test::process_pending();
        // The box may appear after the pending events have run, so iteration continues until a
        // text is seen or the bound passes.
        test::iterate_until([&] { return !seen.empty(); }, 5);
        return seen;
    }

    const lanternox_files::Pmd2Data& data() { return *project->load_rom_data(); }
    // The guests are decoded fresh from ARM9 on every call, so they show what the page wrote and
    // not what its stores hold.
    std::vector<GuestPokemon> arm9_guests() { return GuestPokemonList::read(project->get_binary(BinaryName::ARM9), data()); }
    std::vector<ExtraDungeonDataEntry> arm9_extra() {
        return ExtraDungeonDataList::read(project->get_binary(BinaryName::ARM9), data());
    }
    void expect_guest_marks(bool marked) {
        // Marked means a "*" before the guest row's name and before "Lists".
        EXPECT_EQ(label(child_row(GUEST_ROW)), (marked ? "*" : "") + std::string(GUEST_ROW));
        EXPECT_EQ(label(lists_row()), marked ? "*Lists" : "Lists");
    }

    std::unique_ptr<AbstractController> controller;
};

class GuestPlainDemoTest : public GuestPageTest {
protected:
    // Without the expanded option the demo lacks the guest patch.
    GuestPlainDemoTest() { demo_options.expanded = false; }
};

// Unlike number_from_label and monster_from_label, this one reader takes the last group of either
// kind, so "A ($3) then B (#0012)" gives 12. Plain parentheses, as move labels use, give nothing,
// and so do unclosed or empty groups.
TEST(GuestMonsterReference, ReadsTheLastNumberAfterAHashOrADollar) {
    const std::vector<std::pair<std::string, std::optional<long long>>> cases = {
        {"(#12)", 12},
        {"($12)", 12},
        {"Name (Male) ($0012)", 12},
        {"A (#3) then B ($0012)", 12},
        {"A ($3) then B (#0012)", 12},
        {"Move (007)", std::nullopt},
        {"($12", std::nullopt},
        {"(#)", std::nullopt},
        {"12", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(GuestPokemonController::guest_monster_reference(text), expected) << text;
    }
}

TEST_F(GuestPlainDemoTest, WithoutThePatchThePageShowsItsNotAvailablePanel) {
    // The page still opens without the patch, showing box_na in list_stack and writing nothing.
    ASSERT_FALSE(module->has_edit_guest_pokemon());
    open_guests();
    auto& stack = widget<Gtk::Stack>("list_stack");
    EXPECT_EQ(stack.get_visible_child(), test::find_child<Gtk::Widget>(*window, "box_na"));
    EXPECT_FALSE(project->has_modifications());
}

TEST_F(GuestPageTest, BothTabsShowTheTablesAndOpeningWritesNothing) {
    ASSERT_TRUE(module->has_edit_guest_pokemon());
    // The snapshot is taken before opening and compared again after both tabs have been shown.
    const std::vector<uint8_t> arm9 = project->get_binary(BinaryName::ARM9);
    const auto guests = arm9_guests();
    const auto extra = arm9_extra();
    auto& shown = open_guests();
    // With the patch, the stack shows box_list.
    EXPECT_EQ(widget<Gtk::Stack>("list_stack").get_visible_child(), test::find_child<Gtk::Widget>(*window, "box_list"));

    ASSERT_EQ(guest_rows(), guests.size());
    const GuestPokemon& third = guests.at(3);
    // guest_text takes model columns, so these constants name columns of the store.
    EXPECT_EQ(guest_text(3, GuestPokemonController::G_INDEX), "3");
    EXPECT_EQ(guest_text(3, GuestPokemonController::G_UNK1), std::to_string(third.unk1));
    EXPECT_EQ(guest_text(3, GuestPokemonController::G_MONSTER), shown.monster_display_name(third.poke_id));
    EXPECT_EQ(guest_text(3, GuestPokemonController::G_MOVE3), shown.move_display_name(third.moves[2]));
    EXPECT_EQ(guest_text(3, GuestPokemonController::G_EXP), std::to_string(third.exp));
    const std::string move_name = project->get_string_provider()->get_value(StringType::MOVE_NAMES, third.moves[2]);
    // A move label is the move's name followed by its number behind a 0 in plain parentheses.
    EXPECT_EQ(shown.move_display_name(third.moves[2]), move_name + " (0" + std::to_string(third.moves[2]) + ")");

    ASSERT_EQ(store("store_tree_extra_dungeon_data")->children().size(), extra.size());
    // Dungeon rows are labelled with their index and their main dungeon name.
    EXPECT_EQ(extra_text(23, GuestPokemonController::EX_LABEL),
              "23: " + project->get_string_provider()->get_value(StringType::DUNGEON_NAMES_MAIN, 23));
    EXPECT_EQ(extra_text(23, GuestPokemonController::EX_GUEST1), std::to_string(extra[23].guest1_index));
    EXPECT_EQ(extra_text(23, GuestPokemonController::EX_GUEST2), std::to_string(extra[23].guest2_index));

    const size_t room = GuestPokemonList::get_max_entries(data());
    // Free entries are the table's maximum less the guests present, and the demo must have at
    // least one free entry for the add button to be enabled.
    ASSERT_LT(guests.size(), room);
    EXPECT_EQ(widget<Gtk::Label>("label_free_entries_left").get_text(),
              "Free entries left: " + std::to_string(room - guests.size()));
    EXPECT_TRUE(widget<Gtk::Button>("btn_guest_pokemon_add").get_sensitive());
    // The completions hold one row per monster entry and one row per move.
    EXPECT_EQ(store("store_completion_monsters")->children().size(), module->get_monster_md()->entries.size());
    EXPECT_EQ(store("store_completion_moves")->children().size(), module->get_waza_p()->moves.size());

    auto& tabs = widget<Gtk::Notebook>("nb_sl");
    // Showing the other tab and coming back refills the stores, and ARM9 and the marks must stay
    // as they were.
    tabs.set_current_page(1);
    tabs.set_current_page(0);
    test::process_pending();
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), arm9);
    EXPECT_FALSE(project->has_modifications());
    expect_guest_marks(false);
}

TEST_F(GuestPageTest, RemovingAGuestFixesTheDungeonsReferencesToIt) {
    // Three guests, and dungeons referring to each of them and to none.
    const std::vector<GuestPokemon> demo_guests = arm9_guests();
    const std::vector<GuestPokemon> three(demo_guests.begin(), demo_guests.begin() + 3);
    // Three guests and a known reference pattern are written through the module before the page
    // opens, so the page shows them.
    module->set_guest_pokemon_data(three);
    std::vector<ExtraDungeonDataEntry> extra = arm9_extra();
    // All references start at -1, so only the ones set below point at a guest.
    for (auto& dungeon : extra) dungeon.guest1_index = dungeon.guest2_index = -1;
    extra[5].guest1_index = 0;
    extra[0].guest1_index = 0;
    extra[0].guest2_index = 1;
    extra[1].guest1_index = 2;
    extra[1].guest2_index = -1;
    extra[2].guest1_index = 1;
    extra[2].guest2_index = 2;
    module->set_extra_dungeon_data(extra);
    open_guests();

    // While three guests exist: 3 and other text are refused without a message, -1 and 2 taken.
    struct Case {
        const char* typed;
        int16_t expected;
    };
    // Dungeon 5 starts at guest 0, and a refused input keeps the previous value, which is why the
    // first four cases expect 0. extra follows each value so it can serve the comparison after the
    // removal.
    for (const Case& c : {Case{"3", 0}, Case{"-2", 0}, Case{"none", 0}, Case{"99999999999", 0}, Case{"-1", -1},
                          Case{"2", 2}, Case{"0", 0}}) {
        SCOPED_TRACE(c.typed);
        // View column 1 of the dungeon tab edits guest1_index.
        type_into("tree_extra_dungeon_data", 1, 5, c.typed);
        EXPECT_EQ(arm9_extra()[5].guest1_index, c.expected);
        extra[5].guest1_index = c.expected;
    }

    const std::vector<uint8_t> before_remove = project->get_binary(BinaryName::ARM9);
    // With nothing selected, the remove button writes nothing.
    widget<Gtk::TreeView>("tree_guest_pokemon_data").get_selection()->unselect_all();
    widget<Gtk::Button>("btn_guest_pokemon_remove").clicked();
    EXPECT_EQ(project->get_binary(BinaryName::ARM9), before_remove) << "no selection, nothing removed";

    select_guest(1);
    widget<Gtk::Button>("btn_guest_pokemon_remove").clicked();
    test::process_pending();
    // Removing guest 1 keeps guests 0 and 2 in their order.
    EXPECT_EQ(arm9_guests(), (std::vector<GuestPokemon>{three[0], three[2]}));
    ASSERT_EQ(guest_rows(), 2u);
    // Index cells are renumbered to match the new positions.
    EXPECT_EQ(guest_text(0, GuestPokemonController::G_INDEX), "0");
    EXPECT_EQ(guest_text(1, GuestPokemonController::G_INDEX), "1");
    EXPECT_EQ(guest_text(1, GuestPokemonController::G_MONSTER), page().monster_display_name(three[2].poke_id));
    // References to 1 become -1, to 2 become 1; 0 and -1 stay.
    extra[0].guest2_index = -1;
    extra[1].guest1_index = 1;
    extra[2].guest1_index = -1;
    extra[2].guest2_index = 1;
    EXPECT_EQ(arm9_extra(), extra);
    // The dungeon tab's cells show the shifted references as well.
    EXPECT_EQ(extra_text(2, GuestPokemonController::EX_GUEST2), "1");
    EXPECT_EQ(extra_text(0, GuestPokemonController::EX_GUEST1), "0");
    expect_guest_marks(true);
}

TEST_F(GuestPageTest, AddedGuestsAreWrittenUntilTheListIsFull) {
    const auto before = arm9_guests();
    auto& shown = open_guests();
    auto& add = widget<Gtk::Button>("btn_guest_pokemon_add");
    add.clicked();
    test::process_pending();

    // This is what the add button writes: a default guest with HP, level and IQ of 1, shown as
    // monster 0 with move 0.
    GuestPokemon added;
    added.hp = 1;
    added.level = 1;
    added.iq = 1;
    auto expected = before;
    expected.push_back(added);
    EXPECT_EQ(arm9_guests(), expected);
    const int last = static_cast<int>(before.size());
    EXPECT_EQ(guest_text(last, GuestPokemonController::G_INDEX), std::to_string(last));
    EXPECT_EQ(guest_text(last, GuestPokemonController::G_MONSTER), shown.monster_display_name(0));
    EXPECT_EQ(guest_text(last, GuestPokemonController::G_MOVE4), shown.move_display_name(0));
    expect_guest_marks(true);

    // An edit of the new guest is saved with it: the row reads back as monster 0 and move 0.
    type_into("tree_guest_pokemon_data", 9, last, "42");
    // View column 9 is the level.
    expected.back().level = 42;
    EXPECT_EQ(arm9_guests(), expected);

    const size_t room = GuestPokemonList::get_max_entries(data());
    while (add.get_sensitive()) add.clicked();
    test::process_pending();
    EXPECT_EQ(arm9_guests().size(), room);
    EXPECT_EQ(widget<Gtk::Label>("label_free_entries_left").get_text(), "Free entries left: 0");
    // Calling the handler directly gets past the insensitive button, yet the list must still not
    // grow.
    shown.on_guest_pokemon_add_clicked();
    EXPECT_EQ(guest_rows(), room) << "a full list does not grow";

    // Freeing the last row enables adding again and shows one free entry.
    select_guest(static_cast<int>(room) - 1);
    widget<Gtk::Button>("btn_guest_pokemon_remove").clicked();
    test::process_pending();
    EXPECT_TRUE(add.get_sensitive());
    EXPECT_EQ(widget<Gtk::Label>("label_free_entries_left").get_text(), "Free entries left: 1");
    EXPECT_EQ(arm9_guests().size(), room - 1);
}

TEST_F(GuestPageTest, GuestCellsTakeNumbersInTheirRangesAndNamesByTheirNumber) {
    auto& shown = open_guests();
    // All cases edit row 2, and each case builds its expected list from ARM9 as it then is, so the
    // accepted changes add up.
    const int row = 2;
    struct Case {
        const char* name;
        int view_column;
        std::string typed;
        std::string box;  // the range box expected, "" for none
        std::function<void(GuestPokemon&)> change;  // what reaches ARM9; nothing when null
    };
    // The boxes show these bounds: level 100, HP and IQ 999, joined-at and attack 255, unknown 3
    // at 65535, and experience and unknown 1 at 4294967295. Text that is not a number is refused
    // without a box, and spaces around a number are allowed. Monsters are read as
    // guest_monster_reference reads them, and a monster or move number past the loaded data
    // changes nothing and shows no box.
    const std::vector<Case> cases = {
        {"level 101", 9, "101", guest_range_box(100), nullptr},
        {"HP 1000", 8, "1000", guest_range_box(999), nullptr},
        {"IQ 1000", 10, "1000", guest_range_box(999), nullptr},
        {"joined at 256", 3, "256", guest_range_box(255), nullptr},
        {"attack 256", 11, "256", guest_range_box(255), nullptr},
        {"unknown 3 above 16 bits", 15, "65536", guest_range_box(65535), nullptr},
        {"negative experience", 16, "-1", guest_range_box(4294967295), nullptr},
        {"unknown 1 above 32 bits", 1, "4294967296", guest_range_box(4294967295), nullptr},
        {"level as words", 9, "high", "", nullptr},
        {"level 100", 9, "100", "", [](GuestPokemon& g) { g.level = 100; }},
        {"HP 999", 8, " 999 ", "", [](GuestPokemon& g) { g.hp = 999; }},
        {"special defence 255", 14, "255", "", [](GuestPokemon& g) { g.sp_def = 255; }},
        {"experience at 32 bits", 16, "4294967295", "", [](GuestPokemon& g) { g.exp = 4294967295u; }},
        {"monster after a hash", 2, "(#12)", "", [](GuestPokemon& g) { g.poke_id = 12; }},
        {"monster after a dollar", 2, "Someone ($0013)", "", [](GuestPokemon& g) { g.poke_id = 13; }},
        {"monster past the data", 2, "($9999)", "", nullptr},
        {"monster without a number", 2, "Someone", "", nullptr},
        {"move by its number", 5, "(5)", "", [](GuestPokemon& g) { g.moves[1] = 5; }},
        {"move past the data", 5, "(9999)", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = arm9_guests();
        if (c.change) c.change(expected[row]);
        // Cases without a box are typed directly, while the others go through box_of so the
        // message's text is captured.
        if (c.box.empty()) {
            type_into("tree_guest_pokemon_data", c.view_column, row, c.typed);
        } else {
            EXPECT_EQ(box_of([&] { type_into("tree_guest_pokemon_data", c.view_column, row, c.typed); }), c.box);
        }
        // Refused cases leave ARM9 unchanged, and accepted ones change only their own field.
        EXPECT_EQ(arm9_guests(), expected);
    }
    // Cells keep what was typed; the written binary shows the names once the tab is filled again.
    EXPECT_EQ(guest_text(row, GuestPokemonController::G_MONSTER), "Someone ($0013)");
    EXPECT_EQ(guest_text(row, GuestPokemonController::G_MOVE2), "(5)");
    auto& tabs = widget<Gtk::Notebook>("nb_sl");
    tabs.set_current_page(1);
    tabs.set_current_page(0);
    tabs.set_current_page(1);
    test::process_pending();
    // After the refill, the cells show display names built from the stored numbers 13 and 5.
    EXPECT_EQ(guest_text(row, GuestPokemonController::G_MONSTER), shown.monster_display_name(13));
    EXPECT_EQ(guest_text(row, GuestPokemonController::G_MOVE2), shown.move_display_name(5));
}

// Each toggle flips only its own flag of its own dungeon; this is checked after one toggle and
// again after two toggles on different dungeons.
TEST_F(GuestPageTest, DungeonFlagsToggleOneAtATime) {
    open_guests();
    auto expected = arm9_extra();
    toggle(4, 7);  // disable recruiting
    expected[7].disable_recruit = !expected[7].disable_recruit;
    EXPECT_EQ(arm9_extra(), expected);
    toggle(6, 7);  // HLR cleared
    toggle(3, 9);  // HLR uncleared
    expected[7].hlr_cleared = !expected[7].hlr_cleared;
    expected[9].hlr_uncleared = !expected[9].hlr_uncleared;
    EXPECT_EQ(arm9_extra(), expected);
    expect_guest_marks(true);
}

TEST_F(GuestPageTest, ASecondGenderFormIsNamedAfterItsFirst) {
    auto& shown = open_guests();
    // The MD properties are shared, so num_entities is set to half only for the two lookups and
    // restored right after.
    auto& properties = lanternox_files::FileType::MD.properties();
    const auto saved = properties;
    // The expanded demo's second half are the second forms of its first half.
    const size_t half = module->get_monster_md()->entries.size() / 2;
    properties.num_entities = half;
    const std::string first = shown.monster_display_name(12);
    const std::string second = shown.monster_display_name(half + 12);
    properties = saved;

    const std::string name = project->get_string_provider()->get_value(StringType::POKEMON_NAMES, 12);
    const auto female = lanternox_files::_(lanternox_files::gender_print_name(lanternox_files::Gender::FEMALE));
    // The second form is named after entry 12, with the female gender name and its own number
    // after "$".
    EXPECT_EQ(second, name + " (" + female + ") ($" + std::to_string(half + 12) + ")");
    // The first form's label starts with the same name and keeps "($0012)".
    EXPECT_EQ(first.substr(0, name.size() + 2), name + " (");
    EXPECT_NE(first.find("($0012)"), std::string::npos);
}

TEST_F(GuestPageTest, TheHelpExplainsTheColumnsInSixLines) {
    open_guests();
    // Clicking help shows a message box whose text is the controller's static help text.
    const std::string text = box_of([&] { widget<Gtk::Button>("btn_help_extra_dungeon_data").clicked(); });
    EXPECT_EQ(text, GuestPokemonController::extra_dungeon_data_help());
    // Six lines means five line breaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_NE(text.find("\"recruiting enabled\""), std::string::npos);
}

}  // namespace
}  // namespace lanternox
