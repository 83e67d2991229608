/*
 * Tests the dungeon fix helpers. wrap_text breaks message text into lines, dungeon_error_solution
 * turns a validator error into advice, and apply_dungeon_fix edits the dungeon list and the floor
 * model. Each fixture test calls open() on the demo project first, then takes a copy of the
 * dungeon list. It builds errors that point into that copy and checks the copy after the fix.
 */
#include <numeric>
#include <string>
#include <vector>

#include "fixed_rooms_fixture.h"
#include "lanternox/module/dungeon/dungeon_fixes.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"

namespace lanternox {
namespace {

using dungeon::apply_dungeon_fix;
using dungeon::dungeon_error_solution;
using dungeon::wrap_text;
namespace lf = lanternox_files;

TEST(WrapText, GreedyLinesOfAtMostForty) {
    const std::string a30(30, 'a');
    const std::string c45(45, 'c');
    std::string e45;
    // "é" takes two bytes in UTF-8, so e45 is 90 bytes but 45 characters, and the wrap must split
    // it as 40 plus 5.
    for (int i = 0; i < 45; ++i) e45 += "é";
    std::string e40;
    for (int i = 0; i < 40; ++i) e40 += "é";
    struct Case {
        const char* what;
        std::string text;
        std::string wrapped;
    };
    // In the long-word case, "ab " takes 3 columns and 37 'c' fill the line to 40; the other 8 go
    // on the next line, with no break before the word.
    const Case cases[] = {
        {"empty", "", ""},
        {"fits", "short text", "short text"},
        {"breaks at the last blank that fits", "The dungeon refers to a floor list that does not exist.",
         "The dungeon refers to a floor list that\ndoes not exist."},
        {"line breaks and tabs become blanks", "one\ntwo\tthree", "one two three"},
        {"blanks around lines are dropped", "  padded  ", "padded"},
        {"breaks after a hyphen inside a word", a30 + " twenty-seven", a30 + " twenty-\nseven"},
        {"a long word fills the line and goes on", "ab " + c45, "ab " + std::string(37, 'c') + "\n" + std::string(8, 'c')},
        {"characters, not bytes, are counted", e45, e40 + "\néééé" + "é"},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text), c.wrapped) << c.what;
}

class DungeonFixesTest : public test::FixedRoomsFixture {};

// The definition is reset each pass; its used floors are positions 2 to 4 of the list, so an
// unused run must start at 5 to be added.
TEST_F(DungeonFixesTest, UnusedFloorsAfterTheDungeonAreAddedOnlyWhenTheyFollowWithoutGap) {
    open();
    auto list = module->get_dungeon_list();
    // Dungeon 10's list holds 12 floors; the dungeon is made to use 3 of them from the third.
    const int mappa_index = list[10].mappa_index;
    // Values 5 to 260 are one run with no gap, but 3 + 256 = 259 floors would not fit a byte, so
    // the fix is refused.
    std::vector<int> far(256);
    std::iota(far.begin(), far.end(), 5);
    struct Case {
        const char* what;
        std::vector<int> unused;
        int number_floors;
    };
    const Case cases[] = {
        {"following, no gap", {5, 6}, 5},
        {"a gap", {5, 7}, 3},
        {"not right after the last floor", {6, 7}, 3},
        {"a count that would not fit a byte", far, 3},
    };
    for (const auto& c : cases) {
        // Reset before every case, because a successful fix changes number_floors in this same
        // copy.
        list[10] = {.number_floors = 3, .mappa_index = mappa_index, .start_after = 2, .number_floors_in_group = 12};
        const lf::DungeonMissingFloorError error(10, &list[10], c.unused);
        EXPECT_EQ(dungeon_error_solution(error), "Add the remaining floors to the dungeon.") << c.what;
        // The fix reports true exactly when it changed the count; start_after stays 2 in every
        // case.
        EXPECT_EQ(apply_dungeon_fix(*module, list, error), c.number_floors != 3) << c.what;
        EXPECT_EQ(list[10].number_floors, c.number_floors) << c.what;
        EXPECT_EQ(list[10].start_after, 2) << c.what;
    }
}

TEST_F(DungeonFixesTest, SolutionsByKind) {
    open();
    auto list = module->get_dungeon_list();
    // Dungeon 61 gets 1 floor at position 18 of a 19-floor list; one unused floor leads to the
    // "remove" advice, while several lead to "add".
    list[61] = {.number_floors = 1, .mappa_index = 52, .start_after = 18, .number_floors_in_group = 19};
    struct Case {
        std::shared_ptr<lf::DungeonValidatorError> error;
        std::string solution;
    };
    const Case cases[] = {
        {std::make_shared<lf::DungeonMissingFloorError>(61, &list[61], std::vector<int>{19}), "Remove the unused floor."},
        {std::make_shared<lf::DungeonMissingFloorError>(61, &list[61], std::vector<int>{19, 20}),
         "Add the remaining floors to the dungeon."},
        {std::make_shared<lf::InvalidFloorListReferencedError>(4, &list[4]),
         "Create a new floor list with one empty floor for this dungeon."},
        {std::make_shared<lf::FloorReusedError>(4, &list[4], 5),
         "Create a new floor list with one empty floor for this dungeon."},
        {std::make_shared<lf::InvalidFloorReferencedError>(4, &list[4]),
         "Correct the floor count for this dungeon. If no floor exists, generate one."},
        {std::make_shared<lf::DungeonTotalFloorCountInvalidError>(4, &list[4], 9), "???"},
    };
    for (const auto& c : cases) EXPECT_EQ(dungeon_error_solution(*c.error), c.solution) << c.error->name();
}

// First a count past the list end is trimmed to the floors that exist after start_after; then,
// with no floor left, one floor is appended.
TEST_F(DungeonFixesTest, FloorsPastTheListEndAreCountedOrOneIsMade) {
    open();
    auto list = module->get_dungeon_list();
    const auto list_index = static_cast<size_t>(list[10].mappa_index);
    const size_t length = module->get_mappa()->floor_lists[list_index].size();
    list[10].number_floors = 20;
    const lf::InvalidFloorReferencedError past_end(10, &list[10]);
    ASSERT_TRUE(apply_dungeon_fix(*module, list, past_end));
    // For example, a list of 12 floors with start_after 2 gives a count of 10.
    EXPECT_EQ(list[10].number_floors, static_cast<int>(length) - list[10].start_after);

    list[10].start_after = static_cast<int>(length);
    ASSERT_TRUE(apply_dungeon_fix(*module, list, past_end));
    EXPECT_EQ(list[10].number_floors, 1);
    const auto& floors = module->get_mappa()->floor_lists[list_index];
    ASSERT_EQ(floors.size(), length + 1);
    // The new floor equals the first floor of list 0 but is its own object, so later edits to it
    // do not reach list 0.
    EXPECT_EQ(*floors.back(), *module->get_mappa()->floor_lists[0][0]);
    EXPECT_NE(floors.back(), module->get_mappa()->floor_lists[0][0]);
}

}  // namespace
}  // namespace lanternox
