#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

// The two animated palettes of a dungeon tileset or background drive palettes 10 and 11.
inline constexpr size_t DPLA_ANIMATED_PALETTES = 2;
inline constexpr size_t DPLA_FIRST_ANIMATED_PALETTE = 10;
inline constexpr size_t DPLA_COLORS_PER_PALETTE = 16;
inline constexpr size_t DPLA_COLOR_COUNT = DPLA_ANIMATED_PALETTES * DPLA_COLORS_PER_PALETTE;

// Palette animation of a dungeon tileset or background. Animated palette p (0 or 1) owns colour
// animations and durations 16 p .. 16 p + 15. Whether it runs is a flag of its own, so switching
// an animation off keeps its colours and durations for when it is switched on again.
class Dpla : public Model {
public:
    std::array<bool, DPLA_ANIMATED_PALETTES> enabled{};
    // Game frames (60 a second) each animation frame of a colour is shown.
    std::vector<uint16_t> durations_per_frame_for_colors = std::vector<uint16_t>(DPLA_COLOR_COUNT);
    // Per colour, the red, green, blue values of all its frames one after the other. The colours
    // of one animated palette have the same number of frames.
    std::vector<std::vector<uint8_t>> colors = std::vector<std::vector<uint8_t>>(DPLA_COLOR_COUNT);

    bool has_for_palette(size_t palette) const;
    // Frames of the animated palette (of its first colour); 0 for a palette outside 0..1.
    size_t get_frame_count_for_palette(size_t palette) const;
    // The duration of the animated palette's first colour; 0 for a palette outside 0..1.
    uint16_t get_duration_for_palette(size_t palette) const;
    // Switches the animation on; one without frames gets one black frame for each of its colours.
    void enable_for_palette(size_t palette);
    // Switches the animation off, keeping its frames and durations.
    void disable_for_palette(size_t palette);
    // `palettes` with palettes 10 and 11 replaced by frame `frame` (modulo each colour's frame
    // count) of their animation, where it is on. Palettes that do not exist are left out.
    std::vector<Palette> apply_palette_animations(const std::vector<Palette>& palettes, size_t frame) const;

    static std::shared_ptr<Dpla> read(std::span<const uint8_t> data);
    // Error for tables of the wrong size, colours of one palette with different frame counts, or
    // an animation that is on without frames.
    std::vector<uint8_t> write() const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Dpla>(*this); }
    friend bool operator==(const Dpla& a, const Dpla& b) {
        return a.enabled == b.enabled && a.durations_per_frame_for_colors == b.durations_per_frame_for_colors &&
               a.colors == b.colors;
    }
};

// Least common multiple; 0 when either is 0.
size_t lcm(size_t a, size_t b);

}  // namespace lanternox_files
