/*
 * Builds the scene records from raw ids and compares and copies them by value. Each constructor
 * that takes a `Pmd2ScriptData` pointer looks its id up with `find_record`. When the pointer is
 * null or the id is not found, it keeps a record holding just the id. Equality between layers and
 * scenes goes through `same_entities`, so it compares the pointed-to entities, not their
 * addresses. `Ssa::clone` uses `deep_copy` so that the copy shares no entity with the original.
 */
#include "lanternox_files/ssa/ssa.h"

#include <algorithm>

#include "lanternox_files/static_data/pmd2_script_data.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

namespace {

// Searches with reverse iterators and returns a copy of the hit. For example, if directions at
// indexes 1 and 4 both have `ssa_id` 3, the one at index 4 is returned.
template <typename T, typename K>
std::optional<T> find_record(const std::vector<T>& records, K T::*key, K value) {
    // The later record wins for equal keys, as in the data's look-ups.
    auto it = std::find_if(records.rbegin(), records.rend(), [&](const T& r) { return r.*key == value; });
    if (it == records.rend()) return std::nullopt;
    return *it;
}

// `std::equal` with four iterators returns false when the lengths differ, so a layer with one
// extra actor is unequal. Pairs are compared in order. Two null pointers count as equal, and a
// null pointer never equals a non-null one.
template <typename T>
bool same_entities(const std::vector<std::shared_ptr<T>>& a, const std::vector<std::shared_ptr<T>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x && y ? *x == *y : x == y; });
}

// Each element is copy-constructed into a new `shared_ptr`, so editing an entity of the result
// leaves the source list's entity untouched.
template <typename T>
std::vector<std::shared_ptr<T>> deep_copy(const std::vector<std::shared_ptr<T>>& list) {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(list.size());
    for (const auto& item : list) out.push_back(std::make_shared<T>(*item));
    return out;
}

}  // namespace

SsaPosition::SsaPosition(const Pmd2ScriptData* script_data, uint16_t x_tiles, uint16_t y_tiles, uint16_t x_off,
                         uint16_t y_off, std::optional<uint16_t> direction_id)
    : x_relative(x_tiles), y_relative(y_tiles), x_offset(x_off), y_offset(y_off) {
    // Trigger areas are built without an id here, and their position keeps no direction.
    if (!direction_id) return;
    std::optional<Pmd2ScriptDirection> found;
    if (script_data) found = find_record(script_data->directions, &Pmd2ScriptDirection::ssa_id, *direction_id);
    // The record built here puts the scene id in its first two fields and leaves the name empty,
    // so an unknown direction such as 9 is still written back as 9.
    direction = found ? *found : Pmd2ScriptDirection{*direction_id, *direction_id, ""};
}

int SsaPosition::x_absolute() const {
    // Whole tiles scale by `BPC_TILE_DIM` and each offset unit adds 2 pixels. For example, 3 tiles
    // with offset 2 give 3 * BPC_TILE_DIM + 4.
    return x_relative * BPC_TILE_DIM + x_offset * 2;
}

int SsaPosition::y_absolute() const {
    return y_relative * BPC_TILE_DIM + y_offset * 2;
}

bool operator==(const SsaPosition& a, const SsaPosition& b) {
    if (a.x_relative != b.x_relative || a.y_relative != b.y_relative || a.x_offset != b.x_offset ||
        a.y_offset != b.y_offset || a.direction.has_value() != b.direction.has_value())
        return false;
    // Reached only when both positions have a direction or both lack one. Two positions without a
    // direction are equal here.
    return !a.direction || (a.direction->ssa_id == b.direction->ssa_id && a.direction->id == b.direction->id &&
                            a.direction->name == b.direction->name);
}

SsaTrigger::SsaTrigger(const Pmd2ScriptData* script_data, uint16_t coroutine_id, uint16_t unk2_, uint16_t unk3_,
                       int16_t script_id_)
    : unk2(unk2_), unk3(unk3_), script_id(script_id_) {
    std::optional<Pmd2ScriptRoutine> found;
    // Looks routines up by `id` in `common_routine_info`. The record built when the lookup fails
    // carries the id, 0 and an empty name.
    if (script_data) found = find_record(script_data->common_routine_info, &Pmd2ScriptRoutine::id, coroutine_id);
    coroutine = found ? *found : Pmd2ScriptRoutine{coroutine_id, 0, ""};
}

