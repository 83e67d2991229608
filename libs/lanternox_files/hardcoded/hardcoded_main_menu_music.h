#pragma once

#include <cstdint>
#include <vector>

namespace lanternox_files {

class Pmd2Data;

// The music track of the main menu. Both overlay 0 and overlay 9 hold its id (block MainMenuMusic
// of each, a u16); the game starts the track from either, so the two are always written together.
struct HardcodedMainMenuMusic {
    // Read from overlay 0.
    static uint16_t get_main_menu_music(const std::vector<uint8_t>& overlay0, const Pmd2Data& data);
    // Writes the track id into both copies, or, when either block or the value is refused,
    // into neither.
    static void set_main_menu_music(long long track_id, std::vector<uint8_t>& overlay0, const Pmd2Data& data,
                                    std::vector<uint8_t>& overlay9);
};

}  // namespace lanternox_files
