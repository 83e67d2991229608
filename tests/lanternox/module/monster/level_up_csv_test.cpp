/*
 * Tests the conversion between a monster's per-level stat table and CSV text. stats_to_csv writes
 * a header and one CRLF-terminated row per level. stats_from_csv reads the rows back as strings
 * ordered by level, and parse_csv splits raw text into records and fields. The helpers csv_of and
 * levels_1_to build synthetic files, so each test can vary the level list, the header or a single
 * cell. Refused files are checked through the message of the UserValueError thrown, and malformed
 * text through FormatError.
 */
#include "lanternox/module/monster/level_up_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/monster/level_bin_entry.h"

namespace lanternox::monster {
namespace {

// The English header the importer requires. The German header of the same columns is refused with
// Level reported missing, so column names are matched as written.
const char* HEADER = "Level,Exp. Points,HP+,ATK+,Sp. ATK+,DEF+,Sp. DEF+";

// A CSV with the given header and one row per level of `levels` (experience level * 10, the
// growths 1 to 5).
std::string csv_of(const std::string& header, const std::vector<int>& levels, const std::string& extra = "") {
    std::string out = header + extra + "\r\n";
    for (int level : levels) {
        // For level 5 this gives "5,50,1,2,3,4,5". When `extra` is set, each row gets one more
        // cell, ",x", so the row width still matches the header.
        out += std::to_string(level) + "," + std::to_string(level * 10) + ",1,2,3,4,5" + (extra.empty() ? "" : ",x") +
               "\r\n";
    }
    return out;
}

std::vector<int> levels_1_to(int last) {
    std::vector<int> out;
    for (int i = 1; i <= last; ++i) out.push_back(i);
    return out;
}

TEST(LevelUpCsv, ExportThenImportGivesTheSameValues) {
    lanternox_files::LevelBinEntry entry;
    for (int i = 0; i < 100; ++i) {
        // Level i+1 gets experience i*1000-5 and HP 65535-i. Level 1 therefore carries -5, 65535,
        // 0 and 255: a negative experience value plus the top and bottom of the 16-bit and 8-bit
        // fields.
        entry.levels.push_back({i * 1000 - 5, static_cast<uint16_t>(65535 - i), static_cast<uint8_t>(i),
                                static_cast<uint8_t>(255 - i), 0, 7});
    }
    const std::string csv = stats_to_csv(entry);
    EXPECT_TRUE(csv.starts_with(std::string(HEADER) + "\r\n1,-5,65535,0,255,0,7\r\n"));
    const auto rows = stats_from_csv(csv);
    ASSERT_EQ(rows.size(), 100u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& level = entry.levels[i];
        // Each row comes back as strings, and the first cell is the level number i+1 rather than
        // an index.
        EXPECT_EQ(rows[i], (StatsRow{std::to_string(i + 1), std::to_string(level.experience_required),
                                     std::to_string(level.hp_growth), std::to_string(level.attack_growth),
                                     std::to_string(level.special_attack_growth), std::to_string(level.defense_growth),
                                     std::to_string(level.special_defense_growth)}));
    }
}

TEST(LevelUpCsv, RecordsComeBackInLevelOrderAndExtraColumnsAreIgnored) {
    std::vector<int> levels = levels_1_to(100);
    // Levels 1 and 100 swap places in the file, yet the result still starts with level 1 and its
    // experience 10.
    std::swap(levels[0], levels[99]);
    const auto rows = stats_from_csv(csv_of(HEADER, levels, ",Comment"));
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0][0], "1");
    EXPECT_EQ(rows[0][1], "10");
    EXPECT_EQ(rows[99][0], "100");
}

TEST(LevelUpCsv, RefusedFiles) {
    const std::string german = "Stufe,Erfahrungspunkte,KP+,ANG+,Sp. ANG+,VER+,Sp. VER+";
    std::string too_big = csv_of(HEADER, levels_1_to(100));
    // The leading CRLF anchors the match to the start of level 5's row. The 17 replaced characters
    // are exactly that pattern, and ATK+ becomes 300.
    too_big.replace(too_big.find("\r\n5,50,1,2,3,4,5"), 17, "\r\n5,50,1,300,3,4,5");
    std::string not_a_number = csv_of(HEADER, levels_1_to(100));
    not_a_number.replace(not_a_number.find("\r\n5,50,"), 7, "\r\n5,abc,");
    std::vector<int> gap = levels_1_to(99);
    gap.push_back(101);
    std::vector<int> twice = levels_1_to(100);
    // Level 50 appears twice and 51 is missing, so the file still has 100 rows and a check on the
    // count alone would pass.
    twice[50] = 50;
    struct Case {
        const char* name;
        std::string csv;
        std::string message;
    };
    const std::vector<Case> cases{
        {"levels 1 to 99 and 101", csv_of(HEADER, gap), "The CSV must contain one entry per level."},
        {"a level twice", csv_of(HEADER, twice), "The CSV must contain one entry per level."},
        {"99 levels", csv_of(HEADER, levels_1_to(99)), "The CSV must contain one entry per level."},
        {"another language", csv_of(german, levels_1_to(100)), "Level is missing in the CSV."},
        {"a header without records", csv_of(HEADER, {}), "The CSV must contain one entry per level."},
        {"an empty file", "", "Level is missing in the CSV."},
        {"300 in a u8 column", too_big, "ATK+: 300 is outside the values this field can hold."},
        {"a non-number", not_a_number, "All values must be numbers."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            stats_from_csv(c.csv);
            // Reached only when no exception was thrown. Exceptions of other types escape the
            // catch and fail the test.
            ADD_FAILURE() << "accepted";
        } catch (const lanternox_files::UserValueError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(ParseCsv, QuotesLineEndsAndFaults) {
    // The UTF-8 byte order mark is dropped and doubled quotes inside quotes become one. A blank
    // line yields no record, and a quoted field keeps its line feed. A trailing comma yields an
    // empty last field, and both LF and CRLF end records.
    EXPECT_EQ(parse_csv("\xEF\xBB\xBF"
                        "a,\"b,\"\"c\"\"\"\n\n\"d\ne\",\r\n"),
              (std::vector<std::vector<std::string>>{{"a", "b,\"c\""}, {"d\ne", ""}}));
    // A last record without a line end is still returned.
    EXPECT_EQ(parse_csv("x"), (std::vector<std::vector<std::string>>{{"x"}}));
    EXPECT_THROW(parse_csv("\"open"), lanternox_files::FormatError);
    // 0xFF cannot occur in UTF-8 text, so this is refused as malformed.
    EXPECT_THROW(parse_csv("a,\xFF\r\n"), lanternox_files::FormatError);
}

}  // namespace
}  // namespace lanternox::monster
