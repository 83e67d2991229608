/*
 * Tests the item sort keys page, which edits one list of 16-bit keys per language, with one key
 * per item id. open stores English keys through the module and then shows the page, and with_key
 * answers the insert/remove key dialog through ModalSteps while recording any message box as
 * "title|text". The tests show rows sorted by key, then by name bytes, then by id. Edits outside 0
 * to 65535 are refused, inserting or removing a key shifts every key at or above it, and a key
 * that items still use is not removed.
 */
#include "lanternox/module/moves_items/widget/item_keys_page.h"

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/spinbutton.h>

#include <string>
#include <utility>
#include <vector>

#include "lanternox/core/locale/string_type.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox_files/monster/val_list.h"
#include "lanternox_files/str/str.h"
#include "moves_items_fixture.h"

namespace lanternox {
namespace {

using moves_items::LxMovesItemsItemKeysPage;
using Keys = std::vector<uint16_t>;
using Rows = std::vector<std::pair<int64_t, int64_t>>;  // (key, item id) top to bottom

constexpr const char* ENGLISH = "en-US";

class ItemKeysPageTest : public test::MovesItemsTest {
protected:
    LxMovesItemsItemKeysPage& open(const Keys& keys) {
        // The keys are stored before the page is shown, so the page reads them when it loads.
        module->set_i2n(ENGLISH, keys);
        auto& shown = show<LxMovesItemsItemKeysPage>(keys_row());
        return shown;
    }
    // Runs a key-dialog button: types `key` into the spin button once the dialog shows and
    // answers it with `response`; returns the text of a message box that followed, "" if none.
    std::string with_key(const std::string& button, const std::string& key, int response = Gtk::RESPONSE_OK) {
        auto& keys_page = dynamic_cast<LxMovesItemsItemKeysPage&>(*page);
        std::string seen;
        test::DialogDriver boxes([&](Gtk::MessageDialog& dialog) {
            seen = dialog.get_title() + "|" + dialog.property_text().get_value();
        });
        // One step sets the spin text once the key dialog shows and then answers it with
        // `response`; the check below expects that step to have run exactly once.
        test::ModalSteps steps({test::answer(keys_page.key_dialog(), response,
                                             [&] { keys_page.key_spin().set_text(key); })});
        child<Gtk::Button>(button).clicked();
        test::process_pending();
        EXPECT_EQ(steps.steps_done(), 1u);
        return seen;
    }
    Keys stored() { return module->get_i2n(ENGLISH); }
    std::string name(size_t id) { return project->get_string_provider()->get_value(StringType::ITEM_NAMES, id); }
};

TEST_F(ItemKeysPageTest, TheSortKeysEntryComesBeforeTheItems) {
    EXPECT_EQ(keys_row().entry().name, "Item Sort Keys");
    EXPECT_EQ(keys_row().entry().view_class->name(), "LxMovesItemsItemKeysPage");
    // Item rows follow the keys entry, and the first row's label begins with the four-digit id
    // "#0000: ".
    EXPECT_EQ(row("Items", 0).entry().name.substr(0, 7), "#0000: ");
    // The demo's first language has 1400 keys, two items per key; the second 1398.
    EXPECT_EQ(stored().size(), 1400u);
    EXPECT_EQ(stored()[3], 1);
    EXPECT_EQ(module->get_i2n("fr-FR").size(), 1398u);
    EXPECT_ANY_THROW(module->get_i2n("xx-XX"));
}

TEST_F(ItemKeysPageTest, RowsAreSortedByKeyThenNameThenId) {
    // Items 0 and 2 share a key: their names decide, byte by byte.
    auto strings = project->get_string_provider()->get_model();
    const size_t names_at = project->get_string_provider()->get_index(StringType::ITEM_NAMES, 0);
    strings->strings[names_at + 0] = "b";
    strings->strings[names_at + 2] = "\xc3\x89";  // "É" sorts after every ASCII letter
    auto& keys_page = open({5, 3, 5});
    // Keys {5, 3, 5} give item 1 (key 3) first; items 0 and 2 tie on 5, and "b" sorts before the
    // two-byte name. After item 2 is renamed "a", on_lang_changed reloads the rows and the tie
    // flips.
    EXPECT_EQ(keys_page.shown_rows(), (Rows{{3, 1}, {5, 0}, {5, 2}}));
    strings->strings[names_at + 2] = "a";
    keys_page.on_lang_changed();
    EXPECT_EQ(keys_page.shown_rows(), (Rows{{3, 1}, {5, 2}, {5, 0}}));
    test::screenshot(*window, "moves_items_item_keys");
}

TEST_F(ItemKeysPageTest, EditingAKeyStoresItAndMovesTheRow) {
    auto& keys_page = open({1, 3, 4});
    auto& renderer = *dynamic_cast<Gtk::CellRendererText*>(
        test::find_child<Gtk::TreeView>(*page, "tree")->get_column(0)->get_first_cell());
    auto edit = [&](const char* path, const char* text) {
        return box_after([&] { g_signal_emit_by_name(renderer.gobj(), "edited", path, text); });
    };
    // Path "2" is the third shown row; with keys {1, 3, 4} that row is item 2, so key 0 moves it
    // to the top, marks the language's file modified, and adds "*" to the page and branch labels.
    EXPECT_EQ(edit("2", "0"), "");
    EXPECT_EQ(stored(), (Keys{1, 3, 0}));
    EXPECT_EQ(keys_page.shown_rows(), (Rows{{0, 2}, {1, 0}, {3, 1}}));
    EXPECT_EQ(label(keys_row()), "*Item Sort Keys");
    EXPECT_EQ(label(branch("Items")), "*Items");
    EXPECT_TRUE(project->is_modified("BALANCE/sort_i2n_en.bin"));

    // Text that is not a number is ignored without a box, while numbers outside 0 to 65535 give
    // the range message; neither changes the stored keys.
    EXPECT_EQ(edit("0", "abc"), "");
    EXPECT_EQ(edit("0", "65536"), "The value you entered is invalid.\n\nValid values must be in the range [0,65535].");
    EXPECT_EQ(edit("0", "-1"), "The value you entered is invalid.\n\nValid values must be in the range [0,65535].");
    EXPECT_EQ(stored(), (Keys{1, 3, 0}));
}

TEST_F(ItemKeysPageTest, InsertAndRemoveShiftTheKeysAbove) {
    auto& keys_page = open({1, 3, 4});
    // Inserting 3 into {1, 3, 4} raises every key of 3 or more by one, giving {1, 4, 5}; removing
    // 3 lowers them back; a cancelled dialog changes nothing and leaves the dialog hidden.
    EXPECT_EQ(with_key("btn_insert", "3"), "");
    EXPECT_EQ(stored(), (Keys{1, 4, 5}));
    EXPECT_EQ(with_key("btn_remove", "3"), "");
    EXPECT_EQ(stored(), (Keys{1, 3, 4}));
    EXPECT_EQ(with_key("btn_insert", "1", Gtk::RESPONSE_CANCEL), "");
    EXPECT_EQ(stored(), (Keys{1, 3, 4}));
    EXPECT_FALSE(keys_page.key_dialog().get_visible());
}

TEST_F(ItemKeysPageTest, AKeyStillInUseIsNotRemoved) {
    // All 14 items use key 2 except items 7 and 12, which use key 4; naming item 12 "aa" and item
    // 7 "zz" puts 12 first in the error message.
    Keys keys(14, 2);
    keys[7] = 4;
    keys[12] = 4;
    auto strings = project->get_string_provider()->get_model();
    const size_t names_at = project->get_string_provider()->get_index(StringType::ITEM_NAMES, 0);
    strings->strings[names_at + 7] = "zz";
    strings->strings[names_at + 12] = "aa";
    open(keys);
    // In the list's order: by name, then id.
    EXPECT_EQ(with_key("btn_remove", "4"), "Error removing key.|This key is still used by these items: 12, 7.");
    EXPECT_EQ(stored(), keys);
}

TEST_F(ItemKeysPageTest, KeysCannotLeaveTheirRangeAndAnEmptyListOffersNothing) {
    open({1, 65535, 7});
    // Inserting 7 would push the key 65535 to 65536, so the page shows the range error with its
    // title and stores nothing.
    EXPECT_EQ(with_key("btn_insert", "7"), "Lanternox - Value out of range|The value you entered is invalid.\n\nValid "
                                           "values must be in the range [0,65535].");
    EXPECT_EQ(stored(), (Keys{1, 65535, 7}));

    // With an empty list there is no largest key, so neither button opens the key dialog.
    module->set_i2n(ENGLISH, {});
    dynamic_cast<LxMovesItemsItemKeysPage&>(*page).on_lang_changed();
    // No dialog shows: there is no largest key to choose from.
    test::ModalSteps none({test::answer(dynamic_cast<LxMovesItemsItemKeysPage&>(*page).key_dialog(), Gtk::RESPONSE_OK)});
    child<Gtk::Button>("btn_insert").clicked();
    child<Gtk::Button>("btn_remove").clicked();
    test::process_pending();
    EXPECT_EQ(none.steps_done(), 0u);
    EXPECT_TRUE(stored().empty());
}

TEST_F(ItemKeysPageTest, FixFillsTheListUpToEveryItem) {
    // The French list has 1398 keys for 1400 items; the btn_fix button appends key 0 for the two
    // missing items, and a second click adds nothing.
    open(module->get_i2n("fr-FR"));
    auto fix = [&] {
        return box_after([&] { child<Gtk::Button>("btn_fix").clicked(); });
    };
    const Keys before = stored();
    ASSERT_EQ(before.size(), 1398u);
    EXPECT_EQ(fix(), "Keys have now been added for all the 1400 items.");
    Keys expected = before;
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(fix(), "Keys have now been added for all the 1400 items.");
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(dynamic_cast<LxMovesItemsItemKeysPage&>(*page).shown_rows().size(), 1400u);
}

TEST_F(ItemKeysPageTest, TheKeySpinStaysWithinTheKeys) {
    // The spin button is held between 0 and the largest key, 5: "9" becomes "5", text and
    // negatives become "0", and "4" is kept.
    auto& keys_page = open({5, 3, 1});
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"9", "5"}, Case{"abc", "0"}, Case{"-3", "0"}, Case{"4", "4"}}) {
        keys_page.key_spin().set_text(c.typed);
        keys_page.on_id_key_add_remove_value_changed();
        EXPECT_EQ(keys_page.key_spin().get_text(), c.shown) << c.typed;
    }
}

TEST_F(ItemKeysPageTest, EachLanguageHasItsOwnList) {
    auto& keys_page = open({9, 9});
    auto& languages = child<Gtk::ComboBox>("cb_lang");
    EXPECT_EQ(keys_page.current_language(), ENGLISH);
    // Choosing the second language shows its own 1398 rows and leaves the English list {9, 9} as
    // it was.
    languages.set_active(1);
    EXPECT_EQ(keys_page.current_language(), "fr-FR");
    EXPECT_EQ(keys_page.shown_rows().size(), 1398u);
    EXPECT_EQ(module->get_i2n(ENGLISH), (Keys{9, 9}));
}

}  // namespace
}  // namespace lanternox
