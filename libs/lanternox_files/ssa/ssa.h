#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/static_data/pmd2_script_direction.h"
#include "lanternox_files/static_data/pmd2_script_entity.h"
#include "lanternox_files/static_data/pmd2_script_object.h"
#include "lanternox_files/static_data/pmd2_script_routine.h"

namespace lanternox_files {

struct Pmd2ScriptData;

// The size in pixels of the box an actor covers on the map, centred on its position.
inline constexpr int ACTOR_DEFAULT_HITBOX_W = 16;
inline constexpr int ACTOR_DEFAULT_HITBOX_H = 16;

// Kind, routine and direction ids of a scene resolve to records of the static script data. A
// scene read without script data, or naming an id the data lacks, holds a stand-in record that
// carries only the id (and an empty name), so the id is kept and written back unchanged.

// Where an entity stands: whole tiles plus an offset in quarter tiles (2 = half a tile further).
struct SsaPosition {
    uint16_t x_relative = 0;
    uint16_t y_relative = 0;
    uint16_t x_offset = 0;
    uint16_t y_offset = 0;
    std::optional<Pmd2ScriptDirection> direction;  // facing; trigger areas have none

    SsaPosition() = default;
    // `direction_id` is the direction's scene id (`ssa_id`), resolved through `script_data`.
    SsaPosition(const Pmd2ScriptData* script_data, uint16_t x_tiles, uint16_t y_tiles, uint16_t x_off, uint16_t y_off,
                std::optional<uint16_t> direction_id);

    // Pixel position on the map.
    int x_absolute() const;
    int y_absolute() const;

    friend bool operator==(const SsaPosition& a, const SsaPosition& b);
};

// An event of the scene: a common routine run with one of the scene's scripts.
struct SsaTrigger {
    Pmd2ScriptRoutine coroutine;
    uint16_t unk2 = 0;
    uint16_t unk3 = 0;
    int16_t script_id = 0;  // -1: none

    SsaTrigger() = default;
    SsaTrigger(const Pmd2ScriptData* script_data, uint16_t coroutine_id, uint16_t unk2, uint16_t unk3,
               int16_t script_id);
    friend bool operator==(const SsaTrigger& a, const SsaTrigger& b);
};

struct SsaActor {
    Pmd2ScriptEntity actor;
    SsaPosition pos;
    int16_t script_id = -1;  // talk script number, -1: none
    int16_t unk_e = -1;

    SsaActor() = default;
    SsaActor(const Pmd2ScriptData* script_data, uint16_t actor_id, SsaPosition pos, int16_t script_id, int16_t unk_e);
    friend bool operator==(const SsaActor& a, const SsaActor& b);
};

struct SsaObject {
    Pmd2ScriptObject object;
    int16_t hitbox_w = 1;  // tiles
    int16_t hitbox_h = 1;
    SsaPosition pos;
    int16_t script_id = -1;
    int16_t unk_12 = -1;

    SsaObject() = default;
    SsaObject(const Pmd2ScriptData* script_data, uint16_t object_id, int16_t hitbox_w, int16_t hitbox_h,
              SsaPosition pos, int16_t script_id, int16_t unk_12);
    friend bool operator==(const SsaObject& a, const SsaObject& b);
};

struct SsaPerformer {
    uint16_t type = 0;
    int16_t hitbox_w = 1;
    int16_t hitbox_h = 1;
    SsaPosition pos;
    int16_t unk_10 = -1;
    int16_t unk_12 = -1;

    SsaPerformer() = default;
    SsaPerformer(uint16_t type, int16_t hitbox_w, int16_t hitbox_h, SsaPosition pos, int16_t unk_10, int16_t unk_12);
    friend bool operator==(const SsaPerformer&, const SsaPerformer&) = default;
};

// A trigger area: stepping into it runs the event `trigger_id` of the scene's `triggers`.
struct SsaEvent {
    uint16_t trigger_width = 1;  // tiles
    uint16_t trigger_height = 1;
    uint16_t trigger_id = 0;
    uint16_t unk2 = 0;
    SsaPosition pos;
    uint16_t unk_e = 0xFFFF;

    SsaEvent() = default;
    SsaEvent(uint16_t trigger_width, uint16_t trigger_height, uint16_t trigger_id, uint16_t unk2, SsaPosition pos,
             uint16_t unk_e);
    friend bool operator==(const SsaEvent&, const SsaEvent&) = default;
};

// A sector of a scene. Entities are held by pointer: the editor finds them by identity and
// moves them between sectors.
struct SsaLayer {
    std::vector<std::shared_ptr<SsaActor>> actors;
    std::vector<std::shared_ptr<SsaObject>> objects;
    std::vector<std::shared_ptr<SsaPerformer>> performers;
    std::vector<std::shared_ptr<SsaEvent>> events;

    // Compares the entities, not their addresses.
    friend bool operator==(const SsaLayer& a, const SsaLayer& b);
};

// A scene of a map: enter (.sse), acting (.ssa) or sub (.sss) scene.
class Ssa : public Model {
public:
    std::vector<std::shared_ptr<SsaLayer>> layer_list;
    std::vector<std::shared_ptr<SsaTrigger>> triggers;

    std::string to_string() const override;
    // A deep copy: new records, equal in value.
    std::unique_ptr<Model> clone() const override;

    friend bool operator==(const Ssa& a, const Ssa& b);
};

}  // namespace lanternox_files
