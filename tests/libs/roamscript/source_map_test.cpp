/*
 * Tests that SourceMap copies an Ssb script's position marks out, works out their coordinates with
 * offsets, and writes edits back by index. It also checks that apply_to throws once the mark lists
 * differ in length. A second test checks that the roamscript keyword list has no duplicates and
 * that keyword matching is exact.
 */
#include "roamscript/source_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/ssb/ssb.h"
#include "roamscript/keywords.h"

namespace roamscript {
namespace {

lanternox_files::Ssb script_with_marks() {
    lanternox_files::Ssb ssb;
    // The fields run name, x offset, y offset, x relative, y relative, as the write-back check
    // below shows. The two marks put offset 2 on different axes, so both the 0 and 2 offset cases
    // get checked.
    ssb.position_marks = {{"Start", 0, 2, 3, 4}, {"Gate", 2, 0, 12, 0}};
    return ssb;
}

TEST(SourceMap, CarriesPositionMarksInAndOutOfTheScript) {
    lanternox_files::Ssb ssb = script_with_marks();
    SourceMap map = SourceMap::from_ssb(ssb);
    ASSERT_EQ(map.position_marks.size(), 2u);
    EXPECT_EQ(map.position_marks[1].name, "Gate");
    EXPECT_EQ(map.position_marks[1].x_relative, 12);
    // Gate's x of 12 with x offset 2 gives 12.5, while Start's x of 3 with offset 0 stays 3.0, so
    // an offset of 2 adds half a unit.
    EXPECT_DOUBLE_EQ(map.position_marks[1].x_with_offset(), 12.5);
    EXPECT_DOUBLE_EQ(map.position_marks[0].y_with_offset(), 4.5);
    EXPECT_DOUBLE_EQ(map.position_marks[0].x_with_offset(), 3.0);

    // What the position-mark editor does on a drop, written back by index.
    map.position_marks[0].x_relative = 20;
    map.position_marks[0].x_offset = 2;
    map.position_marks[0].y_offset = 0;
    map.apply_to(ssb);
    // Only the first mark changes, and its untouched y relative of 4 survives the write-back.
    EXPECT_EQ(ssb.position_marks[0], (lanternox_files::SsbPositionMark{"Start", 2, 0, 20, 4}));
    EXPECT_EQ(ssb.position_marks[1], script_with_marks().position_marks[1]);

    // A script changed meanwhile is left alone.
    map.position_marks.pop_back();
    // The map now holds one mark against the script's two, so apply_to throws instead of writing
    // by index.
    EXPECT_THROW(map.apply_to(ssb), lanternox_files::Error);
    EXPECT_EQ(ssb.position_marks[1], script_with_marks().position_marks[1]);
}

TEST(Keywords, AreUniqueAndRecognised) {
    // Collecting the keywords into a set drops duplicates, so equal sizes mean each keyword
    // appears once.
    std::set<std::string_view> seen(ROSC_KEYWORDS.begin(), ROSC_KEYWORDS.end());
    EXPECT_EQ(seen.size(), ROSC_KEYWORDS.size());
    for (std::string_view word : {"def", "for_actor", "coro", "\xc2\xa7", "TRUE"}) EXPECT_TRUE(is_keyword(word)) << word;
    // Matching is case-sensitive, and the empty string is never a keyword.
    for (std::string_view word : {"Def", "true", "", "message_Talk"}) EXPECT_FALSE(is_keyword(word)) << word;
}

}  // namespace
}  // namespace roamscript
