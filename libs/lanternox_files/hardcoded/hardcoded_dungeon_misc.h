#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// Single values of dungeon mode. Overlay 29 holds the belly loss per turn (block
// BellyLossPerTurn), and per turn while walking through walls, whole and in thousandths (blocks
// BellyLossWalkThroughWalls, BellyLossWalkThroughWalls1000ths); overlay 10 the chance that a
// ginseng raises a move by 3 (GinsengIncreaseBy3Chance) and the turns between two damage ticks
// of a burn, a poisoning and a bad poisoning (BurnDamageDelay, PoisonDamageDelay,
// BadPoisonDamageDelay). All are u16 except the belly loss per turn: a signed decimal fixed point
// number, an i32 holding the value times BELLY_LOSS_TURN_SCALE.
struct HardcodedDungeonMisc {
    static constexpr long long BELLY_LOSS_TURN_SCALE = 10000;
    // The whole numbers bounding what the encoding holds; the range box shows them.
    static constexpr long long BELLY_LOSS_TURN_MIN = -214748;
    static constexpr long long BELLY_LOSS_TURN_MAX = 214748;

    static double get_belly_loss_turn(const std::vector<uint8_t>& overlay29, const Pmd2Data& data);
    // Rounds to the nearest step of 1 / BELLY_LOSS_TURN_SCALE (ties to even). OverflowError with
    // the bounds above for a value that is not finite or lies outside them; nothing is written then.
    static void set_belly_loss_turn(double value, std::vector<uint8_t>& overlay29, const Pmd2Data& data);

    static uint16_t get_belly_loss_walk_through_walls(const std::vector<uint8_t>& overlay29, const Pmd2Data& data);
    static void set_belly_loss_walk_through_walls(long long value, std::vector<uint8_t>& overlay29,
                                                  const Pmd2Data& data);
    static uint16_t get_belly_loss_1000ile_walk_through_walls(const std::vector<uint8_t>& overlay29,
                                                              const Pmd2Data& data);
    static void set_belly_loss_1000ile_walk_through_walls(long long value, std::vector<uint8_t>& overlay29,
                                                          const Pmd2Data& data);

    static uint16_t get_ginseng_increase_by_3_chance(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_ginseng_increase_by_3_chance(long long value, std::vector<uint8_t>& overlay10,
                                                 const Pmd2Data& data);
    static uint16_t get_burn_damage_delay(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_burn_damage_delay(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static uint16_t get_poison_damage_delay(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_poison_damage_delay(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static uint16_t get_bad_poison_damage_delay(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_bad_poison_damage_delay(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
};

}  // namespace lanternox_files
