/*
 * Gets and sets overlay 10's two spawn delays, each a single u16 block read through
 * read_table_value and written through write_table_value; getters narrow the result to uint16_t.
 */
#include "lanternox_files/hardcoded/hardcoded_spawn_rate.h"

#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

uint16_t HardcodedSpawnRate::get_normal_spawn_rate(const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    return static_cast<uint16_t>(read_table_value(overlay10, data, "overlay10", "SpawnDelayNormal", "u16"));
}

// The value stays a long long, so an out-of-range number reaches write_table_value whole instead
// of wrapping here.
void HardcodedSpawnRate::set_normal_spawn_rate(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    write_table_value(value, overlay10, data, "overlay10", "SpawnDelayNormal", "u16");
}

uint16_t HardcodedSpawnRate::get_stolen_spawn_rate(const std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    return static_cast<uint16_t>(read_table_value(overlay10, data, "overlay10", "SpawnDelayStolen", "u16"));
}

void HardcodedSpawnRate::set_stolen_spawn_rate(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data) {
    write_table_value(value, overlay10, data, "overlay10", "SpawnDelayStolen", "u16");
}

}  // namespace lanternox_files
