#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lanternox_files {

// The trap kinds of dungeon floors. Floor data stores the number; 25 stands for "no trap".
enum class MappaTrapType : uint8_t {
    UNUSED = 0,
    MUD_TRAP = 1,
    STICKY_TRAP = 2,
    GRIMY_TRAP = 3,
    SUMMON_TRAP = 4,
    PITFALL_TRAP = 5,
    WARP_TRAP = 6,
    GUST_TRAP = 7,
    SPIN_TRAP = 8,
    SLUMBER_TRAP = 9,
    SLOW_TRAP = 10,
    SEAL_TRAP = 11,
    POISON_TRAP = 12,
    SELFDESTRUCT_TRAP = 13,
    EXPLOSION_TRAP = 14,
    PP_ZERO_TRAP = 15,
    CHESTNUT_TRAP = 16,
    WONDER_TILE = 17,
    POKEMON_TRAP = 18,
    SPIKED_TILE = 19,
    STEALTH_ROCK = 20,
    TOXIC_SPIKES = 21,
    TRIP_TRAP = 22,
    RANDOM_TRAP = 23,
    GRUDGE_TRAP = 24,
};

inline constexpr size_t MAPPA_TRAP_TYPE_COUNT = 25;

const char* mappa_trap_type_name(MappaTrapType type);        // "MUD_TRAP"
const char* mappa_trap_type_print_name(MappaTrapType type);  // "Mud Trap"
std::optional<MappaTrapType> mappa_trap_type_from_value(int value);

}  // namespace lanternox_files
