#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace lanternox_files {

// The monster types, in the order of the game's "Type Names" string block (value = position).
enum class PokeType : uint8_t {
    NONE = 0,
    NORMAL = 1,
    FIRE = 2,
    WATER = 3,
    GRASS = 4,
    ELECTRIC = 5,
    ICE = 6,
    FIGHTING = 7,
    POISON = 8,
    GROUND = 9,
    FLYING = 10,
    PSYCHIC = 11,
    BUG = 12,
    ROCK = 13,
    GHOST = 14,
    DRAGON = 15,
    DARK = 16,
    STEEL = 17,
};

// Every type in declaration order.
std::span<const PokeType> poke_type_members();
std::optional<PokeType> poke_type_from_value(int value);

}  // namespace lanternox_files
