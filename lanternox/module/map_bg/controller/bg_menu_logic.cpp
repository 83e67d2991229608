/*
 * Helpers behind the map background menus that turn text entries into checked numbers, change a
 * map's layer, collision and data-layer settings, name and find animated tile frame images, pick a
 * BPA name and parse palette animation rows. The functions are independent of each other and keep
 * no state; the text parsers all go through parse_whole_number, and the file name helpers share
 * the "<map>_bpa<slot>_<frame>.png" pattern.
 */
#include "lanternox/module/map_bg/controller/bg_menu_logic.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <tuple>

#include "lanternox/core/project/rom_project.h"
#include "lanternox/module/map_bg/preparation.h"
#include "lanternox_files/bg_list/bg_list.h"
#include "lanternox_files/bma/bma.h"
#include "lanternox_files/bpl/bpl.h"

namespace lanternox::map_bg::menu_logic {

namespace {

// Lower-cases byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above
// 127.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Natural order ignoring letter case: runs of digits compare by value.
bool natural_less(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && is_digit(a[ei])) ++ei;
            while (ej < b.size() && is_digit(b[ej])) ++ej;
            // Leading zeros are dropped but one digit is kept, so "007" and "7" count as equal and
            // scanning goes on; otherwise the longer run is the larger number, so "f9" sorts
            // before "f10".
            std::string_view da(a.data() + i, ei - i), db(b.data() + j, ej - j);
            while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
            while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            i = ei;
            j = ej;
            continue;
        }
        const char ca = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        const char cb = static_cast<char>(std::tolower(static_cast<unsigned char>(b[j])));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // When one string runs out, the one with less left sorts first, so a prefix comes before its
    // extensions and two equal strings give false.
    return a.size() - i < b.size() - j;
}

}  // namespace

// Leading and trailing whitespace is trimmed and one leading '+' is removed because
// std::from_chars rejects it; empty text, trailing junk such as "12a" and values outside long long
// all give nullopt.
std::optional<long long> parse_whole_number(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The upper layer is added or removed in the Bma and the Bpc together so both keep the same layer
// count.
MapSettingsChange apply_map_settings(lanternox_files::Bma& bma, lanternox_files::Bpc& bpc, const MapSettings& wanted) {
    MapSettingsChange change;
    if (wanted.layers > 1 && bma.number_of_layers <= 1) {
        bma.add_upper_layer();
        bpc.add_upper_layer();
        change.changed = change.layer_added = true;
    } else if (wanted.layers <= 1 && bma.number_of_layers > 1) {
        bma.remove_upper_layer();
        bpc.remove_upper_layer();
        change.changed = change.layer_removed = true;
    }
    // The tile count is computed in size_t from the camera width and height and sizes each newly
    // made collision or data block.
    const size_t tiles = size_t{bma.map_width_camera} * bma.map_height_camera;
    // These four steps run in order, so going from 0 to 2 collision layers first makes layer 1 and
    // then layer 2, and going from 2 to 0 drops layer 2 before layer 1.
    if (wanted.collision_layers > 0 && bma.number_of_collision_layers <= 0) {
        bma.number_of_collision_layers = 1;
        bma.collision = std::vector<bool>(tiles, false);
        change.changed = true;
    }
    if (wanted.collision_layers > 1 && bma.number_of_collision_layers <= 1) {
        bma.number_of_collision_layers = 2;
        bma.collision2 = std::vector<bool>(tiles, false);
        change.changed = true;
    }
    if (wanted.collision_layers <= 1 && bma.number_of_collision_layers > 1) {
        bma.number_of_collision_layers = 1;
        bma.collision2.reset();
        change.changed = true;
    }
    if (wanted.collision_layers <= 0 && bma.number_of_collision_layers > 0) {
        bma.number_of_collision_layers = 0;
        bma.collision.reset();
        change.changed = true;
    }
    // The data layer is tracked by the unk6 flag plus a block of one zero byte per tile; both
    // change together.
    if (wanted.data_layer && bma.unk6 == 0) {
        bma.unk6 = 1;
        bma.unknown_data_block = std::vector<uint8_t>(tiles, 0);
        change.changed = true;
    } else if (!wanted.data_layer && bma.unk6 != 0) {
        bma.unk6 = 0;
        bma.unknown_data_block.reset();
        change.changed = true;
    }
    return change;
}

// Every one of the four entries must be a whole number from 1 to BMA_MAX_SIDE; one bad entry
// rejects the whole size.
std::optional<std::array<int, 4>> parse_map_size(const std::array<std::string, 4>& entries) {
    std::array<int, 4> values{};
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto value = parse_whole_number(entries[i]);
        if (!value || *value < 1 || *value > lanternox_files::BMA_MAX_SIDE) return std::nullopt;
        values[i] = static_cast<int>(*value);
    }
    return values;
}

