#pragma once

#include <cstdint>
#include <span>

#include "lanternox_files/monster/monster_enums.h"

namespace lanternox_files {

// The enumerations of a move's fields (WazaMove of monster/waza_p.h). Moves store the member's
// number; a number no member has still loads and saves unchanged.

enum class WazaMoveCategory : uint8_t {
    PHYSICAL = 0,
    SPECIAL = 1,
    STATUS = 2,
};

// Whom a move aims at (4 bits of a range setting).
enum class WazaMoveRangeTarget : uint8_t {
    ENEMIES = 0,
    PARTY = 1,
    EVERYONE = 2,
    USER = 3,
    TWO_TURN = 4,
    EVERYONE_EXCEPT_USER = 5,
    TEAMMATES = 6,
    UNUSED_7 = 7,
    UNUSED_8 = 8,
    UNUSED_9 = 9,
    UNUSED_10 = 10,
    UNUSED_11 = 11,
    UNUSED_12 = 12,
    UNUSED_13 = 13,
    UNUSED_14 = 14,
    SPECIAL = 15,
};

// How far a move reaches (4 bits of a range setting).
enum class WazaMoveRangeRange : uint8_t {
    FRONT = 0,
    FRONT_AND_SIDES = 1,
    NEARBY = 2,
    ROOM = 3,
    TWO_TILES = 4,
    STRAIGHT_LINE = 5,
    FLOOR = 6,
    USER = 7,
    FRONT_CUTS_CORNERS = 8,
    TWO_TILES_CUTS_CORNERS = 9,
    UNUSED_10 = 10,
    UNUSED_11 = 11,
    UNUSED_12 = 12,
    UNUSED_13 = 13,
    UNUSED_14 = 14,
    SPECIAL = 15,
};

// What must hold of the target for the AI to pick the move (4 bits of the AI's range setting).
enum class WazaMoveRangeCondition : uint8_t {
    NONE = 0,
    AI_WEIGHT_CHANCE = 1,
    LOW_HP = 2,
    NEGATIVE_STATUS = 3,
    ASLEEP = 4,
    HALF_HP = 5,
    FULL_HP = 6,
    UNUSED_7 = 7,
};

// Category members have no print name; the others have one.
template <>
std::span<const EnumMember> members_of<WazaMoveCategory>();
template <>
std::span<const EnumMember> members_of<WazaMoveRangeTarget>();
template <>
std::span<const EnumMember> members_of<WazaMoveRangeRange>();
template <>
std::span<const EnumMember> members_of<WazaMoveRangeCondition>();

}  // namespace lanternox_files
