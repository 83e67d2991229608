/*
 * Tests that SsbConstant::collect_all turns each kind of script static data into a constant named
 * with a "$" prefix and a tag for its kind. The first test builds a small Pmd2ScriptData by hand
 * and compares the full result, kinds in a fixed order. The second reads the shipped LNXE
 * configuration and checks that every name is a distinct identifier and that a few known entries
 * are present.
 */
#include "lanternox_files/ssb/ssb_constant.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lanternox_files/static_data/orvik_config.h"
#include "lanternox_files/static_data/pmd2_data.h"

namespace lanternox_files {
namespace {

// Linear search that returns a pointer into the vector, valid only while the vector lives
// unchanged; nullptr when no constant has that name.
const SsbConstant* find(const std::vector<SsbConstant>& constants, const std::string& name) {
    for (const auto& constant : constants) {
        if (constant.name == name) return &constant;
    }
    return nullptr;
}

TEST(SsbConstant, CollectsEveryKindWithDollarNames) {
    Pmd2ScriptData data;
    data.directions = {{0, 1, "Down"}, {4, 5, "Up"}};
    data.face_names = {{8, "Misty-Eyed"}};
    data.level_entities = {{3, 0, 0, "PLAYER", 0, 0}};
    // Both objects are named "crate", so the expected names carry each object's id ("_1", "_2") to
    // keep them apart.
    data.objects = {{1, 0, 0, 1, "crate"}, {2, 0, 0, 1, "crate"}};
    data.level_list = {{7, 0, 0, 0, 0, "D01P11A"}};
    data.bgms = {{2, "Morning Town", true}};
    data.game_variables = {{5, "EVENT_LOCAL", 6, 1, 0, 0}};
    data.common_routine_info = {{11, 0, "WALK AROUND"}};

    // The expected list follows the kinds in a fixed order and replaces spaces and hyphens with
    // underscores, e.g. "Misty-Eyed" becomes "$FACE_Misty_Eyed" and "WALK AROUND" becomes
    // "$CORO_WALK_AROUND".
    const std::vector<SsbConstant> expected = {
        {SsbConstant::Kind::DIRECTION, "$DIRECTION_Down", 1},  // a direction is stored as its scene id
        {SsbConstant::Kind::DIRECTION, "$DIRECTION_Up", 5},
        {SsbConstant::Kind::FACE, "$FACE_Misty_Eyed", 8},
        {SsbConstant::Kind::ENTITY, "$ACTOR_PLAYER", 3},
        {SsbConstant::Kind::OBJECT, "$OBJECT_crate_1", 1},
        {SsbConstant::Kind::OBJECT, "$OBJECT_crate_2", 2},
        {SsbConstant::Kind::LEVEL, "$LEVEL_D01P11A", 7},
        {SsbConstant::Kind::BGM, "$BGM_Morning_Town", 2},
        {SsbConstant::Kind::GAME_VAR, "$VAR_EVENT_LOCAL", 5},
        {SsbConstant::Kind::ROUTINE, "$CORO_WALK_AROUND", 11},
    };
    EXPECT_EQ(SsbConstant::collect_all(data), expected);
    // Empty script data yields no constants at all.
    EXPECT_TRUE(SsbConstant::collect_all(Pmd2ScriptData{}).empty());
}

TEST(SsbConstant, NamesOfTheStaticDataAreUniqueIdentifiers) {
    auto data = get_orvik_config_for_game_code("LNXE");
    auto constants = SsbConstant::collect_all(data->script_data);
    std::set<std::string> names;
    for (const auto& constant : constants) {
        SCOPED_TRACE(constant.name);
        ASSERT_GT(constant.name.size(), 1u);
        EXPECT_EQ(constant.name[0], '$');
        // The cast to unsigned char keeps std::isalnum defined for bytes above 127, which a plain
        // char would pass as negative values.
        for (char c : constant.name.substr(1)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        // set::insert reports false in .second when the name is already present, which flags a
        // repeat.
        EXPECT_TRUE(names.insert(constant.name).second) << "repeated";
    }
    EXPECT_NE(find(constants, "$DIRECTION_Down"), nullptr);
    EXPECT_NE(find(constants, "$FACE_Glad"), nullptr);
    EXPECT_NE(find(constants, "$LEVEL_D01P11A"), nullptr);
    EXPECT_NE(find(constants, "$BGM_Lantern_Glow"), nullptr);
}

}  // namespace
}  // namespace lanternox_files
