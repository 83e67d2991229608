/*
 * Tests the moves and items module on the small demo project. It covers the tree the module
 * builds, how an item id reaches the item data and the exclusive-item data, which files and labels
 * one edit marks, how category member lists follow an item edit, and that the item and move models
 * are the objects other modules use. The fixture opens the project and builds the tree, so every
 * test starts unmodified and reads state through the module's getters, the project and the
 * `branch`/`row` helpers.
 */
#include "lanternox/module/moves_items/module.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lanternox/core/locale/string_type.h"
#include "lanternox/module/monster/module.h"
#include "lanternox_files/item/item_p.h"
#include "lanternox_files/item/item_s_p.h"
#include "lanternox_files/monster/waza_p.h"
#include "lanternox_files/static_data/pmd2_data.h"
#include "moves_items_fixture.h"

namespace lanternox {
namespace {

namespace lf = lanternox_files;

// Adds helpers that compare the category member lists in the loaded ROM data with the category
// field of each item.
class MovesItemsModuleTest : public test::MovesItemsTest {
protected:
    // Returns a snapshot keyed by category id. The map holds copies of the vectors, so a `before`
    // taken ahead of an edit does not change when the module rebuilds the lists.
    std::map<uint16_t, std::vector<uint16_t>> members() {
        std::map<uint16_t, std::vector<uint16_t>> all;
        for (const auto& [id, category] : project->load_rom_data()->dungeon_data.item_categories) {
            all[id] = category.items;
        }
        return all;
    }
    // Each list ascending, and every item of the item data in exactly one list: the list of its
    // category.
    void expect_members_match_item_data() {
        // Indexed by item id, so `items.at(item)` fails on an id in a list that the item data does
        // not have.
        const auto& items = module->get_item_p()->item_list;
        // A multiset rather than a set, so an item listed under two categories counts twice and
        // fails the per-id check below.
        std::multiset<uint16_t> seen;
        for (const auto& [id, list] : members()) {
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "category " << id;
            for (uint16_t item : list) {
                seen.insert(item);
                EXPECT_EQ(items.at(item).category, id) << "item " << item;
            }
        }
        // The total count and the per-id count of exactly one together prove that the lists
        // partition the item ids with no gaps and no repeats.
        EXPECT_EQ(seen.size(), items.size());
        for (size_t item = 0; item < items.size(); ++item) EXPECT_EQ(seen.count(static_cast<uint16_t>(item)), 1u);
    }
};

TEST_F(MovesItemsModuleTest, TheTreeHasAnEntryPerItemAndMoveLabelledByNumberAndName) {
    const auto& items = module->get_item_p()->item_list;
    const auto& moves = module->get_waza_p()->moves;
    // The Items branch holds `ITEM_ROWS_BEFORE` extra rows ahead of the items, so `row("Items",
    // 7)` is child 9.
    ASSERT_EQ(branch("Items").children().size(), items.size() + ITEM_ROWS_BEFORE);
    ASSERT_EQ(branch("Moves").children().size(), moves.size());
    auto strings = project->get_string_provider();
    struct Case {
        const char* branch;
        size_t id;
        std::string prefix;
        StringType names;
    };
    // The ids are printed zero-padded to four digits, so 7 becomes "#0007: " and 1234 stays
    // "#1234: ".
    for (const Case& c : {Case{"Items", 7, "#0007: ", StringType::ITEM_NAMES},
                          Case{"Items", 1234, "#1234: ", StringType::ITEM_NAMES},
                          Case{"Moves", 0, "#0000: ", StringType::MOVE_NAMES},
                          Case{"Moves", 12, "#0012: ", StringType::MOVE_NAMES}}) {
        SCOPED_TRACE(c.prefix);
        const auto entry = row(c.branch, c.id).entry();
        EXPECT_EQ(entry.name, c.prefix + strings->get_value(c.names, c.id));
        // The entry carries its id as item data, and the page built for the entry reads it from
        // there.
        EXPECT_EQ(entry.item_data.as_int(), static_cast<int64_t>(c.id));
        // An unmarked entry shows its name with no "*" in front.
        EXPECT_EQ(label(row(c.branch, c.id)), entry.name);
    }
    EXPECT_EQ(row("Items", 0).entry().view_class->name(), "LxMovesItemsItemPage");
    EXPECT_EQ(row("Moves", 0).entry().view_class->name(), "LxMovesItemsMovePage");
    EXPECT_EQ(branch("Items").entry().view_class->name(), "LxStatusPage");
    EXPECT_EQ(branch("Items").entry().icon, "lanternox-e-item-symbolic");
    EXPECT_EQ(branch("Moves").entry().icon, "lanternox-e-move-symbolic");
    // Building the tree and reading entries must mark nothing.
    EXPECT_FALSE(project->has_modifications());
}

// Ids below 444 have only regular data. Id n from 444 upward also maps to exclusive entry n − 444,
// so 444 gives index 0 and 1399 gives the last entry. Ids outside the item list throw.
TEST_F(MovesItemsModuleTest, ExclusiveEntriesStartAtTheFirstExclusiveItem) {
    const auto exclusive = module->get_item_s_p();
    EXPECT_EQ(&module->get_item(443).item, &module->get_item_p()->item_list[443]);
    EXPECT_EQ(module->get_item(443).exclusive, nullptr);
    EXPECT_EQ(module->get_item(444).exclusive, &exclusive->item_list[0]);
    EXPECT_EQ(module->get_item(1399).exclusive, &exclusive->item_list.back());
    EXPECT_THROW(module->get_item(1400), std::out_of_range);
    EXPECT_THROW(module->get_item(-1), std::out_of_range);
    EXPECT_THROW(module->get_move(static_cast<int64_t>(module->get_waza_p()->moves.size())), std::out_of_range);
    EXPECT_EQ(&module->get_move(3), &module->get_waza_p()->moves[3]);

    // An exclusive item the exclusive data does not cover has no exclusive entry.
    exclusive->item_list.resize(10);
    // With the exclusive list cut to 10 entries, 453 maps to index 9. Id 454 would need index 10,
    // so it gets a null exclusive entry instead of an exception.
    EXPECT_EQ(module->get_item(453).exclusive, &exclusive->item_list[9]);
    EXPECT_EQ(module->get_item(454).exclusive, nullptr);
}

// Each case reopens the project so that it starts with no marks. Every edit also marks the
// default-language string file.
TEST_F(MovesItemsModuleTest, MarkingMarksTheFilesTheStringsAndTheEntryUpwards) {
    struct Case {
        const char* name;
        std::function<void()> mark;
        std::vector<std::string> files;
        const char* branch;
        size_t row;
    };
    const std::vector<Case> cases = {
        {"item 443", [&] { module->mark_item_as_modified(443); }, {lf::ITEM_P_PATH}, "Items", 443},
        {"item 444", [&] { module->mark_item_as_modified(444); }, {lf::ITEM_P_PATH, lf::ITEM_S_P_PATH}, "Items", 444},
        {"move 5", [&] { module->mark_move_as_modified(5); }, {lf::WAZA_P_PATH}, "Moves", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        close_project();
        open_project();
        c.mark();
        auto expected = c.files;
        expected.push_back(default_string_file());
        auto marked = project->get_modified_paths();
        // Both lists are sorted so the comparison does not depend on the order in which the
        // project reports the marked paths.
        std::sort(expected.begin(), expected.end());
        std::sort(marked.begin(), marked.end());
        EXPECT_EQ(marked, expected);
        const auto entry = row(c.branch, c.row);
        EXPECT_EQ(label(entry), "*" + entry.entry().name);
        EXPECT_EQ(label(branch(c.branch)), std::string("*") + c.branch);
        // The row after the edited one stays unmarked, which shows that the mark goes up to the
        // branch and not to siblings.
        EXPECT_EQ(label(row(c.branch, c.row + 1)), row(c.branch, c.row + 1).entry().name);
    }
}

TEST_F(MovesItemsModuleTest, CategoryMembersAreRightWhenOpenedAndAfterEachItemEdit) {
    // The demo puts item 7 in category 0 and item 120 in category 4.
    expect_members_match_item_data();
    const auto before = members();
    // `binary_search` relies on the sort order that `expect_members_match_item_data` has just
    // checked.
    ASSERT_TRUE(std::binary_search(before.at(0).begin(), before.at(0).end(), 7));

    auto& item = module->get_item(7).item;
    // The field is changed in place. Only the following mark makes the module rebuild the member
    // lists.
    item.category = 4;
    module->mark_item_as_modified(7);
    expect_members_match_item_data();
    const auto after = members();
    EXPECT_FALSE(std::binary_search(after.at(0).begin(), after.at(0).end(), 7));
    EXPECT_TRUE(std::binary_search(after.at(4).begin(), after.at(4).end(), 7));
    // Category 0 lost exactly the one item, so nothing else moved out of it.
    EXPECT_EQ(after.at(0).size() + 1, before.at(0).size());
    // Item 7 at the front of category 4 also shows that it was inserted in sorted position.
    EXPECT_EQ(after.at(4).front(), 7);

    // An item naming a category the static data lacks joins no list.
    item.category = 200;
    // The partition check is not repeated here, because item 7 now legitimately belongs to no
    // list.
    module->mark_item_as_modified(7);
    for (const auto& [id, list] : members()) EXPECT_EQ(std::count(list.begin(), list.end(), 7), 0) << id;
}

TEST_F(MovesItemsModuleTest, TheMoveAndItemModelsAreTheOnesOtherEditorsUse) {
    auto monster = std::dynamic_pointer_cast<monster::MonsterModule>(project->get_module("monster"));
    ASSERT_TRUE(monster);
    // Comparing addresses shows that both modules hold the same model object, so an edit made
    // through one module is seen by the other.
    EXPECT_EQ(&monster->get_waza_p(), module->get_waza_p().get());
    EXPECT_EQ(project->open_file_in_rom(lf::ITEM_P_PATH, lf::FileType::ITEM_P), module->get_item_p());
}

}  // namespace
}  // namespace lanternox
