#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

// Palettes a primary map background may use (0 to 13); the others belong to the secondary one.
inline constexpr size_t BPL_NORMAL_MAX_PAL = 14;
// Palettes a BPL holds.
inline constexpr size_t BPL_PAL_COUNT = 16;
// Colours of one palette-animation frame: colours 1 to 15 of a palette (colour 0 never changes).
inline constexpr size_t BPL_ANIM_COLOURS = 15;
// Animation descriptions of an animated BPL: one per palette.
inline constexpr size_t BPL_ANIM_DESCRIPTION_COUNT = 16;

// 256 colours, 16 palettes of 16, where colour 0 of every palette is black and every other colour
// white: an image re-coloured with it and reduced to one bit per pixel is its opacity mask.
extern const std::vector<uint8_t> MASK_PAL;

struct BplAnimationDescription {
    uint16_t duration_per_frame = 0;  // game frames (60 a second) each animation frame is shown
    uint16_t number_of_frames = 0;    // frames of this description's palette; 0: the palette does not animate
    friend bool operator==(const BplAnimationDescription&, const BplAnimationDescription&) = default;
};

// The palettes of a map background and their animation.
//
// Palette animation: description p animates palette p when its number_of_frames n_p is above 0. The
// frames of `animation_palette` are handed out to the animated palettes in palette order: the
// first n_p frames to the lowest animated palette, the next ones to the following, and so on. At
// animation step f an animated palette shows its frame (f mod n_p), which replaces its colours 1
// to 15; colour 0 stays. A palette whose frame lies past the end of `animation_palette` keeps
// its own colours. A renderer steps f from 0 to the length of `animation_palette` minus 1.
class Bpl : public Model {
public:
    uint16_t number_palettes = 0;        // palettes in use (0 to 16)
    std::vector<Palette> palettes;       // always 16, each 48 values (RGB of 16 colours)
    bool has_palette_animation = false;
    std::vector<BplAnimationDescription> animation_descriptions;  // 16 when animated, else usually empty
    std::vector<Palette> animation_palette;         // frames, each 45 values (colours 1 to 15)

    Bpl();

    // The palettes in use: the first `number_palettes`.
    std::vector<Palette> get_real_palettes() const;
    // Sets the palettes in use (at most 16, each of 16 colours); the rest stay as they were.
    // Throws UserValueError for more than 16 palettes or a palette of the wrong length, changing
    // nothing.
    void set_palettes(const std::vector<Palette>& new_palettes);
    bool is_palette_affected_by_animation(size_t pal_idx) const;
    // All 16 palettes as they are at animation step `frame` (see above).
    std::vector<Palette> apply_palette_animations(size_t frame) const;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Bpl>(*this); }
    friend bool operator==(const Bpl& a, const Bpl& b) {
        return a.number_palettes == b.number_palettes && a.palettes == b.palettes &&
               a.has_palette_animation == b.has_palette_animation &&
               a.animation_descriptions == b.animation_descriptions && a.animation_palette == b.animation_palette;
    }
};

}  // namespace lanternox_files
