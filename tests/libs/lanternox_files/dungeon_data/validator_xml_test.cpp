/*
 * Tests DungeonValidator, which checks a dungeon list against the floor lists of a MappaBin, and
 * the floor XML export and import. Validation records errors and the ids of invalid dungeons, and
 * it must leave both the dungeons and the floors unchanged. The XML tests use floors from demo
 * ROMs: round trips through prettified text, export and import of selected parts, and imports that
 * must fail as a whole.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "demo_rom.h"
#include "lanternox_files/core/errors.h"
#include "lanternox_files/dungeon_data/dungeon_validator.h"
#include "lanternox_files/dungeon_data/floor_xml.h"
#include "lanternox_files/dungeon_data/mappa_bin.h"
#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace {

using namespace lanternox_files;

// One floor list per length, each filled with default floors.
std::shared_ptr<MappaBin> lists_of(const std::vector<int>& lengths) {
    auto mappa = std::make_shared<MappaBin>();
    for (int length : lengths) {
        MappaBin::FloorList list;
        for (int i = 0; i < length; ++i) list.push_back(std::make_shared<MappaFloor>());
        mappa->add_floor_list(std::move(list));
    }
    return mappa;
}

// Dungeons 0 (list 0, 3 floors) and 1 + 2 (a group on list 1: 2 + 2 floors) are sound; each case
// changes the list or the floor lists to break one rule.
struct ValidatorCase {
    const char* what;
    // Floor list lengths for the MappaBin.
    std::vector<int> list_lengths;
    // Dungeons as number of floors, floor list, start after and floors in group.
    std::vector<DungeonDefinition> dungeons;
    // Ids expected in invalid_dungeons.
    std::set<int> invalid;
    // Further checks on the errors; it may throw, and the test loop turns that into a failure.
    std::function<void(const std::vector<std::shared_ptr<DungeonValidatorError>>&,
                       const std::vector<DungeonDefinition>&)>
        check;
};

template <typename E>
const E& only_error(const std::vector<std::shared_ptr<DungeonValidatorError>>& errors) {
    // Requires exactly one error; errors.at(0) throws on an empty list, and that exception is
    // caught by the test loop as well.
    EXPECT_EQ(errors.size(), 1u);
    const auto* typed = dynamic_cast<const E*>(errors.at(0).get());
    if (!typed) throw std::runtime_error("wrong error kind: " + errors.at(0)->name());
    return *typed;
}

TEST(DungeonValidator, EachKindOfErrorNamesItsDungeonAndMakesItInvalid) {
    // Dungeon 0 uses the 3 floors of list 0; dungeons 1 and 2 take floors 0-1 and 2-3 of list 1,
    // and 2 + 2 matches the group count 4.
    const std::vector<DungeonDefinition> sound = {{3, 0, 0, 3}, {2, 1, 0, 4}, {2, 1, 2, 4}};
    auto with = [&](size_t index, DungeonDefinition d) {
        auto list = sound;
        list[index] = d;
        return list;
    };
    // "total": the group count 5 disagrees with the 4 floors of the group. "floors used twice":
    // dungeon 1 takes floors 0-3, so dungeon 2, starting after 2, reuses floors of dungeon 1.
    // "unused": list 1 has 6 floors, the group covers 0-3, and floors 4 and 5 are reported for
    // dungeon 2, the last on the list.
    const std::vector<ValidatorCase> cases = {
        {"sound", {3, 4}, sound, {}, [](auto& errors, auto&) { EXPECT_TRUE(errors.empty()); }},
        {"total", {3, 4}, with(2, {2, 1, 2, 5}), {2},
         [](auto& errors, auto& list) {
             const auto& e = only_error<DungeonTotalFloorCountInvalidError>(errors);
             EXPECT_EQ(e.expected_floor_count_in_group, 4);
             EXPECT_EQ(e.dungeon, &list[2]);
         }},
        {"missing list", {3, 4}, with(0, {3, 7, 0, 3}), {0},
         [](auto& errors, auto& list) {
             EXPECT_EQ(only_error<InvalidFloorListReferencedError>(errors).dungeon, &list[0]);
         }},
        {"floors past the end", {3, 4}, with(0, {5, 0, 0, 5}), {0},
         [](auto& errors, auto&) { EXPECT_EQ(only_error<InvalidFloorReferencedError>(errors).dungeon_id, 0); }},
        {"floors used twice", {3, 4}, {{3, 0, 0, 3}, {4, 1, 0, 4}, {2, 1, 2, 4}}, {2},
         [](auto& errors, auto&) {
             EXPECT_EQ(only_error<FloorReusedError>(errors).reused_of_dungeon_with_id, 1);
         }},
        {"unused floors, reported for the last dungeon of the list", {3, 6}, sound, {2},
         [](auto& errors, auto&) {
             const auto& e = only_error<DungeonMissingFloorError>(errors);
             EXPECT_EQ(e.dungeon_id, 2);
             EXPECT_EQ(e.floors_in_mappa_not_referenced, (std::vector<int>{4, 5}));
         }},
    };
    for (const auto& c : cases) {
        auto mappa = lists_of(c.list_lengths);
        // Bytes taken before validating, to prove afterwards that the floors were not changed.
        const auto before = FileType::MAPPA_BIN.serialize(*mappa);
        auto dungeons = c.dungeons;
        DungeonValidator validator(mappa);
        // validate returns true only when no dungeon is invalid.
        EXPECT_EQ(validator.validate(dungeons), c.invalid.empty()) << c.what;
        EXPECT_EQ(validator.invalid_dungeons, c.invalid) << c.what;
        try {
            c.check(validator.errors, dungeons);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
        // Every error must produce a description, whatever its kind.
        for (const auto& error : validator.errors) EXPECT_FALSE(error->description().empty()) << c.what;
        EXPECT_EQ(dungeons, c.dungeons) << c.what << ": validating changes nothing";
        EXPECT_EQ(FileType::MAPPA_BIN.serialize(*mappa), before) << c.what;
    }
}

TEST(DungeonValidator, TheSeededDemoHasItsErrorsAndThePlainDemoNone) {
    for (bool errors : {false, true}) {
        const auto rom = lanternox_demo::build_demo_rom({.small = true, .dungeon_errors = errors});
        const auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
        // The seeded demo must report exactly these dungeons, and the plain demo must pass.
        auto dungeons = HardcodedDungeons::get_dungeon_list(rom.arm9(), *data);
        DungeonValidator validator(FileType::MAPPA_BIN.deserialize(rom.get_file(MAPPA_PATH)));
        EXPECT_EQ(validator.validate(dungeons), !errors);
        if (!errors) continue;
        EXPECT_EQ(validator.invalid_dungeons, (std::set<int>{11, 20, 21, 23, 24, 25, 26, 61}));
        for (const auto& error : validator.errors) {
            // Dungeon 61 has 1 floor after position 18 of list 52 in a group of 19, so floor 19 of
            // that list is left unreferenced.
            if (auto* missing = dynamic_cast<DungeonMissingFloorError*>(error.get()); missing && error->dungeon_id == 61) {
                EXPECT_EQ(missing->floors_in_mappa_not_referenced, std::vector<int>{19});
                EXPECT_EQ(*missing->dungeon, (DungeonDefinition{1, 52, 18, 19}));
            }
        }
    }
}

// The config is loaded once and kept for all tests.
const ItemCategories& categories() {
    static const auto data = get_orvik_config_for_game_code(lanternox_demo::DEMO_GAME_CODE);
    return data->dungeon_data.item_categories;
}

// The ROM and its floors are built once; the floor is returned by value, so callers may change it
// freely.
MappaFloor demo_floor(size_t list, size_t position) {
    static const auto rom = lanternox_demo::build_demo_rom({});
    static const auto mappa = FileType::MAPPA_BIN.deserialize(rom.get_file(MAPPA_PATH));
    return *mappa->floor_lists.at(list).at(position);
}

TEST(FloorXml, EveryPartSurvivesTheTripThroughPrettifiedText) {
    auto floor = demo_floor(3, 0);
    // 77 is a structure with no named member, so the XML has to keep it as a number.
    floor.layout.structure = static_cast<MappaFloorStructureType>(77);
    floor.layout.max_coin_amount = -5;
    floor.floor_items.items.emplace_back(uint16_t{9}, GUARANTEED);
    const auto text = prettify(mappa_floor_to_xml(floor, categories()));
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(text.c_str()));
    EXPECT_EQ(mappa_floor_from_xml(parsed.document_element(), categories()), floor);
    // Prettified output puts FloorLayout on its own line, indented by two spaces under the root.
    EXPECT_NE(text.find("\n  <FloorLayout"), std::string::npos) << text.substr(0, 200);
}

TEST(FloorXml, OnlyTheExportedPartsAreImported) {
    const auto source = demo_floor(3, 0);
    auto target = demo_floor(40, 2);
    const auto before = target;
    FloorXmlParts only_monsters{};
    // Only the second flag, the monsters, is set, so the XML holds no other parts.
    only_monsters = {false, true, false, false, false, false, false, false, false};
    const auto xml = mappa_floor_to_xml(source, categories(), only_monsters);
    mappa_floor_xml_import(xml.document_element(), target, categories());
    auto expected = before;
    expected.monsters = source.monsters;
    // Guards the test: if source and target already had the same monsters, the import would prove
    // nothing.
    EXPECT_NE(source.monsters, before.monsters);
    EXPECT_EQ(target, expected);
}

TEST(FloorXml, AFloorMadeFromXmlIsItsOwnCopy) {
    MappaBin mappa;
    mappa.add_floor_list({std::make_shared<MappaFloor>(demo_floor(5, 1))});
    const auto& original = *mappa.floor_lists[0][0];
    auto copy = std::make_shared<MappaFloor>(
        mappa_floor_from_xml(mappa_floor_to_xml(original, categories()).document_element(), categories()));
    mappa.add_floor_to_floor_list(0, copy);
    // Editing the copy after adding it to the file must not reach the floor it was made from.
    copy->monsters.front().level = 77;
    copy->floor_items.categories.clear();
    EXPECT_EQ(original, demo_floor(5, 1));
}

// Each case spoils one value in an exported floor; the import must throw FormatError and leave the
// target unchanged.
TEST(FloorXml, ABadPartLeavesTheFloorAsItWas) {
    const auto source = demo_floor(3, 0);
    struct Case {
        const char* what;
        std::function<void(pugi::xml_node)> spoil;
    };
    const std::vector<Case> cases = {
        {"unknown category", [](pugi::xml_node root) {
             root.find_child_by_attribute("ItemList", "type", "unk_items2").child("Category").attribute("name") = "Nope";
         }},
        {"level out of range", [](pugi::xml_node root) { root.child("MonsterList").child("Monster").attribute("level") = 256; }},
        {"unknown trap", [](pugi::xml_node root) { root.child("TrapList").child("Trap").attribute("type") = "X"; }},
        {"weight not a number", [](pugi::xml_node root) {
             root.find_child_by_attribute("ItemList", "type", "floor_items").child("Item").attribute("weight") = "12a";
         }},
        {"flag not 0 or 1", [](pugi::xml_node root) { root.child("FloorLayout").attribute("dead_ends") = 2; }},
    };
    for (const auto& c : cases) {
        auto xml = mappa_floor_to_xml(source, categories());
        c.spoil(xml.document_element());
        auto target = demo_floor(40, 2);
        const auto before = target;
        EXPECT_THROW(mappa_floor_xml_import(xml.document_element(), target, categories()), FormatError) << c.what;
        // The target is unchanged, so parts valid before the spoiled one were not written either.
        EXPECT_EQ(target, before) << c.what;
    }
    // A root that is not a floor element is refused.
    pugi::xml_document other;
    other.append_child("Monster");
    auto target = demo_floor(40, 2);
    EXPECT_THROW(mappa_floor_xml_import(other.document_element(), target, categories()), FormatError);
}

}  // namespace
