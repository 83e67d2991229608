#pragma once

#include <string>
#include <vector>

namespace lanternox::symbols {

// The value editor of a symbol row.
enum class SymbolEntryValueType { EMPTY, TEXT, BOOLEAN, DROPDOWN, COMPLETION };

// Enum types edited with a drop-down, and those edited with a text entry that completes.
inline const std::vector<std::string> ENUM_TYPES_DROPDOWN = {
    "enum secondary_terrain_type", "enum type_id",        "enum type_matchup", "enum nature_power_variant",
    "enum status_two_turn_id",     "enum exclusive_item_effect_id"};
inline const std::vector<std::string> ENUM_TYPES_COMPLETION = {"enum monster_id", "enum item_id", "enum move_id",
                                                               "enum music_id", "enum dungeon_id"};

// The editor of a simple value of that type (after its enum equivalent was taken): the toggle for
// "bool", a list editor for the supported enums of the two lists, else the text editor. Asks the
// current ModelGetter, which must exist.
SymbolEntryValueType symbol_entry_value_type_from_c_type(const std::string& c_type);

}  // namespace lanternox::symbols
