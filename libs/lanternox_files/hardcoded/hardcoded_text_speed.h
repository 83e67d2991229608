#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// How fast the game prints text, a u8 of ARM9 (block TextSpeed).
struct HardcodedTextSpeed {
    static uint8_t get_text_speed(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    // OverflowError for a value outside u8; nothing is written then.
    static void set_text_speed(long long value, std::vector<uint8_t>& arm9, const Pmd2Data& data);
};

}  // namespace lanternox_files
