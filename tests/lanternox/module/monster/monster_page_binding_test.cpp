/*
 * Checks that the monster page's UI template and the table of monster entry fields agree in both
 * directions, and that each field reads and writes its member across its type's range. It also
 * checks that the number parser tells bad text (nullopt) apart from too-large numbers (an
 * exception), and that name normalisation and the sort lists behave as expected. The template ids
 * are read straight from the .ui file, so a rename on either side shows up as a mismatch.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <set>
#include <string>
#include <vector>

#include "lanternox/core/settings/app_paths.h"
#include "lanternox/core/ui/checked_int.h"
#include "lanternox/module/monster/name_sort.h"
#include "lanternox/module/monster/widget/monster_page.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/md/md_entry.h"
#include "lanternox_files/md/md_entry_fields.h"

namespace lanternox::monster {
namespace {

using Field = lanternox_files::MdEntryField;

// The ids of the monster page's template.
std::vector<std::string> template_ids() {
    // Uses EXPECT rather than ASSERT because ASSERT only works in a function returning void; on a
    // failed load the list comes back empty, and the caller asserts it is not.
    pugi::xml_document document;
    const auto file = data_dir() / "widget" / "monster" / "monster.ui";
    EXPECT_TRUE(document.load_file(file.c_str())) << file;
    std::vector<std::string> ids;
    // The XPath "//object[@id]" takes every object element that has an id, at any depth, in
    // document order.
    for (const auto& node : document.select_nodes("//object[@id]")) ids.push_back(node.node().attribute("id").value());
    return ids;
}

// Maps a kind to its widget id prefix, the same pairs the test loop uses; a kind outside the
// switch yields "", so its widget id would be the bare field name.
const char* prefix_of(Field::Kind kind) {
    switch (kind) {
        case Field::Kind::NUMBER:
            return "entry_";
        case Field::Kind::ENUM:
            return "cb_";
        case Field::Kind::FLAG:
            return "switch_";
    }
    return "";
}

// A renamed widget or field must fail here, not leave an input that edits nothing.
TEST(MonsterPageBinding, EveryPrefixedTemplateIdNamesAFieldOfItsKindAndEveryFieldHasOne) {
    const auto ids = template_ids();
    ASSERT_FALSE(ids.empty());
    std::set<std::string> id_set(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        // No one of the three prefixes begins another, so an id matches at most one; inputs the
        // page reports as unbound are skipped and need not name a field.
        for (const auto& [prefix, kind] : {std::pair{"entry_", Field::Kind::NUMBER}, std::pair{"cb_", Field::Kind::ENUM},
                                            std::pair{"switch_", Field::Kind::FLAG}}) {
            if (!id.starts_with(prefix) || LxMonsterMonsterPage::is_unbound_input_id(id)) continue;
            // Strips the prefix, so "entry_base_atk" looks up the field "base_atk".
            const auto* field = lanternox_files::md_entry_field(id.substr(std::string(prefix).size()));
            EXPECT_NE(field, nullptr) << id << " names no field of the monster entry";
            if (field) {
                EXPECT_EQ(field->kind, kind) << id;
            }
        }
    }
    // The reverse direction: every field needs a widget whose id is its kind's prefix followed by
    // its name.
    for (const Field& field : lanternox_files::md_entry_fields()) {
        EXPECT_TRUE(id_set.contains(prefix_of(field.kind) + std::string(field.name))) << field.name << " has no widget";
    }
}

TEST(MonsterPageBinding, FieldsReadAndWriteTheirMemberWithinTheTypesRange) {
    lanternox_files::MdEntry entry;
    struct Case {
        const char* name;
        int64_t min, max;
    };
    // Covers an unsigned byte, signed 16 and 8 bit values, an unsigned 16 bit value and a flag;
    // writing max and then min checks that both ends survive the round trip without truncation or
    // sign loss.
    for (const Case& c : {Case{"base_atk", 0, 255}, Case{"weight", -32768, 32767}, Case{"unk21_h", -128, 127},
                          Case{"entid", 0, 65535}, Case{"can_move", 0, 1}}) {
        const auto* field = lanternox_files::md_entry_field(c.name);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->min, c.min) << c.name;
        EXPECT_EQ(field->max, c.max) << c.name;
        field->set(entry, c.max);
        EXPECT_EQ(field->get(entry), c.max) << c.name;
        field->set(entry, c.min);
        EXPECT_EQ(field->get(entry), c.min) << c.name;
    }
    // Writing one field must leave a neighbouring member at 0, and "md_index" is not a field at
    // all, so its lookup gives nullptr.
    lanternox_files::md_entry_field("base_sp_def")->set(entry, 201);
    EXPECT_EQ(entry.base_sp_def, 201);
    EXPECT_EQ(entry.base_def, 0);
    EXPECT_EQ(lanternox_files::md_entry_field("md_index"), nullptr);
}

TEST(MonsterNumberParser, ReadsDecimalsIgnoresTextAndCallsHugeNumbersOutOfRange) {
    EXPECT_EQ(parse_number("42"), 42);
    EXPECT_EQ(parse_number(" -7 "), -7);
    EXPECT_EQ(parse_number("+8"), 8);
    // INT64_MAX is still accepted, while one more raises OverflowError instead of returning
    // nullopt; surrounding spaces and a sign are allowed, but hex, fractions and inner spaces are
    // not.
    EXPECT_EQ(parse_number("9223372036854775807"), INT64_MAX);
    for (const char* text : {"", "12a", "0x10", "1.5", "-", "1 2"}) EXPECT_EQ(parse_number(text), std::nullopt) << text;
    EXPECT_THROW(parse_number("9223372036854775808"), lanternox_files::OverflowError);
    EXPECT_THROW(parse_number("123456789012345678901234567890"), lanternox_files::OverflowError);
}

TEST(MonsterNameSort, NormalisedFormsIgnoreCaseAndAccents) {
    EXPECT_EQ(normalize_string("\xc3\x89lodine"), "elodine");  // "Élodine"
    EXPECT_EQ(normalize_string("ELODINE"), "elodine");
    EXPECT_EQ(normalize_string("Stra\xc3\x9f" "e"), "strasse");  // "Straße" folds to "strasse"
    EXPECT_NE(normalize_string("abc"), normalize_string("abd"));
    // Not UTF-8: ASCII letters folded, other bytes kept.
    EXPECT_EQ(normalize_string("AB\xff"), "ab\xff");
}

TEST(MonsterNameSort, ListsAreStableAndInverse) {
    // Normalised, the three spellings of alpha tie, and a stable sort keeps them in input order 1,
    // 3, 4, then beta (2) and zed (0), which gives n2m; m2n holds the position in that order of
    // each of the first 4 names, so zed (0) is at 4.
    const std::vector<std::string> names = {"zed", "Alpha", "beta", "alpha", "\xc3\x80lpha"};
    const auto lists = make_monster_sort_lists(names, 4);
    EXPECT_EQ(lists.n2m, (std::vector<uint16_t>{1, 3, 4, 2, 0}));
    EXPECT_EQ(lists.m2n, (std::vector<uint16_t>{4, 0, 3, 1}));
}

}  // namespace
}  // namespace lanternox::monster
