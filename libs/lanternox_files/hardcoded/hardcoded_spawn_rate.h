#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// How many turns pass between two monsters appearing on a floor, normally and after an item was
// stolen from a shop: u16 values of overlay 10 (blocks SpawnDelayNormal, SpawnDelayStolen).
struct HardcodedSpawnRate {
    static uint16_t get_normal_spawn_rate(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_normal_spawn_rate(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static uint16_t get_stolen_spawn_rate(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_stolen_spawn_rate(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
};

}  // namespace lanternox_files
