#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lanternox_files {

// The terrain a tile rule of a fixed room gives its cell.
enum class FloorType : uint8_t { FLOOR = 0, WALL = 1, SECONDARY = 2, FLOOR_OR_WALL = 3 };

// What part of a floor a cell belongs to. Tile rules use ROOM and HALLWAY; the generated floors of
// the layout preview also mark the rooms that are a shop or a monster house.
enum class RoomType : uint8_t { ROOM = 0, HALLWAY = 1, KECLEON_SHOP = 2, MONSTER_HOUSE = 3 };

// The tile rules a cell of a fixed room can hold. The fixed-room file stores an action as one
// value: a tile rule's own value, or the id of an entity plus 16. So every value below 16 is a
// tile rule, and an entity whose id plus 16 is the value of a tile rule (16, 17 and 20) can never
// be placed.
enum class TileRuleType : uint8_t {
    FLOOR_ROOM = 0,
    WALL_HALLWAY = 1,
    WALL_HALLWAY_IMPASSABLE = 2,
    WALL_HALLWAY_ABSOLUTE_MOVER = 3,
    FLOOR_HALLWAY = 4,
    FLOOR_ROOM_IMPASSABLE = 5,
    SECONDARY_ROOM = 6,
    SECONDARY_HALLWAY = 7,
    SECONDARY_HALLWAY_VOID_ALL = 8,
    FLOOR_OR_WALL_HALLWAY = 9,
    LEADER_SPAWN = 10,
    ATTENDANT1_SPAWN = 11,
    ATTENDANT2_SPAWN = 12,
    ATTENDANT3_SPAWN = 13,
    WARP_ZONE = 14,
    FLOOR_ROOM_ABSOLUTE_MOVER = 15,
    FL_WA_ROOM_FLAG_0C = 16,
    FL_WA_ROOM_FLAG_0D = 17,
    WARP_ZONE_2 = 20,
};

// The properties of one tile rule type.
struct TileRuleTypeInfo {
    TileRuleType type;
    const char* name;  // "FLOOR_ROOM"
    FloorType floor_type;
    RoomType room_type;
    bool impassable;      // nothing may walk onto the cell
    bool absolute_mover;  // the absolute mover affects the cell
    const char* explanation;
    const char* notes;  // "" when there is nothing to add

    uint8_t value() const { return static_cast<uint8_t>(type); }
};

// Every member, in the enumeration's order.
std::span<const TileRuleTypeInfo> tile_rule_types();
const TileRuleTypeInfo& tile_rule_type_info(TileRuleType type);
std::optional<TileRuleType> tile_rule_type_from_value(int value);
// True when an entity with this id can stand in a room, i.e. id + 16 is no tile rule's value.
bool entity_id_is_placeable(int entity_id);

// The offset between an entity's id and the action value that places it.
inline constexpr int ENTITY_RULE_OFFSET = 16;

}  // namespace lanternox_files
