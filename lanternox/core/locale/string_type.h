#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lanternox {

// The named blocks of the game's big string table. Each member is found in the static data's
// string index by its block name (xml_name), which the project may move for the rest of the run
// (the list-expansion patch keeps the monster names and categories in new blocks).
enum class StringType : uint8_t {
    ITEM_NAMES,
    MOVE_NAMES,
    POKEMON_NAMES,
    POKEMON_CATEGORIES,
    MOVE_DESCRIPTIONS,
    ITEM_LONG_DESCRIPTIONS,
    ITEM_SHORT_DESCRIPTIONS,
    TRAP_NAMES,
    TYPE_NAMES,
    ABILITY_NAMES,
    ABILITY_DESCRIPTIONS,
    PORTRAIT_NAMES,
    GROUND_MAP_NAMES,
    DUNGEON_NAMES_MAIN,
    DUNGEON_NAMES_SELECTION,
    DUNGEON_NAMES_SET_DUNGEON_BANNER,
    DUNGEON_NAMES_BANNER,
    DEFAULT_TEAM_NAMES,
    RANK_NAMES,
    DIALOGUE_LEVEL_UP,
    DIALOGUE_WAIT,
    DIALOGUE_HEALTHY,
    DIALOGUE_HALF_LIFE,
    DIALOGUE_PINCH,
    DIALOGUE_GROUND_WAIT,
    WEATHER_NAMES,
    TACTICS_NAMES,
    IQ_SKILL_NAMES,
};

// Every member, in declaration order.
const std::array<StringType, 28>& all_string_types();

// The member's name as written in code ("POKEMON_NAMES"); std::out_of_range for a value that is
// no member.
std::string_view member_name(StringType type);
// The member whose name that is; std::out_of_range for an unknown name.
StringType string_type_from_member_name(std::string_view name);

// The member's current block name ("Pokemon Names"): its text form. Safe from any thread.
std::string xml_name(StringType type);
std::string to_string(StringType type);
// Points the member at another block for the rest of the run (until the next call).
void replace_xml_name(StringType type, std::string name);

}  // namespace lanternox
