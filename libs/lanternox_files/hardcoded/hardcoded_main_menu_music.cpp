/*
 * Keeps the main menu's track id, a u16 block found in both overlay 0 and overlay 9; reads come
 * from overlay 0 only.
 */
#include "lanternox_files/hardcoded/hardcoded_main_menu_music.h"

#include <span>

#include "lanternox_files/hardcoded/binary_table.h"

namespace lanternox_files {

namespace {

constexpr const char* BLOCK = "MainMenuMusic";

}  // namespace

uint16_t HardcodedMainMenuMusic::get_main_menu_music(const std::vector<uint8_t>& overlay0, const Pmd2Data& data) {
    return static_cast<uint16_t>(BinaryTable::find(data, "overlay0", BLOCK, "u16").read_one(overlay0));
}

void HardcodedMainMenuMusic::set_main_menu_music(long long track_id, std::vector<uint8_t>& overlay0,
                                                 const Pmd2Data& data, std::vector<uint8_t>& overlay9) {
    const BinaryTable in_overlay0 = BinaryTable::find(data, "overlay0", BLOCK, "u16");
    const BinaryTable in_overlay9 = BinaryTable::find(data, "overlay9", BLOCK, "u16");
    // A one-element view over track_id lets the single value go through the table's check and
    // write.
    const std::span<const long long> value(&track_id, 1);
    // Both checks run before either write, so a refusal leaves both overlays as they were.
    in_overlay0.check(value, overlay0);
    in_overlay9.check(value, overlay9);
    in_overlay0.write(value, overlay0);
    in_overlay9.write(value, overlay9);
}

}  // namespace lanternox_files
