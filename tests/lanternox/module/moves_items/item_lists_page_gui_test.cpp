/*
 * Tests the item lists page, which edits the 26 item lists, each holding category weights and
 * per-category item tables. Weights are stored as running totals that end at 10000, and the page
 * shows them as the differences between stored values, reduced by their common divisor. Edits in
 * the cells go through the same "edited" signal a user triggers, message boxes are captured as
 * text, and add dialogs are answered through ModalSteps. The tests cover chance formatting, the
 * weight encoding, special categories, add, rename and remove rules, ids past the item data,
 * completion lists, save and reopen, and ROMs without list 0.
 */
#include "lanternox/module/moves_items/widget/item_lists_page.h"

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treeview.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lanternox/support/modal_steps.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/item/item_list.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "moves_items_fixture.h"

namespace lanternox {
namespace {

using moves_items::LxMovesItemsItemListsPage;
using ItemListsPairs = std::vector<std::pair<uint16_t, uint16_t>>;
using ItemListsTexts = std::vector<std::string>;

constexpr size_t THROWN_PIERCE = 0;  // table of category 0: items 1 to 9 in the demo
constexpr size_t OTHERS = 7;         // table of category 8

class ItemListsPageTest : public test::MovesItemsTest {
protected:
    // Gives list `n` these contents, then shows the page (which starts on list 0).
    LxMovesItemsItemListsPage& open_with(int n, ItemListsPairs categories, ItemListsPairs items) {
        // The list object is changed in the module directly; the page shows list 0, so callers
        // with n other than 0 must call select_list.
        auto list = module->get_item_list(n);
        list->categories = std::move(categories);
        list->items = std::move(items);
        return open_page();
    }
    LxMovesItemsItemListsPage& open_page() { return show<LxMovesItemsItemListsPage>(lists_row()); }
    LxMovesItemsItemListsPage& lists_page() { return dynamic_cast<LxMovesItemsItemListsPage&>(*page); }

