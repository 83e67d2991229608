#include <gtkmm/cellrenderertext.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/notebook.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "floor_page_fixture.h"
#include "lanternox/support/dialog_driver.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "support/main_loop_marks.h"

namespace lanternox {
namespace {

namespace lf = lanternox_files;

// What one text typed into a number cell leaves: the cell's text, the row's chance, the value in
// the floor and the message box that came ("" for none).
struct TypedCellCase {
    std::string typed;
    std::string cell;
    std::string chance;
    int stored;
    std::string box;
};

const std::string LEVEL_RANGE_BOX = "The value you entered is invalid.\n\nValid values must be in the range [0,255].";

class FloorTypedNumbersTest : public test::FloorPageFixture {
protected:
    // Ends an edit of the text cell in tree column `column` of `row` with `text`, as the cell's
    // editor does, and runs what the edit left for the main loop. The text of the message box that
    // came, or "".
    std::string type_into(const std::string& tree_id, int column, int row, const std::string& text) {
        auto* renderer =
            dynamic_cast<Gtk::CellRendererText*>(child<Gtk::TreeView>(tree_id).get_column(column)->get_first_cell());
        if (!renderer) throw std::logic_error("no text cell in column " + std::to_string(column));
        std::string box;
        test::DialogDriver driver([&](Gtk::MessageDialog& dialog) { box = dialog.property_text().get_value(); });
        g_signal_emit_by_name(renderer->gobj(), "edited", std::to_string(row).c_str(), text.c_str());
        lxtest::drain_main_loop();
        return box;
    }
    int id_in_row(const std::string& tree_id, int row) {
        int id = 0;
        store(tree_id)->get_iter(std::to_string(row))->get_value(0, id);
        return id;
    }
    int row_with_id(const std::string& tree_id, int id) {
        const int rows = static_cast<int>(store(tree_id)->children().size());
        for (int row = 0; row < rows; ++row) {
            if (id_in_row(tree_id, row) == id) return row;
        }
        throw std::logic_error("no row for " + std::to_string(id));
    }
};

// A typed weight is read once: the cell shows the number it read, the chance and the floor follow
// that number, and text that is no weight leaves all three as they were.
TEST_F(FloorTypedNumbersTest, AnItemWeightCellKeepsTheNumberItRead) {
    open();
    build_page(4, 0);
    const std::string foods = "item_cat_foods_tree";
    constexpr int WEIGHT = 4;  // the tree's and the store's column
    constexpr int CHANCE = 3;
    // Item 69 against item 71 at weight 5, every other food at 0: item 69 stores its share of 10000.
    const int row69 = row_with_id(foods, 69);
    const int rows = static_cast<int>(store(foods)->children().size());
    for (int row = 0; row < rows; ++row) type_into(foods, WEIGHT, row, id_in_row(foods, row) == 71 ? "5" : "0");

    const std::vector<TypedCellCase> cases = {
        {" 5", "5", "50.00%", 5000, ""},   {"+5", "5", "50.00%", 5000, ""},
        {"007", "7", "58.33%", 5833, ""},  {"5", "5", "50.00%", 5000, ""},
        {"abc", "15", "75.00%", 7500, ""}, {"", "15", "75.00%", 7500, ""},
        {"-1", "15", "75.00%", 7500, ""},  {"99999999999999999999", "15", "75.00%", 7500, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        ASSERT_EQ(type_into(foods, WEIGHT, row69, "15"), "");
        EXPECT_EQ(type_into(foods, WEIGHT, row69, c.typed), c.box);
        EXPECT_EQ(text_at(foods, row69, WEIGHT), c.cell);
        EXPECT_EQ(text_at(foods, row69, CHANCE), c.chance);
        const auto& items = floor().floor_items.items;
        const auto stored = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.first == 69; });
        ASSERT_NE(stored, items.end());
        EXPECT_EQ(stored->second, c.stored);
    }
    child<Gtk::Notebook>("floor_notebook").set_current_page(2);
    test::screenshot(*window, "floor_typed_item_weight");
}

TEST_F(FloorTypedNumbersTest, AMonsterLevelCellKeepsTheNumberItRead) {
    open();
    build_page(4, 0);
    const std::string monsters = "monster_spawns_tree";
    constexpr int LEVEL_CELL = 2;  // the tree's column
    constexpr int LEVEL = 3;       // the store's columns
    constexpr int CHANCE = 4;
    const int md_index = id_in_row(monsters, 0);
    const std::string chance = text_at(monsters, 0, CHANCE);
    const auto stored_level = [&] {
        const auto& all = floor().monsters;
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const lf::MappaMonster& m) { return m.md_index == md_index; });
        if (found == all.end()) throw std::logic_error("the floor lost monster " + std::to_string(md_index));
        return static_cast<int>(found->level);
    };

    const std::vector<TypedCellCase> cases = {
        {" 5", "5", chance, 5, ""},
        {"+5", "5", chance, 5, ""},
        {"007", "7", chance, 7, ""},
        {"5", "5", chance, 5, ""},
        {"abc", "30", chance, 30, ""},
        {"", "30", chance, 30, ""},
        {"256", "30", chance, 30, LEVEL_RANGE_BOX},
        {"-1", "30", chance, 30, LEVEL_RANGE_BOX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed + "\"");
        ASSERT_EQ(type_into(monsters, LEVEL_CELL, 0, "30"), "");
        EXPECT_EQ(type_into(monsters, LEVEL_CELL, 0, c.typed), c.box);
        EXPECT_EQ(text_at(monsters, 0, LEVEL), c.cell);
        EXPECT_EQ(text_at(monsters, 0, CHANCE), c.chance);
        EXPECT_EQ(stored_level(), c.stored);
    }
    type_into(monsters, LEVEL_CELL, 0, " 12");
    child<Gtk::Notebook>("floor_notebook").set_current_page(1);
    test::screenshot(*window, "floor_typed_monster_level");
}

}  // namespace
}  // namespace lanternox
