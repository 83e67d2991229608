#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace lanternox_files {

// What a script level shows: a map background, a dungeon tileset, a fixed dungeon room, or the
// world map. The values are those of the level list file.
enum class Pmd2ScriptLevelMapType : uint16_t {
    ROOM = 0,
    TILESET = 1,
    FIXED_ROOM = 2,
    WORLD_MAP = 3,
};

inline constexpr std::array<Pmd2ScriptLevelMapType, 4> PMD2_SCRIPT_LEVEL_MAP_TYPES = {
    Pmd2ScriptLevelMapType::ROOM, Pmd2ScriptLevelMapType::TILESET, Pmd2ScriptLevelMapType::FIXED_ROOM,
    Pmd2ScriptLevelMapType::WORLD_MAP};

// The member of a level list value, or nothing for a value the game does not use.
std::optional<Pmd2ScriptLevelMapType> pmd2_script_level_map_type_of(uint16_t value);
// The member's name as the user sees it, translated.
std::string name_localized(Pmd2ScriptLevelMapType type);

}  // namespace lanternox_files
