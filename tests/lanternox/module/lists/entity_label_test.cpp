/*
 * Checks the label helpers. The suffixes pad a number to three digits after "#" and to four after
 * "$", and grow wider for larger numbers. The readers take the number back from the last complete,
 * non-empty group of their own kind, so a label built from a suffix reads back to its number.
 */
#include "lanternox/module/lists/entity_label.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace lanternox::lists {
namespace {

TEST(EntityLabel, SuffixesPadTheNumber) {
    EXPECT_EQ(number_label_suffix(7), " (#007)");
    EXPECT_EQ(number_label_suffix(1234), " (#1234)");
    EXPECT_EQ(monster_label_suffix(25), " ($0025)");
    EXPECT_EQ(monster_label_suffix(12345), " ($12345)");
}

TEST(EntityLabel, TheLastGroupOfItsKindIsReadBack) {
    struct Case {
        const char* text;
        std::optional<long long> number;   // "(#...)"
        std::optional<long long> monster;  // "($...)"
    };
    // A group needs digits right after its sign and a closing parenthesis, and digits beyond the
    // range of long long read as its maximum.
    const Case cases[] = {
        {"Oran Berry (#007)", 7, std::nullopt},
        {"Bulbasaur ($0001)", std::nullopt, 1},
        {"a (#001) b (#012)", 12, std::nullopt},  // the last, not the first
        {"x (#5) y (#) z", 5, std::nullopt},      // an empty group does not count
        {"(#3)($4)(#9", 3, 4},                    // nor an unclosed one
        {"($12)abc", std::nullopt, 12},           // text after the group is allowed
        {"#12", std::nullopt, std::nullopt},
        {"(# 12)", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"(#99999999999999999999999)", std::numeric_limits<long long>::max(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(number_from_label(c.text), c.number);
        EXPECT_EQ(monster_from_label(c.text), c.monster);
    }
    EXPECT_EQ(number_from_label("Track" + number_label_suffix(42)), 42);
    EXPECT_EQ(monster_from_label("Mon" + monster_label_suffix(600)), 600);
}

}  // namespace
}  // namespace lanternox::lists
