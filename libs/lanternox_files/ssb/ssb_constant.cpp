/*
 * Builds the "$" names scripts may use in place of numbers from the static script data, pairing
 * each record's name, made into an identifier, with the id compiled scripts store. Directions take
 * their scene id as value and objects their unique name; the other kinds take the record's own
 * name and id through one template. The result is a flat list with no merging of equal names.
 */
#include "lanternox_files/ssb/ssb_constant.h"

#include "lanternox_files/static_data/pmd2_script_data.h"

namespace lanternox_files {

namespace {

// Names become identifiers of the script language: letters, digits and "_" only.
std::string identifier_of(const std::string& name) {
    // Each character is kept or replaced one for one, so the result is as long as the input: "Sky
    // Peak!" becomes "Sky_Peak_", and each byte of a non-ASCII UTF-8 character becomes its own
    // "_".
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out.push_back(keep ? c : '_');
    }
    return out;
}

// Works for any record type with `name` and `id` members. The id is cast to int32, the type of a
// parameter's value.
template <typename T>
void add_all(std::vector<SsbConstant>& out, SsbConstant::Kind kind, const std::vector<T>& records) {
    for (const T& record : records) {
        out.push_back({kind, std::string("$") + SsbConstant::prefix_of(kind) + identifier_of(record.name),
                       static_cast<int32_t>(record.id)});
    }
}

}  // namespace

const char* SsbConstant::prefix_of(Kind kind) {
    switch (kind) {
        case Kind::DIRECTION: return "DIRECTION_";
        case Kind::FACE: return "FACE_";
        case Kind::ENTITY: return "ACTOR_";
        case Kind::OBJECT: return "OBJECT_";
        case Kind::LEVEL: return "LEVEL_";
        case Kind::BGM: return "BGM_";
        case Kind::GAME_VAR: return "VAR_";
        case Kind::ROUTINE: return "CORO_";
    }
    // Reached only for a value outside the eight kinds, which gets an empty prefix.
    return "";
}

// Kinds are appended in the enum's order; a name shared by two records gives two constants.
std::vector<SsbConstant> SsbConstant::collect_all(const Pmd2ScriptData& script_data) {
    std::vector<SsbConstant> out;
    // Scripts store a direction as its scene id, so that is the value of its constant.
    for (const auto& direction : script_data.directions) {
        out.push_back({Kind::DIRECTION, std::string("$") + prefix_of(Kind::DIRECTION) + identifier_of(direction.name),
                       static_cast<int32_t>(direction.ssa_id)});
    }
    add_all(out, Kind::FACE, script_data.face_names);
    add_all(out, Kind::ENTITY, script_data.level_entities);
    // Several object kinds share a sprite name; the id keeps their constants apart.
    for (const auto& object : script_data.objects) {
        out.push_back({Kind::OBJECT, std::string("$") + prefix_of(Kind::OBJECT) + identifier_of(object.unique_name()),
                       static_cast<int32_t>(object.id)});
    }
    add_all(out, Kind::LEVEL, script_data.level_list);
    add_all(out, Kind::BGM, script_data.bgms);
    add_all(out, Kind::GAME_VAR, script_data.game_variables);
    add_all(out, Kind::ROUTINE, script_data.common_routine_info);
    return out;
}

}  // namespace lanternox_files