bool operator==(const SsaTrigger& a, const SsaTrigger& b) {
    // Only the routine's id and name take part, not its other fields.
    return a.coroutine.id == b.coroutine.id && a.coroutine.name == b.coroutine.name && a.unk2 == b.unk2 &&
           a.unk3 == b.unk3 && a.script_id == b.script_id;
}

SsaActor::SsaActor(const Pmd2ScriptData* script_data, uint16_t actor_id, SsaPosition pos_, int16_t script_id_,
                   int16_t unk_e_)
    : pos(std::move(pos_)), script_id(script_id_), unk_e(unk_e_) {
    std::optional<Pmd2ScriptEntity> found;
    if (script_data) found = find_record(script_data->level_entities, &Pmd2ScriptEntity::id, actor_id);
    // When the lookup fails, `actor` keeps its default values apart from `id`.
    if (found) {
        actor = *found;
    } else {
        actor.id = actor_id;
    }
}

bool operator==(const SsaActor& a, const SsaActor& b) {
    // Compares the kind's `id`, `name` and `entid`, then the position, which also checks the
    // direction.
    return a.actor.id == b.actor.id && a.actor.name == b.actor.name && a.actor.entid == b.actor.entid &&
           a.pos == b.pos && a.script_id == b.script_id && a.unk_e == b.unk_e;
}

SsaObject::SsaObject(const Pmd2ScriptData* script_data, uint16_t object_id, int16_t w, int16_t h, SsaPosition pos_,
                     int16_t script_id_, int16_t unk_12_)
    : hitbox_w(w), hitbox_h(h), pos(std::move(pos_)), script_id(script_id_), unk_12(unk_12_) {
    std::optional<Pmd2ScriptObject> found;
    if (script_data) found = find_record(script_data->objects, &Pmd2ScriptObject::id, object_id);
    // As with actors, a missing record leaves `object` default apart from its `id`.
    if (found) {
        object = *found;
    } else {
        object.id = object_id;
    }
}

bool operator==(const SsaObject& a, const SsaObject& b) {
    return a.object.id == b.object.id && a.object.name == b.object.name && a.hitbox_w == b.hitbox_w &&
           a.hitbox_h == b.hitbox_h && a.pos == b.pos && a.script_id == b.script_id && a.unk_12 == b.unk_12;
}

SsaPerformer::SsaPerformer(uint16_t type_, int16_t w, int16_t h, SsaPosition pos_, int16_t unk_10_, int16_t unk_12_)
    : type(type_), hitbox_w(w), hitbox_h(h), pos(std::move(pos_)), unk_10(unk_10_), unk_12(unk_12_) {}

SsaEvent::SsaEvent(uint16_t w, uint16_t h, uint16_t trigger_id_, uint16_t unk2_, SsaPosition pos_, uint16_t unk_e_)
    : trigger_width(w), trigger_height(h), trigger_id(trigger_id_), unk2(unk2_), pos(std::move(pos_)), unk_e(unk_e_) {}

bool operator==(const SsaLayer& a, const SsaLayer& b) {
    // Order matters within each of the four lists, so the same actors in another order make the
    // layers unequal.
    return same_entities(a.actors, b.actors) && same_entities(a.objects, b.objects) &&
           same_entities(a.performers, b.performers) && same_entities(a.events, b.events);
}

std::string Ssa::to_string() const {
    // Counts layers as sectors and triggers as events, for example "Ssa(2 sectors, 5 events)".
    return "Ssa(" + std::to_string(layer_list.size()) + " sectors, " + std::to_string(triggers.size()) + " events)";
}

std::unique_ptr<Model> Ssa::clone() const {
    auto copy = std::make_unique<Ssa>();
    for (const auto& layer : layer_list) {
        // Each layer is rebuilt rather than copied through its pointer, so the clone's layers can
        // be edited or re-filled on their own.
        auto new_layer = std::make_shared<SsaLayer>();
        new_layer->actors = deep_copy(layer->actors);
        new_layer->objects = deep_copy(layer->objects);
        new_layer->performers = deep_copy(layer->performers);
        new_layer->events = deep_copy(layer->events);
        copy->layer_list.push_back(std::move(new_layer));
    }
    // Triggers are copied the same way, keeping their order, so the indexes that trigger areas use
    // stay valid.
    copy->triggers = deep_copy(triggers);
    return copy;
}

bool operator==(const Ssa& a, const Ssa& b) {
    return same_entities(a.layer_list, b.layer_list) && same_entities(a.triggers, b.triggers);
}

}  // namespace lanternox_files
