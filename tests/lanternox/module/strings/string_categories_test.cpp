/*
 * Checks that string_categories turns string blocks into display rows sorted by begin. Every index
 * range that no block covers gets an unnamed gap row labelled "(first - last)", with both bounds
 * inclusive. Each result is flattened into Row values and compared whole, and SCOPED_TRACE names
 * the case that fails.
 */
#include "lanternox/module/strings/string_categories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternox::strings {
namespace {

using lanternox_files::Pmd2StringBlock;

struct Row {
    std::string label;
    uint32_t begin, end;
    friend bool operator==(const Row&, const Row&) = default;
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.label << " [" << row.begin << ", " << row.end << ")";
}

// The localized name differs from the name by its suffix, so the expected rows show which of the
// two fields the categories report.
Pmd2StringBlock block(const std::string& name, uint32_t begin, uint32_t end) {
    return {.name = name, .name_localized = name + " (shown)", .begin = begin, .end = end};
}

TEST(StringCategories, BlocksInOrderOfBeginWithGapsBetween) {
    struct Case {
        const char* name;
        std::vector<Pmd2StringBlock> blocks;
        std::vector<Row> expected;
    };
    // In the overlapping case Long ends at 100 but Inner ends at 30, so the gap before After
    // starts at 30: the running end follows the last block seen, not the largest end. With no
    // blocks the result is empty, and a lone block starting at 5 still gets a gap from 0.
    const Case cases[] = {
        {"two blocks with a gap",
         {block("A", 0, 100), block("B", 150, 200)},
         {{"A (shown)", 0, 100}, {"(100 - 149)", 100, 150}, {"B (shown)", 150, 200}}},
        {"given out of order, a gap before the first",
         {block("B", 150, 200), block("A", 10, 100)},
         {{"(0 - 9)", 0, 10}, {"A (shown)", 10, 100}, {"(100 - 149)", 100, 150}, {"B (shown)", 150, 200}}},
        {"same begin keeps the given order",
         {block("Z", 0, 5), block("Y", 0, 8), block("X", 0, 3)},
         {{"Z (shown)", 0, 5}, {"Y (shown)", 0, 8}, {"X (shown)", 0, 3}}},
        {"overlapping: the running end moves back to a shorter block's end",
         {block("Long", 0, 100), block("Inner", 20, 30), block("After", 60, 70)},
         {{"Long (shown)", 0, 100}, {"Inner (shown)", 20, 30}, {"(30 - 59)", 30, 60}, {"After (shown)", 60, 70}}},
        {"adjacent blocks have no gap",
         {block("A", 0, 10), block("B", 10, 20)},
         {{"A (shown)", 0, 10}, {"B (shown)", 10, 20}}},
        {"nothing after the last block", {block("A", 5, 6)}, {{"(0 - 4)", 0, 5}, {"A (shown)", 5, 6}}},
        {"no blocks", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows;
        for (const auto& category : string_categories(c.blocks)) {
            rows.push_back({category.name_localized, category.begin, category.end});
            // Gap rows have no localized form, so their plain name must equal their label.
            if (category.name_localized.starts_with("(")) {
                EXPECT_EQ(category.name, category.name_localized);
            }
        }
        EXPECT_EQ(rows, c.expected);
    }
}

}  // namespace
}  // namespace lanternox::strings
