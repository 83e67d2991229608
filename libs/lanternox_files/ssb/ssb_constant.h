#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lanternox_files {

struct Pmd2ScriptData;

// A named value scripts may use in place of a number: a direction, a portrait face, an actor
// kind, an object kind, a level, a music track, a game variable or a common routine. The script
// language writes them with a leading "$" ("$DIRECTION_Down", "$FACE_Glad").
struct SsbConstant {
    enum class Kind : uint8_t { DIRECTION, FACE, ENTITY, OBJECT, LEVEL, BGM, GAME_VAR, ROUTINE };

    Kind kind = Kind::DIRECTION;
    std::string name;  // the full name with its "$" and kind prefix
    int32_t value = 0;  // the id the compiled script stores

    friend bool operator==(const SsbConstant&, const SsbConstant&) = default;

    // Every constant of the script data, grouped by kind in the order above and, inside a kind,
    // in the order of the data file. Characters a name cannot hold become "_".
    static std::vector<SsbConstant> collect_all(const Pmd2ScriptData& script_data);

    // The prefix of a kind, without "$" ("DIRECTION_", "FACE_" ...).
    static const char* prefix_of(Kind kind);
};

}  // namespace lanternox_files
