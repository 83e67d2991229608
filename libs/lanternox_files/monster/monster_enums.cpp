/*
 * Holds the name tables for the monster-data enumerations and gives each enumeration its table
 * through a specialisation of members_of. Each row pairs a stored number with an identifier and a
 * print name. The fixed enumerations use constant arrays. Abilities are built once at first use.
 * Every table lists its numbers from 0 upward without gaps, but member_of searches linearly, so
 * lookups do not rely on that order.
 */
#include "lanternox_files/monster/monster_enums.h"

#include <array>
#include <string>
#include <vector>

namespace lanternox_files {

namespace {

constexpr EnumMember POKE_TYPES[] = {
    {0, "NONE", "None"},         {1, "NORMAL", "Normal"},     {2, "FIRE", "Fire"},
    {3, "WATER", "Water"},       {4, "GRASS", "Grass"},       {5, "ELECTRIC", "Electric"},
    {6, "ICE", "Ice"},           {7, "FIGHTING", "Fighting"}, {8, "POISON", "Poison"},
    {9, "GROUND", "Ground"},     {10, "FLYING", "Flying"},    {11, "PSYCHIC", "Psychic"},
    {12, "BUG", "Bug"},          {13, "ROCK", "Rock"},        {14, "GHOST", "Ghost"},
    {15, "DRAGON", "Dragon"},    {16, "DARK", "Dark"},        {17, "STEEL", "Steel"},
    {18, "NEUTRAL", "Neutral"},
};

constexpr EnumMember MOVEMENT_TYPES[] = {
    {0, "STANDARD", "Standard"},
    {1, "UNUSED_1", "Unused"},
    {2, "HOVERING", "Hovering"},
    {3, "PHASE_THROUGH_WALLS", "Through walls"},
    {4, "LAVA", "Lava"},
    {5, "WATER", "Water"},
};

constexpr EnumMember IQ_GROUPS[] = {
    {0, "A", "IQ group A"},         {1, "B", "IQ group B"},         {2, "C", "IQ group C"},
    {3, "D", "IQ group D"},         {4, "E", "IQ group E"},         {5, "F", "IQ group F"},
    {6, "G", "IQ group G"},         {7, "H", "IQ group H"},         {8, "I", "IQ group I"},
    {9, "J", "IQ group J"},         {10, "UNUSED_A", "Unused (A)"}, {11, "UNUSED_B", "Unused (B)"},
    {12, "UNUSED_C", "Unused (C)"}, {13, "UNUSED_D", "Unused (D)"}, {14, "UNUSED_E", "Unused (E)"},
    {15, "INVALID", "Invalid"},
};

constexpr EnumMember EVOLUTION_METHODS[] = {
    {0, "NONE", "Not an Evolved Form"}, {1, "LEVEL", "Level"},         {2, "IQ", "IQ"},
    {3, "ITEMS", "Items"},              {4, "RECRUITED", "Recruited"}, {5, "NO_REQUIREMENT", "No Main Requirement"},
};

constexpr EnumMember ADDITIONAL_REQUIREMENTS[] = {
    {0, "NONE", "None"},
    {1, "HIGH_ATTACK", "Attack above defense"},
    {2, "HIGH_DEFENSE", "Defense above attack"},
    {3, "EQUAL_ATTACK_DEFENSE", "Attack equals defense"},
    {4, "MALE", "Male"},
    {5, "FEMALE", "Female"},
    {6, "HOLD_ITEM", "Holds an item"},
    {7, "KNOW_MOVE", "Knows a move"},
    {8, "LINKED", "Linked"},
};

constexpr EnumMember IDLE_ANIM_TYPES[] = {
    {0, "STAND_LOOP", "Standing, looped"}, {1, "STAND_FRAME0", "Standing, first frame"},
    {2, "SLEEP_LOOP", "Sleeping, looped"}, {3, "SLEEP_FRAME0", "Sleeping, first frame"},
    {4, "IDLE_LOOP", "Idle, looped"},      {5, "IDLE_FRAME0", "Idle, first frame"},
};

constexpr EnumMember TALK_TYPES[] = {
    {0, "HEALTHY", "Healthy: full health"},
    {1, "HALF_LIFE", "Half life: health at half or below"},
    {2, "PINCH", "Pinch: health almost gone"},
    {3, "LEVEL_UP", "Level up"},
    {4, "WAIT", "Waiting in a dungeon"},
    {5, "GROUND_WAIT", "Waiting in ground mode"},
};

// Identifier and print name texts live as long as the program.
std::vector<EnumMember> make_abilities() {
    // The strings are static so the c_str pointers kept in each EnumMember stay valid after this
    // returns. Member i uses slots 2i and 2i+1, so slots 0 and 1 are never filled, because NONE
    // uses literals.
    static std::array<std::string, ABILITY_COUNT * 2> texts;
    std::vector<EnumMember> members;
    members.push_back({0, "NONE", "None"});
    for (int i = 1; i < ABILITY_COUNT; ++i) {
        // Example: i = 5 fills texts[10] with "ABILITY_5" and texts[11] with "Ability 5", giving
        // member {5, "ABILITY_5", "Ability 5"}.
        texts[static_cast<size_t>(i) * 2] = "ABILITY_" + std::to_string(i);
        texts[static_cast<size_t>(i) * 2 + 1] = "Ability " + std::to_string(i);
        members.push_back({i, texts[static_cast<size_t>(i) * 2].c_str(), texts[static_cast<size_t>(i) * 2 + 1].c_str()});
    }
    return members;
}

}  // namespace

// Each span views a namespace-scope constant array, so it stays valid for the whole program.
template <>
std::span<const EnumMember> members_of<PokeType>() {
    return POKE_TYPES;
}
template <>
std::span<const EnumMember> members_of<MovementType>() {
    return MOVEMENT_TYPES;
}
template <>
std::span<const EnumMember> members_of<IQGroup>() {
    return IQ_GROUPS;
}
template <>
std::span<const EnumMember> members_of<Ability>() {
    // The function-local static runs make_abilities only once, so the static texts are never
    // rewritten while members point into them. It yields 128 members, NONE plus numbers 1 to 127.
    static const std::vector<EnumMember> abilities = make_abilities();
    return abilities;
}
template <>
std::span<const EnumMember> members_of<EvolutionMethod>() {
    return EVOLUTION_METHODS;
}
template <>
std::span<const EnumMember> members_of<AdditionalRequirement>() {
    return ADDITIONAL_REQUIREMENTS;
}
template <>
std::span<const EnumMember> members_of<IdleAnimType>() {
    return IDLE_ANIM_TYPES;
}
template <>
std::span<const EnumMember> members_of<TalkType>() {
    return TALK_TYPES;
}

}  // namespace lanternox_files
