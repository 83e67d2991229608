/*
 * Describes each tile rule type in a fixed table of terrain, room kind, passability and editor
 * text, and offers lookups by enumerator and by raw action value. tile_rule_type_info throws for
 * an enumerator without a row, while tile_rule_type_from_value returns none, so the caller's
 * choice between them decides whether an unknown value is an error. entity_id_is_placeable reuses
 * the value lookup to find entity ids whose shifted action value collides with a tile rule.
 */
#include "lanternox_files/fixed_room/tile_rule_type.h"

#include <array>

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

using F = FloorType;
using R = RoomType;
using T = TileRuleType;

// Nineteen rows; values 18 and 19 have no row, so tile_rule_type_from_value treats them as entity
// actions rather than tile rules.
constexpr std::array<TileRuleTypeInfo, 19> TILE_RULE_TYPES = {{
    {T::FLOOR_ROOM, "FLOOR_ROOM", F::FLOOR, R::ROOM, false, false, "Floor, room", ""},
    {T::WALL_HALLWAY, "WALL_HALLWAY", F::WALL, R::HALLWAY, false, false, "Wall", ""},
    {T::WALL_HALLWAY_IMPASSABLE, "WALL_HALLWAY_IMPASSABLE", F::WALL, R::HALLWAY, true, false, "Wall, indestructible",
     "Cannot be dug through or destroyed."},
    {T::WALL_HALLWAY_ABSOLUTE_MOVER, "WALL_HALLWAY_ABSOLUTE_MOVER", F::WALL, R::HALLWAY, false, true,
     "Wall, passable with the absolute mover", ""},
    {T::FLOOR_HALLWAY, "FLOOR_HALLWAY", F::FLOOR, R::HALLWAY, false, false, "Floor, hallway", ""},
    {T::FLOOR_ROOM_IMPASSABLE, "FLOOR_ROOM_IMPASSABLE", F::FLOOR, R::ROOM, true, false, "Floor, room, blocked",
     "Looks like floor, but nothing can enter it."},
    {T::SECONDARY_ROOM, "SECONDARY_ROOM", F::SECONDARY, R::ROOM, false, false, "Secondary terrain, room", ""},
    {T::SECONDARY_HALLWAY, "SECONDARY_HALLWAY", F::SECONDARY, R::HALLWAY, false, false, "Secondary terrain, hallway",
     ""},
    {T::SECONDARY_HALLWAY_VOID_ALL, "SECONDARY_HALLWAY_VOID_ALL", F::SECONDARY, R::HALLWAY, false, false,
     "Secondary terrain, also around the room",
     "When a room holds this tile anywhere, everything outside the room is secondary terrain too."},
    {T::FLOOR_OR_WALL_HALLWAY, "FLOOR_OR_WALL_HALLWAY", F::FLOOR_OR_WALL, R::HALLWAY, false, false,
     "Floor or wall, chosen when the floor is made", ""},
    {T::LEADER_SPAWN, "LEADER_SPAWN", F::FLOOR, R::ROOM, false, false, "Leader spawn", ""},
    {T::ATTENDANT1_SPAWN, "ATTENDANT1_SPAWN", F::FLOOR, R::ROOM, false, false, "First attendant spawn", ""},
    {T::ATTENDANT2_SPAWN, "ATTENDANT2_SPAWN", F::FLOOR, R::ROOM, false, false, "Second attendant spawn", ""},
    {T::ATTENDANT3_SPAWN, "ATTENDANT3_SPAWN", F::FLOOR, R::ROOM, false, false, "Third attendant spawn", ""},
    {T::WARP_ZONE, "WARP_ZONE", F::FLOOR, R::ROOM, false, false, "Warp zone", "Leads to the next floor."},
    {T::FLOOR_ROOM_ABSOLUTE_MOVER, "FLOOR_ROOM_ABSOLUTE_MOVER", F::FLOOR, R::ROOM, false, true,
     "Floor, room, moved by the absolute mover", ""},
    {T::FL_WA_ROOM_FLAG_0C, "FL_WA_ROOM_FLAG_0C", F::FLOOR_OR_WALL, R::ROOM, false, false,
     "Floor or wall, room flag 0x0C", "Scripted rooms switch these cells between floor and wall."},
    {T::FL_WA_ROOM_FLAG_0D, "FL_WA_ROOM_FLAG_0D", F::FLOOR_OR_WALL, R::ROOM, false, false,
     "Floor or wall, room flag 0x0D", "Scripted rooms switch these cells between floor and wall."},
    {T::WARP_ZONE_2, "WARP_ZONE_2", F::FLOOR, R::ROOM, false, false, "Warp zone, second kind",
     "Leads to the next floor; shown only once the room's enemies are defeated."},
}};

}  // namespace

std::span<const TileRuleTypeInfo> tile_rule_types() {
    return TILE_RULE_TYPES;
}

// Returns a reference into the static table, valid for the whole program; an enumerator cast from
// an unlisted byte, such as 18, throws Error naming the number.
const TileRuleTypeInfo& tile_rule_type_info(TileRuleType type) {
    for (const auto& info : TILE_RULE_TYPES) {
        if (info.type == type) return info;
    }
    throw Error("The tile rule type " + std::to_string(static_cast<int>(type)) + " is not known.");
}

// Takes an int so callers can pass values outside a byte; anything that matches no row's value,
// including negatives and 256, gives nullopt.
std::optional<TileRuleType> tile_rule_type_from_value(int value) {
    for (const auto& info : TILE_RULE_TYPES) {
        if (info.value() == value) return info.type;
    }
    return std::nullopt;
}

// Example: id 0 gives 16, a tile rule, so false; id 2 gives 18, no rule, so true; id 4 gives 20,
// false again. Negative ids are rejected before the lookup.
bool entity_id_is_placeable(int entity_id) {
    return entity_id >= 0 && !tile_rule_type_from_value(entity_id + ENTITY_RULE_OFFSET);
}

}  // namespace lanternox_files
