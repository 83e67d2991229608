/*
 * Maps trap kinds to their identifier and display names through one table indexed by the enum's
 * numeric value. It also turns raw numbers from floor data into trap kinds, with a range check.
 */
#include "lanternox_files/dungeon_bin/mappa_trap_type.h"

#include <array>

namespace lanternox_files {

namespace {

struct TrapNames {
    const char* name;
    const char* print_name;
};

// The array length is tied to MAPPA_TRAP_TYPE_COUNT, and the entries must stay in enum order
// because the lookups index by the numeric value.
constexpr std::array<TrapNames, MAPPA_TRAP_TYPE_COUNT> NAMES = {{
    {"UNUSED", "Unused"},
    {"MUD_TRAP", "Mud Trap"},
    {"STICKY_TRAP", "Sticky Trap"},
    {"GRIMY_TRAP", "Grimy Trap"},
    {"SUMMON_TRAP", "Summon Trap"},
    {"PITFALL_TRAP", "Pitfall Trap"},
    {"WARP_TRAP", "Warp Trap"},
    {"GUST_TRAP", "Gust Trap"},
    {"SPIN_TRAP", "Spin Trap"},
    {"SLUMBER_TRAP", "Slumber Trap"},
    {"SLOW_TRAP", "Slow Trap"},
    {"SEAL_TRAP", "Seal Trap"},
    {"POISON_TRAP", "Poison Trap"},
    {"SELFDESTRUCT_TRAP", "Selfdestruct Trap"},
    {"EXPLOSION_TRAP", "Explosion Trap"},
    {"PP_ZERO_TRAP", "PP Zero Trap"},
    {"CHESTNUT_TRAP", "Chestnut Trap"},
    {"WONDER_TILE", "Wonder Tile"},
    {"POKEMON_TRAP", "Pokémon Trap"},
    {"SPIKED_TILE", "Spiked Tile"},
    {"STEALTH_ROCK", "Stealth Rock"},
    {"TOXIC_SPIKES", "Toxic Spikes"},
    {"TRIP_TRAP", "Trip Trap"},
    {"RANDOM_TRAP", "Random Trap"},
    {"GRUDGE_TRAP", "Grudge Trap"},
}};

}  // namespace

const char* mappa_trap_type_name(MappaTrapType type) {
    auto i = static_cast<size_t>(type);
    // Values outside the table, such as 25, which floor data uses for no trap, give "?" instead of
    // reading past the array.
    return i < NAMES.size() ? NAMES[i].name : "?";
}

const char* mappa_trap_type_print_name(MappaTrapType type) {
    auto i = static_cast<size_t>(type);
    return i < NAMES.size() ? NAMES[i].print_name : "?";
}

std::optional<MappaTrapType> mappa_trap_type_from_value(int value) {
    // Rejects negatives and everything from 25 up, so 25 (no trap) gives nullopt, while 24 gives
    // GRUDGE_TRAP.
    if (value < 0 || static_cast<size_t>(value) >= MAPPA_TRAP_TYPE_COUNT) return std::nullopt;
    return static_cast<MappaTrapType>(value);
}

}  // namespace lanternox_files
