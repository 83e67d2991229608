#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lanternox_files {

// One member of an enumeration of the monster data: its number (what files store), its
// identifier as code writes it ("FIRE") and its name for people ("Fire").
struct EnumMember {
    int value;
    const char* identifier;
    const char* print_name;
};

// The enumerations of the monster data entry and the tables around it. Entries store the member's
// number; a number no member has still loads and saves unchanged. Each has its members in order
// (`members_of`), a look-up by number that gives none for an unknown number (`member_of`).
enum class PokeType : uint8_t {
    NONE = 0,
    NORMAL,
    FIRE,
    WATER,
    GRASS,
    ELECTRIC,
    ICE,
    FIGHTING,
    POISON,
    GROUND,
    FLYING,
    PSYCHIC,
    BUG,
    ROCK,
    GHOST,
    DRAGON,
    DARK,
    STEEL,
    NEUTRAL,
};

enum class MovementType : uint8_t {
    STANDARD = 0,
    UNUSED_1,
    HOVERING,
    PHASE_THROUGH_WALLS,
    LAVA,
    WATER,
};

enum class IQGroup : uint8_t {
    A = 0, B, C, D, E, F, G, H, I, J,
    UNUSED_A, UNUSED_B, UNUSED_C, UNUSED_D, UNUSED_E, INVALID,
};

// Abilities are numbered; their names are texts of the game (the "Ability Names" string block).
// The members are NONE (0) and ABILITY_1 .. ABILITY_127.
enum class Ability : uint8_t {
    NONE = 0,
};
inline constexpr int ABILITY_COUNT = 128;

enum class EvolutionMethod : uint16_t {
    NONE = 0,
    LEVEL = 1,
    IQ = 2,
    ITEMS = 3,
    RECRUITED = 4,
    NO_REQUIREMENT = 5,
};

enum class AdditionalRequirement : uint16_t {
    NONE = 0,
    HIGH_ATTACK = 1,
    HIGH_DEFENSE = 2,
    EQUAL_ATTACK_DEFENSE = 3,
    MALE = 4,
    FEMALE = 5,
    HOLD_ITEM = 6,
    KNOW_MOVE = 7,
    LINKED = 8,
};

// How a monster stands idle in ground mode (one per md index, in a table of the ground-mode
// overlay that only exists with the ground animation patch).
enum class IdleAnimType : uint8_t {
    STAND_LOOP = 0,
    STAND_FRAME0 = 1,
    SLEEP_LOOP = 2,
    SLEEP_FRAME0 = 3,
    IDLE_LOOP = 4,
    IDLE_FRAME0 = 5,
};

// The kinds of dialogue of the personality table; each has a string block of its own.
enum class TalkType : uint8_t {
    HEALTHY = 0,
    HALF_LIFE = 1,
    PINCH = 2,
    LEVEL_UP = 3,
    WAIT = 4,
    GROUND_WAIT = 5,
};
inline constexpr int TALK_TYPE_COUNT = 6;

template <typename E>
std::span<const EnumMember> members_of();
template <>
std::span<const EnumMember> members_of<PokeType>();
template <>
std::span<const EnumMember> members_of<MovementType>();
template <>
std::span<const EnumMember> members_of<IQGroup>();
template <>
std::span<const EnumMember> members_of<Ability>();
template <>
std::span<const EnumMember> members_of<EvolutionMethod>();
template <>
std::span<const EnumMember> members_of<AdditionalRequirement>();
template <>
std::span<const EnumMember> members_of<IdleAnimType>();
// For talk types the print name is the description the personality page lists.
template <>
std::span<const EnumMember> members_of<TalkType>();

// The member with that number, or none.
template <typename E>
std::optional<EnumMember> member_of(int value) {
    for (const auto& m : members_of<E>()) {
        if (m.value == value) return m;
    }
    return std::nullopt;
}

// The enumeration value with that number when a member has it, else none.
template <typename E>
std::optional<E> enum_from_value(int value) {
    if (!member_of<E>(value)) return std::nullopt;
    return static_cast<E>(value);
}

}  // namespace lanternox_files
