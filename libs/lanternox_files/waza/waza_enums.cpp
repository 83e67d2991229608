/*
 * Gives each move enumeration of waza_enums.h its member table through a members_of specialization
 * that returns a span over a constant array. Every row holds the member's number, its name as in
 * the enum and its print name, in number order from 0, so a row's position equals its number.
 */
#include "lanternox_files/waza/waza_enums.h"

namespace lanternox_files {

namespace {

// Category rows leave the print name empty; this is the only table here that does.
constexpr EnumMember CATEGORIES[] = {
    {0, "PHYSICAL", ""},
    {1, "SPECIAL", ""},
    {2, "STATUS", ""},
};

// Targets and ranges are 4-bit settings, so these two tables cover all sixteen numbers, 0 to 15,
// with UNUSED members filling the numbers in between.
constexpr EnumMember TARGETS[] = {
    {0, "ENEMIES", "Enemies"},
    {1, "PARTY", "Party"},
    {2, "EVERYONE", "Everyone"},
    {3, "USER", "User"},
    {4, "TWO_TURN", "Two-turn move"},
    {5, "EVERYONE_EXCEPT_USER", "Everyone except the user"},
    {6, "TEAMMATES", "Teammates"},
    {7, "UNUSED_7", "Unused (7)"},
    {8, "UNUSED_8", "Unused (8)"},
    {9, "UNUSED_9", "Unused (9)"},
    {10, "UNUSED_10", "Unused (10)"},
    {11, "UNUSED_11", "Unused (11)"},
    {12, "UNUSED_12", "Unused (12)"},
    {13, "UNUSED_13", "Unused (13)"},
    {14, "UNUSED_14", "Unused (14)"},
    {15, "SPECIAL", "Special"},
};

constexpr EnumMember RANGES[] = {
    {0, "FRONT", "In front"},
    {1, "FRONT_AND_SIDES", "In front and to the sides"},
    {2, "NEARBY", "Nearby"},
    {3, "ROOM", "Room"},
    {4, "TWO_TILES", "Two tiles away"},
    {5, "STRAIGHT_LINE", "Straight line"},
    {6, "FLOOR", "Floor"},
    {7, "USER", "User"},
    {8, "FRONT_CUTS_CORNERS", "In front; cuts corners"},
    {9, "TWO_TILES_CUTS_CORNERS", "Two tiles away; cuts corners"},
    {10, "UNUSED_10", "Unused (10)"},
    {11, "UNUSED_11", "Unused (11)"},
    {12, "UNUSED_12", "Unused (12)"},
    {13, "UNUSED_13", "Unused (13)"},
    {14, "UNUSED_14", "Unused (14)"},
    {15, "SPECIAL", "Special"},
};

// Only 0 to 7 have members, so a condition number from 8 to 15 finds no row here.
constexpr EnumMember CONDITIONS[] = {
    {0, "NONE", "No condition"},
    {1, "AI_WEIGHT_CHANCE", "Chance of the AI condition"},
    {2, "LOW_HP", "Low HP"},
    {3, "NEGATIVE_STATUS", "Has a negative status"},
    {4, "ASLEEP", "Asleep"},
    {5, "HALF_HP", "HP at half or less"},
    {6, "FULL_HP", "Full HP"},
    {7, "UNUSED_7", "Unused (7)"},
};

}  // namespace

template <>
std::span<const EnumMember> members_of<WazaMoveCategory>() {
    return CATEGORIES;
}
template <>
std::span<const EnumMember> members_of<WazaMoveRangeTarget>() {
    return TARGETS;
}
template <>
std::span<const EnumMember> members_of<WazaMoveRangeRange>() {
    return RANGES;
}
template <>
std::span<const EnumMember> members_of<WazaMoveRangeCondition>() {
    return CONDITIONS;
}

}  // namespace lanternox_files
