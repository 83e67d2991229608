#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lanternox_files/static_data/pmd2_script_bgm.h"
#include "lanternox_files/static_data/pmd2_script_direction.h"
#include "lanternox_files/static_data/pmd2_script_entity.h"
#include "lanternox_files/static_data/pmd2_script_face_name.h"
#include "lanternox_files/static_data/pmd2_script_game_var.h"
#include "lanternox_files/static_data/pmd2_script_level.h"
#include "lanternox_files/static_data/pmd2_script_object.h"
#include "lanternox_files/static_data/pmd2_script_op_code.h"
#include "lanternox_files/static_data/pmd2_script_routine.h"

namespace lanternox_files {

// What the script engine of an edition knows: its variables, actor and object kinds, levels,
// directions, portrait faces, routines, music and instructions. The lists are in the order of
// the data file. Some of them are replaced at run time by the editors (the level list after an
// edit, actors and objects from their list files), so the look-ups are built at each call from
// the current lists; for equal keys the later record wins.
struct Pmd2ScriptData {
    std::vector<Pmd2ScriptGameVar> game_variables;
    std::vector<Pmd2ScriptObject> objects;
    std::vector<Pmd2ScriptEntity> level_entities;
    std::vector<Pmd2ScriptLevel> level_list;
    std::vector<Pmd2ScriptDirection> directions;
    std::vector<Pmd2ScriptFaceName> face_names;
    std::vector<Pmd2ScriptRoutine> common_routine_info;
    std::vector<Pmd2ScriptBgm> bgms;
    std::vector<Pmd2ScriptOpCode> op_codes;

    std::map<std::string, Pmd2ScriptGameVar> game_variables_by_name() const {
        return by(game_variables, &Pmd2ScriptGameVar::name);
    }
    std::map<uint16_t, Pmd2ScriptObject> objects_by_id() const { return by(objects, &Pmd2ScriptObject::id); }
    std::map<uint16_t, Pmd2ScriptEntity> level_entities_by_id() const {
        return by(level_entities, &Pmd2ScriptEntity::id);
    }
    std::map<uint16_t, Pmd2ScriptLevel> level_list_by_id() const { return by(level_list, &Pmd2ScriptLevel::id); }
    std::map<std::string, Pmd2ScriptLevel> level_list_by_name() const {
        return by(level_list, &Pmd2ScriptLevel::name);
    }
    std::map<uint16_t, Pmd2ScriptDirection> directions_by_ssa_id() const {
        return by(directions, &Pmd2ScriptDirection::ssa_id);
    }
    std::map<uint16_t, Pmd2ScriptFaceName> face_names_by_id() const { return by(face_names, &Pmd2ScriptFaceName::id); }
    std::map<uint16_t, Pmd2ScriptRoutine> common_routine_info_by_id() const {
        return by(common_routine_info, &Pmd2ScriptRoutine::id);
    }
    std::map<uint16_t, Pmd2ScriptBgm> bgms_by_id() const { return by(bgms, &Pmd2ScriptBgm::id); }
    std::map<std::string, Pmd2ScriptOpCode> op_codes_by_name() const { return by(op_codes, &Pmd2ScriptOpCode::name); }

private:
    template <typename T, typename K>
    static std::map<K, T> by(const std::vector<T>& records, K T::*key) {
        std::map<K, T> out;
        for (const T& record : records) out.insert_or_assign(record.*key, record);
        return out;
    }
};

}  // namespace lanternox_files
