/*
 * Tests for the item lists of a floor page. They drive the page through its handler methods and
 * through signals emitted on its cells, then check both the tree stores and the floor's stored
 * item data. FloorItemsTest adds helpers over FloorPageFixture: reading a tree's id column,
 * turning an id into its row path, emitting "edited" on a text cell, and copying the floor's item
 * map into a std::map. Each test calls open() and then build_page() before it uses these helpers,
 * because they read through the page the fixture holds. Refusals are checked with box_after, which
 * returns the shown box's message first and its title second.
 */
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/liststore.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "floor_page_fixture.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox/support/modal_steps.h"
#include "lanternox/support/widget_lookup.h"
#include "lanternox/module/dungeon/widget/floor_page.h"
#include "lanternox_files/dungeon_data/item_spawn_list.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox {
namespace {

using dungeon::FloorEditItemList;
using dungeon::FloorViewInfo;
using dungeon::LxDungeonFloorPage;
namespace lf = lanternox_files;

// Positions of the item tables.
constexpr size_t THROWN_ROCK = 1;
// These indices are passed as the table argument of the page's per-table handlers and of
// get_item_completion; FOODS is the table shown in item_cat_foods_tree.
constexpr size_t FOODS = 3;

class FloorItemsTest : public test::FloorPageFixture {
protected:
    // Reads column 0 of every row as an int, in the store's row order, so a test can compare it
    // with an expected sequence that is not sorted.
    std::vector<int> ids(const std::string& tree_id) {
        std::vector<int> found;
        for (const auto& row : store(tree_id)->children()) {
            int id = 0;
            row.get_value(0, id);
            found.push_back(id);
        }
        return found;
    }
    // Row index of the first row holding `id`. For the foods ids {70, 69, 71}, id 69 gives 1. An
    // absent id throws, so a test fails at once instead of editing a wrong row.
    int row_of(const std::string& tree_id, int id) {
        const auto all = ids(tree_id);
        const auto found = std::find(all.begin(), all.end(), id);
        if (found == all.end()) throw std::logic_error("no row for " + std::to_string(id));
        return static_cast<int>(found - all.begin());
    }
    // The handlers and Gtk::TreeModel::Path take the row as a string path, for example "1".
    std::string path(const std::string& tree_id, int id) { return std::to_string(row_of(tree_id, id)); }
    // Emits "edited" as if the user had finished typing `text` into row `row`. The first cell of
    // the column must be a CellRendererText, or the cast yields null.
    static void edit(Gtk::TreeView& tree, int column, const std::string& row, const std::string& text) {
        auto* renderer = dynamic_cast<Gtk::CellRendererText*>(tree.get_column(column)->get_first_cell());
        g_signal_emit_by_name(renderer->gobj(), "edited", row.c_str(), text.c_str());
    }
    // Copied into a map keyed by item id so that contains() and at() can look an item up by its
    // id.
    std::map<uint16_t, uint16_t> stored_items() {
        const auto& items = floor().floor_items.items;
        return {items.begin(), items.end()};
    }
};

TEST_F(FloorItemsTest, SwitchingListsWritesNothingAndKeepsEachCompletionOnce) {
    open();
    // In dungeon 4, floor 0 of the demo project, the tests below rely on the foods order 70, 69,
    // 71, with 70 guaranteed.
    build_page(4, 0);
    // Category 7 is never shown; the money and link box categories are.
    EXPECT_EQ(ids("item_categories_tree"), (std::vector<int>{0, 2, 3, 6, 9, 10}));
    // Rows keep the stored order rather than being sorted by id.
    EXPECT_EQ(ids("item_cat_foods_tree"), (std::vector<int>{70, 69, 71}));
    // Item 70 is guaranteed, and a guaranteed row shows the weight 0 in column 4.
    EXPECT_EQ(text_at("item_cat_foods_tree", 0, 4), "0");
    // Page 2 of the floor notebook holds the item lists; the screenshot is taken with it showing.
    child<Gtk::Notebook>("floor_notebook").set_current_page(2);
    test::screenshot(*window, "floor_items");
    auto& lists = child<Gtk::Notebook>("item_list_notebook");
    // Two passes over all six list tabs. Showing a list must not write anything back, which the
    // empty set of modified paths confirms.
    for (int round = 0; round < 2; ++round) {
        for (int list = 0; list < 6; ++list) lists.set_current_page(list);
    }
    lists.set_current_page(0);
    EXPECT_TRUE(project->get_modified_paths().empty());
    // The page remembers the list tab in a static member, so ending on tab 0 leaves FLOOR stored
    // there.
    EXPECT_EQ(LxDungeonFloorPage::last_open_tab_item_lists, FloorEditItemList::FLOOR);
    // Each completion list offers its category's items once: the foods are the items 69 to 119.
    const auto foods = page->get_item_completion(FOODS);
    // Items 69 to 119 inclusive make 51 entries.
    ASSERT_EQ(foods.size(), 51u);
    // The labels end with the id padded to three digits.
    EXPECT_TRUE(foods.front().ends_with("(#069)")) << foods.front();
    // Equal sizes mean no label appears twice, even after the repeated tab switches above.
    EXPECT_EQ(std::set<std::string>(foods.begin(), foods.end()).size(), foods.size());
    // Reading the completions leaves the table's rows unchanged.
    EXPECT_EQ(ids("item_cat_foods_tree"), (std::vector<int>{70, 69, 71}));
    // Tab 3 is remembered across pages: the page for floor (1, 0) opens on it and edits that
    // floor's buried_items.
    lists.set_current_page(3);
    build_page(1, 0);
    EXPECT_EQ(child<Gtk::Notebook>("item_list_notebook").get_current_page(), 3);
    EXPECT_EQ(&page->get_current_item_list(), &floor().buried_items);
}

TEST_F(FloorItemsTest, TheFirstWriteDropsWhatThePageDoesNotShowAndPlacesMoneyAndLinkBox) {
    open();
    build_page(4, 0);
    // Before any write, the stored data still holds 184, an item of category 7.
    ASSERT_TRUE(stored_items().contains(184));
    // A category weight edit on the row with id 2 is the first write. It rewrites the whole item
    // data from what the page shows.
    page->on_cr_items_cat_weight_edited(path("item_categories_tree", 2), "1");
    const auto items = stored_items();
    EXPECT_FALSE(items.contains(184)) << "category 7";
    EXPECT_FALSE(items.contains(363)) << "a second link box item";
    EXPECT_FALSE(items.contains(364)) << "a second money item";
    // Item 183 is the money item and 362 the link box item; each is stored with the weight 10000.
    EXPECT_EQ(items.at(183), 10000);
    EXPECT_EQ(items.at(362), 10000);
    // The guaranteed food stays guaranteed through the rewrite.
    EXPECT_EQ(items.at(70), lf::GUARANTEED);
    // Category 7 is dropped from the stored categories as well as from the items.
    for (const auto& [category, weight] : floor().floor_items.categories) EXPECT_NE(category, 7);

    // Removing the money category drops its item on the next write.
    child<Gtk::TreeView>("item_categories_tree").get_selection()->select(Gtk::TreeModel::Path(path("item_categories_tree", 6)));
    page->on_item_categories_remove_clicked();
    // The removal writes at once: the money item goes, while the link box item stays.
    EXPECT_FALSE(stored_items().contains(183));
    EXPECT_TRUE(stored_items().contains(362));
    // ... and offers it again in the category cell.
    auto* cell = dynamic_cast<Gtk::CellRendererCombo*>(
        child<Gtk::TreeView>("item_categories_tree").get_column(0)->get_first_cell());
    // The combo cell of column 0 holds, as its model, the categories that can still be chosen.
    ASSERT_NE(cell, nullptr);
    Glib::RefPtr<Gtk::TreeModel> choices = cell->property_model().get_value();
    std::set<int> offered;
    for (const auto& row : choices->children()) {
        int id = 0;
        row.get_value(0, id);
        offered.insert(id);
    }
    // The removed money category is offered again, while category 7 stays hidden.
    EXPECT_TRUE(offered.contains(6));
    EXPECT_FALSE(offered.contains(7));
}

TEST_F(FloorItemsTest, GuaranteedRowsAndWeightsFollowTheirRules) {
    open();
    build_page(4, 0);
    const std::string row69 = path("item_cat_foods_tree", 69);
    // An ordinary weight edit shows the typed value.
    page->on_cat_item_weight_changed(FOODS, row69, "5");
    EXPECT_EQ(text_at("item_cat_foods_tree", row_of("item_cat_foods_tree", 69), 4), "5");
    // Toggling guaranteed on stores GUARANTEED and shows 0 in the weight column.
    page->on_cat_item_guaranteed_toggled(FOODS, row69);
    EXPECT_EQ(text_at("item_cat_foods_tree", row_of("item_cat_foods_tree", 69), 4), "0");
    EXPECT_EQ(stored_items().at(69), lf::GUARANTEED);
    // While the row is guaranteed, a weight edit is ignored.
    page->on_cat_item_weight_changed(FOODS, row69, "8");
    EXPECT_EQ(text_at("item_cat_foods_tree", row_of("item_cat_foods_tree", 69), 4), "0");
    // Toggling guaranteed off does not restore the earlier 5; the row keeps 0.
    page->on_cat_item_guaranteed_toggled(FOODS, row69);
    EXPECT_EQ(text_at("item_cat_foods_tree", row_of("item_cat_foods_tree", 69), 4), "0");

    // Item weights have no upper bound; numbers below 0 and longer than 64 bits are no weights.
    const std::string row71 = path("item_cat_foods_tree", 71);
    // 70000 is above 16 bits and is still taken, since item weights have no upper bound.
    page->on_cat_item_weight_changed(FOODS, row71, "70000");
    EXPECT_EQ(text_at("item_cat_foods_tree", row_of("item_cat_foods_tree", 71), 4), "70000");
    // The three texts are a negative number, a value past 64 bits and a number in exponent form;
    // each leaves the shown 70000 unchanged.
    for (const char* ignored : {"-1", "99999999999999999999", "1e3"}) {
        page->on_cat_item_weight_changed(FOODS, row71, ignored);
        EXPECT_EQ(text_at("item_cat_foods_tree", row_of("item_cat_foods_tree", 71), 4), "70000") << ignored;
    }
    // Category weights are 16-bit.
    auto& categories = child<Gtk::TreeView>("item_categories_tree");
    // Unlike item weights, category weights outside 0..65535 bring up a message box. Column 2 of
    // the tree is the category weight.
    const std::string range = "The value you entered is invalid.\n\nValid values must be in the range [0,65535].";
    EXPECT_EQ(box_after([&] { edit(categories, 2, "0", "70000"); }).first, range);
    EXPECT_EQ(box_after([&] { edit(categories, 2, "0", "-1"); }).first, range);
}

TEST_F(FloorItemsTest, ItemLabelsAndTheRefusalsOfTheTables) {
    open();
    build_page(4, 0);
    const std::string row69 = path("item_cat_foods_tree", 69);
    // When the text holds several "(#n)" groups, the last one names the item: here 75, not 12.
    page->on_cat_item_name_changed(FOODS, row69, "Apple (#12) or rather (#75)");
    EXPECT_EQ(ids("item_cat_foods_tree")[static_cast<size_t>(std::stoi(row69))], 75);
    // Text without a group changes nothing.
    page->on_cat_item_name_changed(FOODS, row69, "no group");
    EXPECT_EQ(ids("item_cat_foods_tree")[static_cast<size_t>(std::stoi(row69))], 75);

    const auto refusal = [&](const std::function<void()>& action) { return box_after(action); };
    // Item 12 lies outside the foods range of 69 to 119, so it is refused with a box.
    EXPECT_EQ(refusal([&] { page->on_cat_item_name_changed(FOODS, row69, "(#12)"); }),
              std::make_pair(std::string("This item does not belong in this category. Please chose another item."),
                             std::string("Invalid item id")));
    // 71 already has a row in this table, so it is refused.
    EXPECT_EQ(refusal([&] { page->on_cat_item_name_changed(FOODS, row69, "(#71)"); }),
              std::make_pair(std::string("This item is already in the list."), std::string("Can not use this item")));
    // Thrown rocks are the items 10 to 19; the demo list holds 10 already.
    while (ids("item_cat_thrown_rock_tree").size() < 10) page->on_cat_item_add_clicked(THROWN_ROCK);
    EXPECT_EQ(ids("item_cat_thrown_rock_tree"), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    // With all ten ids present, an eleventh add is refused.
    EXPECT_EQ(refusal([&] { page->on_cat_item_add_clicked(THROWN_ROCK); }),
              std::make_pair(std::string("All items are already in the list"), std::string("Can not add item.")));

    // Categories: down to one, then refused.
    auto& categories = child<Gtk::TreeView>("item_categories_tree");
    // Removes row 0 until a single category is left.
    while (store("item_categories_tree")->children().size() > 1) {
        categories.get_selection()->select(Gtk::TreeModel::Path("0"));
        page->on_item_categories_remove_clicked();
    }
    EXPECT_EQ(refusal([&] { page->on_item_categories_remove_clicked(); }),
              std::make_pair(std::string("The last category can not be removed."),
                             std::string("Can't remove category.")));

    // Every category listed: adding is refused.
    floor().floor_items.categories.clear();
    for (uint16_t c : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) floor().floor_items.categories.emplace_back(c, 0);
    auto& lists = child<Gtk::Notebook>("item_list_notebook");
    // Switching to another list and back makes the page show the floor list again from the changed
    // stored categories before the add is tried.
    lists.set_current_page(1);
    lists.set_current_page(0);
    EXPECT_EQ(refusal([&] { page->on_item_categories_add_clicked(); }),
              std::make_pair(std::string("All categories are already in the list."),
                             std::string("Can not add category")));
}

TEST_F(FloorItemsTest, AddingACategoryAndChangingOneInItsCellAreStored) {
    open();
    build_page(4, 0);
    // The category ids currently stored on the floor.
    auto stored_categories = [&] {
        std::set<int> found;
        for (const auto& [category, weight] : floor().floor_items.categories) found.insert(category);
        return found;
    };
    // The ids in column 0 of a combo model, which are the categories the cell offers.
    auto offered = [](const Glib::RefPtr<Gtk::TreeModel>& model) {
        std::set<int> found;
        for (const auto& row : model->children()) {
            int id = 0;
            row.get_value(0, id);
            found.insert(id);
        }
        return found;
    };
    auto& categories = child<Gtk::TreeView>("item_categories_tree");
    // The category cell is the combo renderer; every column is searched for it.
    Gtk::CellRendererCombo* name_cell = nullptr;
    for (auto* column : categories.get_columns()) {
        for (auto* cell : column->get_cells()) {
            if (auto* combo = dynamic_cast<Gtk::CellRendererCombo*>(cell)) name_cell = combo;
        }
    }
    ASSERT_NE(name_cell, nullptr);
    // Builds a modal step. The first lambda matches a Dialog titled "Add category", and the second
    // answers that dialog with `response` and reports the step handled.
    auto answer_add = [](int response) {
        return test::ModalSteps::Step{[](Gtk::Window& shown) {
                                          return dynamic_cast<Gtk::Dialog*>(&shown) &&
                                                 shown.get_title() == "Add category";
                                      },
                                      [response](Gtk::Window& shown) {
                                          static_cast<Gtk::Dialog&>(shown).response(response);
                                          return true;
                                      }};
    };

    // Cancelled: nothing changes.
    const auto before = ids("item_categories_tree");
    {
        // The steps object is scoped, so it answers only the dialog opened inside its block.
        // steps_done() equal to 1 shows the dialog appeared and was answered.
        test::ModalSteps steps({answer_add(Gtk::RESPONSE_CANCEL)});
        page->on_item_categories_add_clicked();
        ASSERT_EQ(steps.steps_done(), 1u);
    }
    EXPECT_EQ(ids("item_categories_tree"), before);

    // Added: a new last row, stored, and no longer offered by the category cell.
    {
        // RESPONSE_APPLY is the accepting answer; the dialog's chosen category becomes a new row.
        test::ModalSteps steps({answer_add(Gtk::RESPONSE_APPLY)});
        page->on_item_categories_add_clicked();
        ASSERT_EQ(steps.steps_done(), 1u);
    }
    const auto after = ids("item_categories_tree");
    ASSERT_EQ(after.size(), before.size() + 1);
    const int added = after.back();
    // The new id did not appear in the earlier rows.
    EXPECT_EQ(std::count(before.begin(), before.end(), added), 0);
    EXPECT_TRUE(stored_categories().contains(added));
    // Once a category is listed, the combo no longer offers it.
    EXPECT_FALSE(offered(name_cell->property_model().get_value()).contains(added));

    // The first row changed to a category the cell offers: stored in its place, and the old one
    // is offered instead.
    const int old = after.front();
    auto cell_model = name_cell->property_model().get_value();
    ASSERT_FALSE(cell_model->children().empty());
    // The first category the cell currently offers becomes the replacement.
    const auto chosen = cell_model->children().begin();
    int replacement = 0;
    chosen->get_value(0, replacement);
    // Emits "changed" with path "0" and the chosen iterator, as if the user had picked it in row
    // 0's combo.
    g_signal_emit_by_name(name_cell->gobj(), "changed", "0", chosen.gobj());
    // Polled with test::iterate_until and the 2.0 limit, because the row update may land only
    // after main loop iterations.
    EXPECT_TRUE(test::iterate_until([&] { return ids("item_categories_tree").front() == replacement; }, 2.0));
    EXPECT_TRUE(stored_categories().contains(replacement));
    EXPECT_FALSE(stored_categories().contains(old));
    const auto now_offered = offered(name_cell->property_model().get_value());
    EXPECT_TRUE(now_offered.contains(old));
    EXPECT_FALSE(now_offered.contains(replacement));
}

}  // namespace
}  // namespace lanternox