    ItemListsTexts column(const std::vector<LxMovesItemsItemListsPage::ShownRow>& rows, bool chances) {
        // Gives the chance text when `chances` is set and the weight text otherwise, one entry per
        // row.
        ItemListsTexts texts;
        for (const auto& row : rows) texts.push_back(chances ? row.chance : row.weight);
        return texts;
    }
    // Types `text` into a weight cell of an item table, as the cell reports it.
    std::string type_weight(size_t table, const char* path, const char* text) {
        // Column 3 of an item table holds the weight cell, and column 1 holds the item name cell
        // used by type_item.
        auto* cell = dynamic_cast<Gtk::CellRendererText*>(
            lists_page().item_tree(table).get_column(3)->get_first_cell());
        return box_after([&] { g_signal_emit_by_name(cell->gobj(), "edited", path, text); });
    }
    std::string type_item(size_t table, const char* path, const char* text) {
        auto* cell = dynamic_cast<Gtk::CellRendererText*>(
            lists_page().item_tree(table).get_column(1)->get_first_cell());
        return box_after([&] { g_signal_emit_by_name(cell->gobj(), "edited", path, text); });
    }
    // "title|text" of the message box `action` brought up, "" when none came.
    std::string titled_box_after(const std::function<void()>& action) {
        std::string seen;
        test::DialogDriver boxes([&](Gtk::MessageDialog& dialog) {
            seen = dialog.get_title() + "|" + dialog.property_text().get_value();
        });
        action();
        test::process_pending();
        return seen;
    }
    ItemListsPairs stored_items(int n) { return module->get_item_list(n)->items; }
    ItemListsPairs stored_categories(int n) { return module->get_item_list(n)->categories; }
    // Returns the stored value for `id`, or -1 when the id is absent.
    static int weight_of(const ItemListsPairs& pairs, uint16_t id) {
        for (const auto& [key, weight] : pairs) {
            if (key == id) return weight;
        }
        return -1;
    }
    void select_row(Gtk::TreeView& view, int row) {
        // Selects the row whose tree path is its row number.
        view.get_selection()->select(Gtk::TreeModel::Path(std::to_string(row)));
    }
};

TEST_F(ItemListsPageTest, TheListsEntryComesFirstAndEveryListHasItsFile) {
    EXPECT_EQ(lists_row().entry().name, "Item Lists");
    EXPECT_EQ(lists_row().entry().view_class->name(), "LxMovesItemsItemListsPage");
    EXPECT_EQ(keys_row().entry().name, "Item Sort Keys");
    EXPECT_EQ(row("Items", 0).entry().view_class->name(), "LxMovesItemsItemPage");
    EXPECT_TRUE(module->has_item_lists());
    // The page knows 26 lists; marking list 3 marks only its own file, list_03.bin, but stars the
    // one "Item Lists" entry and its branch.
    EXPECT_EQ(LxMovesItemsItemListsPage::item_list_names().size(), 26u);

    // Two lists, two files; both mark the one entry.
    module->mark_item_list_as_modified(3);
    EXPECT_TRUE(project->is_modified("TABLEDAT/list_03.bin"));
    EXPECT_FALSE(project->is_modified("TABLEDAT/list_25.bin"));
    EXPECT_EQ(label(lists_row()), "*Item Lists");
    EXPECT_EQ(label(branch("Items")), "*Items");
    module->mark_item_list_as_modified(25);
    EXPECT_TRUE(project->is_modified("TABLEDAT/list_25.bin"));
    EXPECT_NE(module->get_item_list(3), module->get_item_list(25));
    // The same list number gives back the same object each time, and different numbers give
    // different objects.
    EXPECT_EQ(module->get_item_list(3), module->get_item_list(3));
}

TEST_F(ItemListsPageTest, ChancesHaveTwoDecimalsWhenBuiltAndThreeOnALaterLoad) {
    // List 1 of the demo stores its thrown pierce items 1, 2, 3 as 3333, 6666, 10000.
    const ItemListsPairs thirds = {{1, 3333}, {2, 6666}, {3, 10000}};
    auto& lists = open_with(0, {{0, 10000}}, thirds);
    EXPECT_TRUE(lists.shows_editor());
    // The stored 3333, 6666 and 10000 show as the weights 3333, 3333 and 3334, each the difference
    // from the value before it.
    EXPECT_EQ(column(lists.item_rows(THROWN_PIERCE), false), (ItemListsTexts{"3333", "3333", "3334"}));
    EXPECT_EQ(column(lists.item_rows(THROWN_PIERCE), true), (ItemListsTexts{"33.33%", "33.33%", "33.34%"}));
    lists.select_list(1);
    EXPECT_EQ(lists.current_list_id(), 1);
    // After select_list loads the list again, the same chances show three decimals instead of two.
    EXPECT_EQ(column(lists.item_rows(THROWN_PIERCE), true), (ItemListsTexts{"33.330%", "33.330%", "33.340%"}));
    // The names carry the id with three digits.
    EXPECT_EQ(lists.item_rows(THROWN_PIERCE)[0].name,
              project->get_string_provider()->get_value(StringType::ITEM_NAMES, 1) + " (#001)");
    EXPECT_TRUE(lists.item_rows(THROWN_PIERCE)[0].has_icon);
    test::screenshot(*window, "moves_items_item_lists");
}

TEST_F(ItemListsPageTest, EditedWeightsAreStoredThroughTheSpawnWeightEncoding) {
    struct Case {
        const char* name;
        ItemListsPairs items;
        std::vector<const char*> typed;  // one per row, in row order
        ItemListsTexts shown;             // weights after loading
        ItemListsPairs stored;
    };
    const std::vector<Case> cases = {
        {"equal weights, the last forced", {{1, 0}, {2, 0}, {3, 0}}, {"1", "1", "1"}, {"0", "0", "0"},
         {{1, 3333}, {2, 6666}, {3, 10000}}},
        {"the product truncated", {{4, 0}, {5, 0}}, {"57", "43"}, {"0", "0"}, {{4, 5699}, {5, 10000}}},
        {"a gap read back", {{1, 0}, {2, 2500}, {3, 2500}, {4, 10000}}, {}, {"0", "1", "0", "3"},
         {{1, 0}, {2, 2500}, {3, 0}, {4, 10000}}},
        {"all weights 0, 00 among them", {{1, 5000}, {2, 10000}}, {"0", "00"}, {"1", "1"}, {{1, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& lists = open_with(0, {{0, 10000}}, c.items);
        EXPECT_EQ(column(lists.item_rows(THROWN_PIERCE), false), c.shown);
        for (size_t i = 0; i < c.typed.size(); ++i) {
            EXPECT_EQ(type_weight(THROWN_PIERCE, std::to_string(i).c_str(), c.typed[i]), "");
        }
        // Cases with nothing typed make one edit that writes "0" into row 0, so the loaded weights
        // are encoded and stored again.
        if (c.typed.empty()) lists.on_item_weight_edited(THROWN_PIERCE, "0", "0");
        EXPECT_EQ(stored_items(0), c.stored);
    }
    // Texts that are no whole number of 0 or more change nothing.
    auto& lists = open_with(0, {{0, 10000}}, {{1, 5000}, {2, 10000}});
    // Negative numbers, text, fractions, empty text and numbers too large for the parser change
    // nothing and show no box.
    for (const char* typed : {"-1", "abc", "1.5", "", "99999999999999999999999"}) {
        EXPECT_EQ(type_weight(THROWN_PIERCE, "0", typed), "");
        EXPECT_EQ(column(lists.item_rows(THROWN_PIERCE), false), (ItemListsTexts{"1", "1"})) << typed;
    }
    EXPECT_EQ(stored_items(0), (ItemListsPairs{{1, 5000}, {2, 10000}}));
    // Surrounding spaces are accepted: weights 1 and 3 give 25% and 75% and store 2500 and 10000.
    EXPECT_EQ(type_weight(THROWN_PIERCE, "1", " 3 "), "");
    EXPECT_EQ(column(lists.item_rows(THROWN_PIERCE), true), (ItemListsTexts{"25.00%", "75.00%"}));
    EXPECT_EQ(stored_items(0), (ItemListsPairs{{1, 2500}, {2, 10000}}));
}

TEST_F(ItemListsPageTest, MoneyAndTheLinkBoxStoreTheirItemAndTheUnusedCategoryGoes) {
    // Demo list 0 names money and the link box.
    auto& lists = open_page();
    auto money = [&] { return weight_of(stored_items(0), 183); };
    // Setting category row 0 to 4 leaves money (item 183) and the link box (item 362) each stored
    // at 10000, and the last category's running total at 10000.
    lists.on_cr_items_cat_weight_edited("0", "4");
    EXPECT_EQ(money(), 10000);
    EXPECT_EQ(weight_of(stored_items(0), 362), 10000);
    EXPECT_EQ(stored_categories(0).back().second, 10000);

    // List 3 also names category 7 and its item 184, which the page does not show.
    lists.select_list(3);
    EXPECT_NE(weight_of(stored_categories(3), 7), -1);
    for (const auto& row : lists.category_rows()) EXPECT_NE(row.id, 7);
    lists.on_item_weight_edited(THROWN_PIERCE, "0", "2");
    EXPECT_EQ(weight_of(stored_categories(3), 7), -1);
    EXPECT_EQ(weight_of(stored_items(3), 184), -1);
    EXPECT_EQ(weight_of(stored_items(3), 183), 10000);
}

TEST_F(ItemListsPageTest, TheLinkBoxFallsBackToItsCategorysFirstItem) {
    // Without item 362 in the link box category, its first item is placed.
    auto& category = project->load_rom_data()->dungeon_data.item_categories.at(10);
    // Category 10 is cut down to item 363 alone, so the link box category places 363 at 10000.
    category.items = {363};
    auto& lists = open_with(0, {{10, 10000}}, {});
    lists.on_cr_items_cat_weight_edited("0", "1");
    EXPECT_EQ(stored_items(0), (ItemListsPairs{{363, 10000}}));
}

TEST_F(ItemListsPageTest, CategoriesAreAddedRenamedAndRemovedButNeverTheLast) {
    auto& lists = open_with(0, {{0, 10000}}, {{1, 10000}});
    // The choices leave out category 0, which the list holds, and category 7, which is never
    // offered; removing the only category is refused with a box.
    EXPECT_EQ(lists.category_choices(), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(titled_box_after([&] { lists.on_item_categories_remove_clicked(); }),
              "Can't remove category.|The last category can not be removed.");
    EXPECT_EQ(stored_categories(0), (ItemListsPairs{{0, 10000}}));

    // The dialog offers the categories the list lacks, the first chosen.
    test::ModalSteps add({test::answer(lists.category_add_dialog(), Gtk::RESPONSE_APPLY)});
    child<Gtk::Button>("item_categories_add").clicked();
    test::process_pending();
    EXPECT_EQ(add.steps_done(), 1u);
    EXPECT_FALSE(lists.category_add_dialog().get_visible());
    ASSERT_EQ(lists.category_rows().size(), 2u);
    EXPECT_EQ(lists.category_rows()[1].id, 1);
    EXPECT_EQ(lists.category_rows()[1].chance, "0%");
    EXPECT_EQ(stored_categories(0), (ItemListsPairs{{0, 10000}, {1, 0}}));
    EXPECT_EQ(lists.category_choices(), (std::vector<int>{2, 3, 4, 5, 6, 8, 9, 10}));

    // A cancelled dialog adds nothing.
    test::ModalSteps cancel({test::answer(lists.category_add_dialog(), Gtk::RESPONSE_CANCEL)});
    child<Gtk::Button>("item_categories_add").clicked();
    test::process_pending();
    EXPECT_EQ(lists.category_rows().size(), 2u);

    // The renamed row keeps its weight.
    lists.on_cr_items_cat_weight_edited("1", "3");
    lists.on_cr_items_cat_name_changed("1", 9, "Orbs");
    EXPECT_EQ(lists.category_rows()[1].id, 9);
    EXPECT_EQ(lists.category_rows()[1].weight, "3");
    EXPECT_EQ(stored_categories(0), (ItemListsPairs{{0, 2500}, {9, 10000}}));
    EXPECT_EQ(lists.category_choices(), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 10}));

    // Removing row 0 leaves category 9 alone, at 100%.
    select_row(lists.categories_tree(), 0);
    lists.on_item_categories_remove_clicked();
    EXPECT_EQ(stored_categories(0), (ItemListsPairs{{9, 10000}}));
    EXPECT_EQ(lists.category_rows()[0].chance, "100.00%");
}

TEST_F(ItemListsPageTest, EveryCategoryListedLeavesNothingToAdd) {
    ItemListsPairs all;
    // All ten offerable categories are present, so the add button shows a box and no dialog.
    for (uint16_t id : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) all.emplace_back(id, 1000 * (id + 1));
    auto& lists = open_with(0, all, {});
    EXPECT_TRUE(lists.category_choices().empty());
    test::ModalSteps none({test::answer(lists.category_add_dialog(), Gtk::RESPONSE_APPLY)});
    EXPECT_EQ(titled_box_after([&] { lists.on_item_categories_add_clicked(); }),
              "Can not add category|All categories are already in the list.");
    EXPECT_EQ(none.steps_done(), 0u);
    EXPECT_EQ(lists.category_rows().size(), 10u);
}

TEST_F(ItemListsPageTest, ItemsAreChosenByTheirNumberWithinTheirCategory) {
    auto& lists = open_with(0, {{0, 10000}}, {{1, 5000}, {2, 10000}});
    // Item 25 is not in category 0, and item 1 is already in the table; both are refused with a
    // titled box.
    EXPECT_EQ(titled_box_after([&] { lists.on_item_name_edited(THROWN_PIERCE, "0", "Foo (#25)"); }),
              "Invalid item id|This item does not belong in this category. Please chose another item.");
    EXPECT_EQ(titled_box_after([&] { lists.on_item_name_edited(THROWN_PIERCE, "0", "(#1)"); }),
              "Can not use this item|This item is already in the list.");
    EXPECT_EQ(type_item(THROWN_PIERCE, "0", "(#70000)"),
              "This item does not belong in this category. Please chose another item.");
    // Through the cell the same refusals come back as box text; text with no digits inside
    // "(#...)" is ignored silently.
    EXPECT_EQ(type_item(THROWN_PIERCE, "0", "(#2)"), "This item is already in the list.");
    EXPECT_EQ(type_item(THROWN_PIERCE, "0", "(#1)"), "This item is already in the list.");
    EXPECT_EQ(type_item(THROWN_PIERCE, "0", "no number"), "");
    EXPECT_EQ(type_item(THROWN_PIERCE, "0", "(#)"), "");
    EXPECT_EQ(stored_items(0), (ItemListsPairs{{1, 5000}, {2, 10000}}));
    // The last "(#digits)" counts; the row keeps its weight.
    EXPECT_EQ(type_item(THROWN_PIERCE, "1", "A (#25) B (#7)"), "");
    EXPECT_EQ(lists.item_rows(THROWN_PIERCE)[1].id, 7);
    EXPECT_EQ(lists.item_rows(THROWN_PIERCE)[1].weight, "1");
    EXPECT_EQ(stored_items(0), (ItemListsPairs{{1, 5000}, {7, 10000}}));

    // Add takes the first item the table lacks; a table may be emptied.
    lists.on_item_add_clicked(THROWN_PIERCE);
    EXPECT_EQ(lists.item_rows(THROWN_PIERCE).back().id, 2);
    EXPECT_EQ(lists.item_rows(THROWN_PIERCE).back().chance, "0%");
    EXPECT_EQ(stored_items(0), (ItemListsPairs{{1, 5000}, {2, 0}, {7, 10000}}));
    // Removing the selected row 0 three times empties the table, and the stored items with it.
    for (int row = 0; row < 3; ++row) {
        select_row(lists.item_tree(THROWN_PIERCE), 0);
        lists.on_item_remove_clicked(THROWN_PIERCE);
    }
    EXPECT_TRUE(lists.item_rows(THROWN_PIERCE).empty());
    EXPECT_TRUE(stored_items(0).empty());

    // Nine adds fill category 0's nine items, and a tenth add shows a box.
    for (int i = 0; i < 9; ++i) lists.on_item_add_clicked(THROWN_PIERCE);
    EXPECT_EQ(lists.item_rows(THROWN_PIERCE).size(), 9u);
    EXPECT_EQ(titled_box_after([&] { lists.on_item_add_clicked(THROWN_PIERCE); }),
              "Can not add item.|All items are already in the list");
}

TEST_F(ItemListsPageTest, AnIdPastTheItemDataKeepsItsRowWithoutNameOrIcon) {
    // Item 1500 is added to category 8 although it lies past the item data, so its row keeps its
    // id but gets a bare "(#1500)" name and no icon.
    project->load_rom_data()->dungeon_data.item_categories.at(8).items.push_back(1500);
    auto& lists = open_with(0, {{8, 10000}}, {{0, 5000}, {1500, 10000}});
    const auto rows = lists.item_rows(OTHERS);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, 1500);
    EXPECT_EQ(rows[1].name, "(#1500)");
    EXPECT_FALSE(rows[1].has_icon);
    EXPECT_EQ(rows[1].weight, "1");
    // No completion past the bound of item ids.
    EXPECT_EQ(lists.completion(OTHERS).size(), project->load_rom_data()->dungeon_data.item_categories.at(8).items.size() - 1);
    lists.on_item_weight_edited(OTHERS, "1", "3");
    EXPECT_EQ(stored_items(0), (ItemListsPairs{{0, 2500}, {1500, 10000}}));

    // An id below the bound that the item data lacks: no name either.
    module->get_item_p()->item_list.resize(1390);
    auto& shorter = open_with(1, {{8, 10000}}, {{1395, 10000}});
    shorter.select_list(1);
    ASSERT_EQ(shorter.item_rows(OTHERS).size(), 1u);
    EXPECT_EQ(shorter.item_rows(OTHERS)[0].name, "(#1395)");
    EXPECT_FALSE(shorter.item_rows(OTHERS)[0].has_icon);
}

TEST_F(ItemListsPageTest, SwitchingListsKeepsOneCompletionPerItem) {
    auto& lists = open_page();
    const auto& categories = project->load_rom_data()->dungeon_data.item_categories;
    // After switching through several lists, each table's completion still has exactly one unique
    // entry per item of its category, so switching does not pile up entries.
    for (int n : {4, 9, 15, 1, 25}) lists.select_list(n);
    EXPECT_EQ(lists.current_list_id(), 25);
    for (size_t t = 0; t < LxMovesItemsItemListsPage::TABLE_COUNT; ++t) {
        const auto texts = lists.completion(t);
        const auto& members = categories.at(LxMovesItemsItemListsPage::table_kinds()[t].category).items;
        EXPECT_EQ(texts.size(), members.size()) << t;
        EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size()) << t;
    }
}

TEST_F(ItemListsPageTest, EditsAreThereAfterSaveAndReopen) {
    auto& lists = open_page();
    lists.select_list(7);
    // List 7 is edited, and list 8 is only opened; after saving and reopening, both stored lists
    // and the reopened page match what they were before the save.
    lists.on_item_weight_edited(THROWN_PIERCE, "0", "0");
    const auto edited = stored_items(7);
    // Another list opened in between is not changed.
    lists.select_list(8);
    const auto untouched = stored_items(8);
    save_and_reopen();
    EXPECT_EQ(stored_items(7), edited);
    EXPECT_EQ(stored_items(8), untouched);
    auto& reopened = open_page();
    reopened.select_list(7);
    EXPECT_EQ(reopened.item_rows(THROWN_PIERCE)[0].weight, "0");
}

TEST_F(ItemListsPageTest, WithoutTheFirstListTheNotAvailableScreenShows) {
    close_project();
    // The demo is rebuilt without list 0: the module then reports no item lists, the entry still
    // shows, and the page shows its not-available screen instead of the editor.
    lanternox_demo::write_demo_rom(rom_path, {.small = true, .no_item_list_0 = true});
    open_project();
    EXPECT_FALSE(module->has_item_lists());
    EXPECT_EQ(lists_row().entry().name, "Item Lists");
    auto& lists = open_page();
    EXPECT_FALSE(lists.shows_editor());
    test::screenshot(*window, "moves_items_item_lists_na");
}

}  // namespace
}  // namespace lanternox
