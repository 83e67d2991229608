/*
 * Reads and writes single dungeon-mode values in overlays 10 and 29 by block name. Each accessor
 * looks up its block in the static data through read_table_value or write_table_value, which check
 * the block's type before any byte is touched. The u16 values pass through unchanged. Only the
 * belly loss per turn is converted, by scaling between a double and an i32.
 */
#include "lanternox_files/hardcoded/hardcoded_dungeon_misc.h"

#include <cmath>
#include <string>

#include "lanternox_files/core/errors.h"
#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

// The cast cannot lose anything, because the block must have type u16 and its value therefore lies
// in 0..65535.
uint16_t get(const std::vector<uint8_t>& bytes, const Pmd2Data& data, const char* binary, const char* block) {
    return static_cast<uint16_t>(read_table_value(bytes, data, binary, block, "u16"));
}

// Takes a long long so that an out-of-range value reaches the table write, which refuses any value
// a u16 cannot hold with OverflowError.
void set(long long value, std::vector<uint8_t>& bytes, const Pmd2Data& data, const char* binary, const char* block) {
    write_table_value(value, bytes, data, binary, block, "u16");
}

}  // namespace

double HardcodedDungeonMisc::get_belly_loss_turn(const std::vector<uint8_t>& overlay29, const Pmd2Data& data) {
    const long long raw = read_table_value(overlay29, data, "overlay29", "BellyLossPerTurn", "i32");
    // For example, a stored 1000 reads as 0.1, and a stored -25000 reads as -2.5.
    return static_cast<double>(raw) / static_cast<double>(BELLY_LOSS_TURN_SCALE);
}

void HardcodedDungeonMisc::set_belly_loss_turn(double value, std::vector<uint8_t>& overlay29, const Pmd2Data& data) {
    // Comparisons with NaN are false, so it is refused with the infinities.
    if (!(value >= static_cast<double>(BELLY_LOSS_TURN_MIN) && value <= static_cast<double>(BELLY_LOSS_TURN_MAX))) {
        // The bounds are whole numbers: 214748 * 10000 = 2147480000, which is below the i32
        // maximum of 2147483647, so any accepted value fits after scaling.
        throw OverflowError(std::to_string(value) + " does not fit the belly loss per turn [" +
                                std::to_string(BELLY_LOSS_TURN_MIN) + "," + std::to_string(BELLY_LOSS_TURN_MAX) + "]",
                            BELLY_LOSS_TURN_MIN, BELLY_LOSS_TURN_MAX);
    }
    // For example, 1.23456 * 10000 = 12345.6, which rounds to 12346 and reads back as 1.2346.
    const auto raw = static_cast<long long>(std::nearbyint(value * static_cast<double>(BELLY_LOSS_TURN_SCALE)));
    // write_table_value still checks that the block has type i32 and lies within the binary before
    // it writes.
    write_table_value(raw, overlay29, data, "overlay29", "BellyLossPerTurn", "i32");
}

uint16_t HardcodedDungeonMisc::get_belly_loss_walk_through_walls(const std::vector<uint8_t>& overlay29,
                                                                 const Pmd2Data& data) {
    return get(overlay29, data, "overlay29", "BellyLossWalkThroughWalls");
}
void HardcodedDungeonMisc::set_belly_loss_walk_through_walls(long long value, std::vector<uint8_t>& overlay29,
                                                             const Pmd2Data& data) {
    set(value, overlay29, data, "overlay29", "BellyLossWalkThroughWalls");
}
// This block is read separately from the whole-unit block; none of these accessors combines the
// two.
uint16_t HardcodedDungeonMisc::get_belly_loss_1000ile_walk_through_walls(const std::vector<uint8_t>& overlay29,
                                                                         const Pmd2Data& data) {
    return get(overlay29, data, "overlay29", "BellyLossWalkThroughWalls1000ths");
}
void HardcodedDungeonMisc::set_belly_loss_1000ile_walk_through_walls(long long value, std::vector<uint8_t>& overlay29,
                                                                     const Pmd2Data& data) {
    set(value, overlay29, data, "overlay29", "BellyLossWalkThroughWalls1000ths");
}
uint16_t HardcodedDungeonMisc::get_ginseng_increase_by_3_chance(const std::vector<uint8_t>& overlay10,
                                                                const Pmd2Data& data) {
    return get(overlay10, data, "overlay10", "GinsengIncreaseBy3Chance");
}
void HardcodedDungeonMisc::set_ginseng_increase_by_3_chance(long long value, std::vector<uint8_t>& overlay10,
                                                            const Pmd2Data& data) {
    set(value, overlay10, data, "overlay10", "GinsengIncreaseBy3Chance");
}
// The delay accessors differ only in their block name. Each block must be declared as u16 in the
// static data, or the lookup throws Error.
uint16_t HardcodedDungeonMisc::get_burn_damage_delay(const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    return get(overlay10, data, "overlay10", "BurnDamageDelay");
}
void HardcodedDungeonMisc::set_burn_damage_delay(long long value, std::vector<uint8_t>& overlay10,
                                                 const Pmd2Data& data) {
    set(value, overlay10, data, "overlay10", "BurnDamageDelay");
}
uint16_t HardcodedDungeonMisc::get_poison_damage_delay(const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    return get(overlay10, data, "overlay10", "PoisonDamageDelay");
}
void HardcodedDungeonMisc::set_poison_damage_delay(long long value, std::vector<uint8_t>& overlay10,
                                                   const Pmd2Data& data) {
    set(value, overlay10, data, "overlay10", "PoisonDamageDelay");
}
uint16_t HardcodedDungeonMisc::get_bad_poison_damage_delay(const std::vector<uint8_t>& overlay10,
                                                           const Pmd2Data& data) {
    return get(overlay10, data, "overlay10", "BadPoisonDamageDelay");
}
void HardcodedDungeonMisc::set_bad_poison_damage_delay(long long value, std::vector<uint8_t>& overlay10,
                                                       const Pmd2Data& data) {
    set(value, overlay10, data, "overlay10", "BadPoisonDamageDelay");
}

}  // namespace lanternox_files
