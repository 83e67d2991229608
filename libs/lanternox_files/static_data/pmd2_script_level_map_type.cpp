/*
 * Converts raw level-list values to map types by scanning the member array, and gives each member
 * its translated display name.
 */
#include "lanternox_files/static_data/pmd2_script_level_map_type.h"

#include "lanternox_files/core/i18n.h"

namespace lanternox_files {

std::optional<Pmd2ScriptLevelMapType> pmd2_script_level_map_type_of(uint16_t value) {
    for (Pmd2ScriptLevelMapType type : PMD2_SCRIPT_LEVEL_MAP_TYPES) {
        if (static_cast<uint16_t>(type) == value) return type;
    }
    return std::nullopt;
}

std::string name_localized(Pmd2ScriptLevelMapType type) {
    switch (type) {
        case Pmd2ScriptLevelMapType::ROOM:
            return _("Room");
        case Pmd2ScriptLevelMapType::TILESET:
            return _("Dungeon Tileset");
        case Pmd2ScriptLevelMapType::FIXED_ROOM:
            return _("Fixed Room");
        case Pmd2ScriptLevelMapType::WORLD_MAP:
            return _("World Map");
    }
    // Reached only for a value outside the named members, such as one cast from an unused number;
    // the raw number is shown instead.
    return std::to_string(static_cast<uint16_t>(type));
}

}  // namespace lanternox_files
