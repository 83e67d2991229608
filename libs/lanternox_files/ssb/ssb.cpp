#include "lanternox_files/ssb/ssb.h"

#include "lanternox_files/static_data/pmd2_script_data.h"

namespace lanternox_files {

const char* ssb_routine_type_keyword(SsbRoutineType type) {
    switch (type) {
        case SsbRoutineType::GENERIC: return "def";
        case SsbRoutineType::ACTOR: return "for_actor";
        case SsbRoutineType::OBJECT: return "for_object";
        case SsbRoutineType::PERFORMER: return "for_performer";
        case SsbRoutineType::COROUTINE: return "coro";
    }
    return "def";
}

std::optional<SsbRoutineType> ssb_routine_type_of(uint8_t value) {
    switch (static_cast<SsbRoutineType>(value)) {
        case SsbRoutineType::GENERIC:
        case SsbRoutineType::ACTOR:
        case SsbRoutineType::OBJECT:
        case SsbRoutineType::PERFORMER:
        case SsbRoutineType::COROUTINE: return static_cast<SsbRoutineType>(value);
    }
    return std::nullopt;
}

std::string Ssb::routine_name(size_t index, const Pmd2ScriptData* script_data) const {
    const SsbRoutine& routine = routines.at(index);
    const std::string keyword = ssb_routine_type_keyword(routine.type);
    switch (routine.type) {
        case SsbRoutineType::GENERIC: return keyword + " " + std::to_string(index);
        case SsbRoutineType::COROUTINE:
            if (script_data) {
                auto routines_by_id = script_data->common_routine_info__by_id();
                if (auto it = routines_by_id.find(routine.linked_to); it != routines_by_id.end())
                    return keyword + " " + it->second.name;
            }
            return keyword + " " + std::to_string(routine.linked_to);
        case SsbRoutineType::ACTOR:
        case SsbRoutineType::OBJECT:
        case SsbRoutineType::PERFORMER: break;
    }
    return keyword + "(" + std::to_string(routine.linked_to) + ") " + std::to_string(index);
}

std::string Ssb::to_string() const {
    return "Ssb<" + std::to_string(routines.size()) + " routines, " + std::to_string(position_marks.size()) +
           " position marks>";
}

}  // namespace lanternox_files
