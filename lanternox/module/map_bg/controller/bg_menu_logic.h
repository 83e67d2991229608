#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lanternox_files/bpc/bpc.h"

namespace lanternox_files {
class Bma;
class BgList;
struct BplAnimationDescription;
}  // namespace lanternox_files

namespace lanternox {
class RomProject;
}

// The parts of the map background menus that decide, apart from their dialogs.
namespace lanternox::map_bg::menu_logic {

// A whole number as typed: blanks around it and a sign allowed, nothing else ("12abc" is none).
std::optional<long long> parse_whole_number(std::string_view text);

// What the settings dialog asks for.
struct MapSettings {
    int layers = 1;
    int collision_layers = 0;
    bool data_layer = false;
};
// What applying it did.
struct MapSettingsChange {
    bool changed = false;
    bool layer_added = false;
    bool layer_removed = false;  // the caller moves the level's slots 5 to 8 to 1 to 4
};
// Adds or removes the second chunk layer (BMA and BPC), the collision layers (in four steps:
// first up to 1, then up to 2, then down to 1, then down to 0; new layers are all free) and the
// data layer (new: all zero).
MapSettingsChange apply_map_settings(lanternox_files::Bma& bma, lanternox_files::Bpc& bpc, const MapSettings& wanted);

// The four size entries (chunks wide and high, tiles wide and high) when each is a whole number
// from 1 to 255.
std::optional<std::array<int, 4>> parse_map_size(const std::array<std::string, 4>& entries);
// The tile entry for a chunk entry while the link is on: three times the chunks, or nothing (leave
// the entry) when the text is no whole number.
std::optional<std::string> linked_tiles_text(std::string_view chunks_text);

// How long each GIF frame lasts: the first frame of the BPA in the lowest filled slot, converted
// from game frames (60 a second) to milliseconds, rounded; 1000 when no slot is filled or that BPA
// has no frames.
int gif_frame_duration_ms(lanternox_files::BpaSlots bpas);

// "<bma name>_bpa<slot number>_<frame>.png"; slot numbers count from 1, frames from 0.
std::string bpa_export_name(std::string_view bma_name, size_t slot_number, size_t frame);
// Of the file names, those of the frames of one slot ("<bma name>_bpa<slot>_<digits>.png", the
// BMA name taken literally, letter case ignored), in natural order ignoring letter case.
std::vector<std::string> bpa_folder_frames(const std::vector<std::string>& file_names, std::string_view bma_name,
                                           size_t slot_number);

// The name a slot's new BPA gets and its ROM path: "<bpl name><slot number>", whose file is
// reused when no entry of the list names it yet, or else the next free name (find_new_name).
struct NewBpaName {
    std::string name;
    std::string path;
    bool exists = false;  // the file is there already (and no entry names it)
};
NewBpaName new_bpa_name(const RomProject& project, const lanternox_files::BgList& list, std::string_view bpl_name,
                        size_t slot_number);

// A frame duration typed in the animated-tile settings: a whole number the BPA can store (0 to
// 65535), or nothing.
std::optional<uint16_t> parse_bpa_duration(std::string_view text);

// What the palette-animation settings store when confirmed with animation on.
struct PaletteAnimationInput {
    std::vector<lanternox_files::BplAnimationDescription> descriptions;  // always 16
    bool invalid_values = false;                             // some entry became 0
    bool all_frame_counts_zero = false;
    bool all_frame_times_zero = false;
};
PaletteAnimationInput parse_palette_animation(const std::array<std::string, 16>& frame_times,
                                              const std::array<std::string, 16>& frame_counts);

}  // namespace lanternox::map_bg::menu_logic
