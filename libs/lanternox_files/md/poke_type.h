#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "lanternox_files/monster/monster_enums.h"

namespace lanternox_files {

// The monster types (`PokeType`, declared with the other monster enumerations). The helpers below
// cover the types a tileset may name: NONE to STEEL, without NEUTRAL.

// Every type in declaration order.
std::span<const PokeType> poke_type_members();
std::optional<PokeType> poke_type_from_value(int value);

}  // namespace lanternox_files
