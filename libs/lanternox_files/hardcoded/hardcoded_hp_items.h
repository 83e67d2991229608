#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// The HP values of the three healing items: u16 values of overlay 10 (blocks LifeSeedHp,
// OranBerryHp, SitrusBerryHp).
struct HardcodedHpItems {
    static uint16_t get_life_seed_hp(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_life_seed_hp(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static uint16_t get_oran_berry_hp(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_oran_berry_hp(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static uint16_t get_sitrus_berry_hp(const std::vector<uint8_t>& overlay10, const Pmd2Data& data);
    static void set_sitrus_berry_hp(long long value, std::vector<uint8_t>& overlay10, const Pmd2Data& data);
};

}  // namespace lanternox_files
