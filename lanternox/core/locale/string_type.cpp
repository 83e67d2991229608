/*
 * Maps each StringType value to its code spelling and to the block name it is looked up by, and
 * lets that block name change at run time. A constant table holds the names and default blocks in
 * enum order. A locked table of strings, filled from those defaults on first use, holds the block
 * names in force. Look-ups by value index both tables directly after a range check; look-up by
 * code name scans the constant table.
 */
#include "lanternox/core/locale/string_type.h"

#include <mutex>
#include <stdexcept>

namespace lanternox {

namespace {

// One row of the constant table: the enum value, its code spelling and the block name it starts
// out with.
struct Member {
    StringType type;
    std::string_view name;
    std::string_view default_block;
};

constexpr std::array<Member, 28> MEMBERS{{
    {StringType::ITEM_NAMES, "ITEM_NAMES", "Item Names"},
    {StringType::MOVE_NAMES, "MOVE_NAMES", "Move Names"},
    {StringType::POKEMON_NAMES, "POKEMON_NAMES", "Pokemon Names"},
    {StringType::POKEMON_CATEGORIES, "POKEMON_CATEGORIES", "Pokemon Categories"},
    {StringType::MOVE_DESCRIPTIONS, "MOVE_DESCRIPTIONS", "Move Descriptions"},
    {StringType::ITEM_LONG_DESCRIPTIONS, "ITEM_LONG_DESCRIPTIONS", "Item Long Descriptions"},
    {StringType::ITEM_SHORT_DESCRIPTIONS, "ITEM_SHORT_DESCRIPTIONS", "Item Short Descriptions"},
    {StringType::TRAP_NAMES, "TRAP_NAMES", "Trap Names"},
    {StringType::TYPE_NAMES, "TYPE_NAMES", "Type Names"},
    {StringType::ABILITY_NAMES, "ABILITY_NAMES", "Ability Names"},
    {StringType::ABILITY_DESCRIPTIONS, "ABILITY_DESCRIPTIONS", "Ability Descriptions"},
    {StringType::PORTRAIT_NAMES, "PORTRAIT_NAMES", "Portrait Names"},
    {StringType::GROUND_MAP_NAMES, "GROUND_MAP_NAMES", "Ground Map Names"},
    {StringType::DUNGEON_NAMES_MAIN, "DUNGEON_NAMES_MAIN", "Dungeon Names (Main)"},
    {StringType::DUNGEON_NAMES_SELECTION, "DUNGEON_NAMES_SELECTION", "Dungeon Names (Selection)"},
    {StringType::DUNGEON_NAMES_SET_DUNGEON_BANNER, "DUNGEON_NAMES_SET_DUNGEON_BANNER",
     "Dungeon Names (SetDungeonBanner)"},
    {StringType::DUNGEON_NAMES_BANNER, "DUNGEON_NAMES_BANNER", "Dungeon Names (Banner)"},
    {StringType::DEFAULT_TEAM_NAMES, "DEFAULT_TEAM_NAMES", "Default Team Names"},
    {StringType::RANK_NAMES, "RANK_NAMES", "Explorer Ranks Names"},
    {StringType::DIALOGUE_LEVEL_UP, "DIALOGUE_LEVEL_UP", "Pokemon LEVEL_UP Dialogue"},
    {StringType::DIALOGUE_WAIT, "DIALOGUE_WAIT", "Pokemon WAIT Dialogue"},
    {StringType::DIALOGUE_HEALTHY, "DIALOGUE_HEALTHY", "Pokemon HEALTHY Dialogue"},
    {StringType::DIALOGUE_HALF_LIFE, "DIALOGUE_HALF_LIFE", "Pokemon HALF_LIFE Dialogue"},
    {StringType::DIALOGUE_PINCH, "DIALOGUE_PINCH", "Pokemon PINCH Dialogue"},
    {StringType::DIALOGUE_GROUND_WAIT, "DIALOGUE_GROUND_WAIT", "Pokemon GROUND_WAIT Dialogue"},
    {StringType::WEATHER_NAMES, "WEATHER_NAMES", "Weather Names"},
    {StringType::TACTICS_NAMES, "TACTICS_NAMES", "Tactics Names"},
    {StringType::IQ_SKILL_NAMES, "IQ_SKILL_NAMES", "IQ Skills Names"},
}};

// Row i must hold enum value i so that member() and the names table can index by the value itself;
// the static_assert turns a reordered or missing row into a build error.
constexpr bool members_in_declaration_order() {
    for (size_t i = 0; i < MEMBERS.size(); ++i) {
        if (static_cast<size_t>(MEMBERS[i].type) != i) return false;
    }
    return true;
}
static_assert(members_in_declaration_order());

const Member& member(StringType type) {
    auto index = static_cast<size_t>(type);
    // Catches casts of numbers past the last member, e.g. value 28 or 40, before they index the
    // table.
    if (index >= MEMBERS.size()) throw std::out_of_range("Not a string type: " + std::to_string(index));
    return MEMBERS[index];
}

// The block names in force. String look-ups may run on other threads (sprite loads) while the
// main thread moves blocks after a ROM load.
struct BlockNames {
    // Guards names: replace_xml_name writes while look-ups on other threads read.
    std::mutex mutex;
    std::array<std::string, 28> names;
    // Starts every member at its default block, e.g. index 2 at "Pokemon Names".
    BlockNames() {
        for (size_t i = 0; i < MEMBERS.size(); ++i) names[i] = MEMBERS[i].default_block;
    }
};

BlockNames& block_names() {
    // Built on the first call; C++ runs this construction once even when threads race to it.
    static BlockNames table;
    return table;
}

}  // namespace

const std::array<StringType, 28>& all_string_types() {
    // Copied once from the table's type column, so the order is declaration order.
    static const std::array<StringType, 28> types = [] {
        std::array<StringType, 28> list{};
        for (size_t i = 0; i < MEMBERS.size(); ++i) list[i] = MEMBERS[i].type;
        return list;
    }();
    return types;
}

std::string_view member_name(StringType type) {
    return member(type).name;
}

StringType string_type_from_member_name(std::string_view name) {
    // An exact, case-sensitive match on the code spelling, e.g. "POKEMON_NAMES".
    for (const auto& entry : MEMBERS) {
        if (entry.name == name) return entry.type;
    }
    throw std::out_of_range("No string type named " + std::string(name));
}

std::string xml_name(StringType type) {
    auto index = static_cast<size_t>(member(type).type);
    auto& table = block_names();
    std::lock_guard guard(table.mutex);
    // Returns a copy made under the lock, so a later replace_xml_name cannot change the string the
    // caller holds.
    return table.names[index];
}

std::string to_string(StringType type) {
    return xml_name(type);
}

void replace_xml_name(StringType type, std::string name) {
    // An out-of-range value throws here, before the lock, and leaves every name unchanged.
    auto index = static_cast<size_t>(member(type).type);
    auto& table = block_names();
    std::lock_guard guard(table.mutex);
    table.names[index] = std::move(name);
}

}  // namespace lanternox