std::optional<std::string> linked_tiles_text(std::string_view chunks_text) {
    const auto value = parse_whole_number(chunks_text);
    // The ±1,000,000,000 bound keeps the product below within long long; the text holds three
    // times the chunk count, so "4" becomes "12".
    if (!value || *value > 1'000'000'000LL || *value < -1'000'000'000LL) return std::nullopt;
    return std::to_string(*value * 3);
}

// Only the first non-null slot matters; its first frame duration, in sixtieths of a second,
// becomes milliseconds, so 10 gives 167. No slot or no frames gives 1000.
int gif_frame_duration_ms(lanternox_files::BpaSlots bpas) {
    for (const auto& bpa : bpas) {
        if (!bpa) continue;
        if (bpa->frame_info.empty()) return 1000;
        return static_cast<int>(std::lround(bpa->frame_info.front().duration_per_frame * 1000.0 / 60.0));
    }
    return 1000;
}

// For example ("map", 2, 5) gives "map_bpa2_5.png".
std::string bpa_export_name(std::string_view bma_name, size_t slot_number, size_t frame) {
    return std::string(bma_name) + "_bpa" + std::to_string(slot_number) + "_" + std::to_string(frame) + ".png";
}

std::vector<std::string> bpa_folder_frames(const std::vector<std::string>& file_names, std::string_view bma_name,
                                           size_t slot_number) {
    const std::string prefix = lower_ascii(std::string(bma_name) + "_bpa" + std::to_string(slot_number) + "_");
    std::vector<std::string> found;
    for (const auto& name : file_names) {
        const std::string lower = lower_ascii(name);
        // A name matches regardless of case only with at least one character between the prefix
        // and ".png", and those characters must all be digits.
        if (lower.size() <= prefix.size() + 4 || lower.compare(0, prefix.size(), prefix) != 0 ||
            lower.compare(lower.size() - 4, 4, ".png") != 0) {
            continue;
        }
        const std::string_view digits(lower.data() + prefix.size(), lower.size() - prefix.size() - 4);
        if (std::all_of(digits.begin(), digits.end(), is_digit)) found.push_back(name);
    }
    // Natural order puts "_10" after "_9", and the stable sort keeps input order for ties such as
    // "_01" and "_1"; names are returned in their original case.
    std::stable_sort(found.begin(), found.end(), natural_less);
    return found;
}

NewBpaName new_bpa_name(const RomProject& project, const lanternox_files::BgList& list, std::string_view bpl_name,
                        size_t slot_number) {
    NewBpaName result;
    result.name = std::string(bpl_name) + std::to_string(slot_number);
    result.path = std::string(lanternox_files::DIR) + "/" + lower_ascii(result.name) + lanternox_files::BPA_EXT;
    // When find_bpa reports 0 for the plain name, that name is kept and exists reports whether its
    // file is already in the project.
    if (list.find_bpa(result.name) == 0) {
        result.exists = project.file_exists(result.path);
        return result;
    }
    // Another entry's file: sharing it would tie the two maps together.
    auto [name, path] = MapBgPreparation::find_new_name(project, result.name, lanternox_files::BPA_EXT);
    while (list.find_bpa(name) > 0) std::tie(name, path) = MapBgPreparation::find_new_name(project, name, lanternox_files::BPA_EXT);
    result.name = std::move(name);
    result.path = std::move(path);
    result.exists = false;
    return result;
}

std::optional<uint16_t> parse_bpa_duration(std::string_view text) {
    const auto value = parse_whole_number(text);
    // Only 0 through 65535 fit the uint16_t duration.
    if (!value || *value < 0 || *value > 0xffff) return std::nullopt;
    return static_cast<uint16_t>(*value);
}

PaletteAnimationInput parse_palette_animation(const std::array<std::string, 16>& frame_times,
                                              const std::array<std::string, 16>& frame_counts) {
    PaletteAnimationInput input;
    // A bad entry sets invalid_values and counts as 0 rather than stopping, so all 16 rows still
    // give a description.
    const auto value_of = [&](const std::string& text) -> uint16_t {
        const auto value = parse_whole_number(text);
        if (!value || *value < 0 || *value > 0xffff) {
            input.invalid_values = true;
            return 0;
        }
        return static_cast<uint16_t>(*value);
    };
    // Both flags start true and any nonzero value clears them; invalid entries count as 0 and so
    // leave them set.
    input.all_frame_counts_zero = input.all_frame_times_zero = true;
    for (size_t row = 0; row < frame_times.size(); ++row) {
        lanternox_files::BplAnimationDescription description;
        description.duration_per_frame = value_of(frame_times[row]);
        description.number_of_frames = value_of(frame_counts[row]);
        if (description.number_of_frames != 0) input.all_frame_counts_zero = false;
        if (description.duration_per_frame != 0) input.all_frame_times_zero = false;
        input.descriptions.push_back(description);
    }
    return input;
}

}  // namespace lanternox::map_bg::menu_logic
