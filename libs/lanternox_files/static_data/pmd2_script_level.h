#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lanternox_files/static_data/pmd2_script_level_map_type.h"

namespace lanternox_files {

// A ground level of the script engine: the map its scenes play on.
struct Pmd2ScriptLevel {
    uint16_t id = 0;
    uint16_t mapty = 0;   // a Pmd2ScriptLevelMapType value
    uint16_t nameid = 0;  // the place name shown on entering
    uint16_t mapid = 0;   // index of its background in the map background list
    int16_t weather = 0;
    std::string name;

    std::optional<Pmd2ScriptLevelMapType> mapty_enum() const { return pmd2_script_level_map_type_of(mapty); }

    friend bool operator==(const Pmd2ScriptLevel&, const Pmd2ScriptLevel&) = default;
};

}  // namespace lanternox_files
