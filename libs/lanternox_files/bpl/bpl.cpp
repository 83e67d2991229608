/*
 * Implements Bpl's palette storage and palette animation, and builds the shared MASK_PAL. Bpl
 * keeps all 16 palettes at all times; number_palettes only marks how many are in use.
 * apply_palette_animations copies every palette and overlays colours 1 to 15 of each animated
 * palette with its frame for the requested step.
 */
#include "lanternox_files/bpl/bpl.h"

#include "lanternox_files/core/errors.h"

namespace lanternox_files {

namespace {

// Builds 768 bytes (256 RGB colours). Entry i is black when i is a multiple of the palette length
// and white otherwise.
std::vector<uint8_t> make_mask_pal() {
    std::vector<uint8_t> pal;
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t v = i % BPL_IMG_PAL_LEN == 0 ? 0 : 255;
        pal.insert(pal.end(), {v, v, v});
    }
    return pal;
}

}  // namespace

const std::vector<uint8_t> MASK_PAL = make_mask_pal();

// Fills all 16 palettes with zeros, so the indexed writes in set_palettes always have a target.
Bpl::Bpl() : palettes(BPL_PAL_COUNT, Palette(BPL_IMG_PAL_LEN * 3, 0)) {}

std::vector<Palette> Bpl::get_real_palettes() const {
    // Clamps to the stored palettes, so an oversized number_palettes cannot read past them.
    const size_t count = std::min<size_t>(number_palettes, palettes.size());
    return {palettes.begin(), palettes.begin() + static_cast<std::ptrdiff_t>(count)};
}

void Bpl::set_palettes(const std::vector<Palette>& new_palettes) {
    if (new_palettes.size() > BPL_PAL_COUNT) {
        throw UserValueError("A map background can have at most 16 palettes.");
    }
    // Every palette is checked before any is written, so a throw leaves the Bpl unchanged.
    for (const auto& palette : new_palettes) {
        if (palette.size() != BPL_IMG_PAL_LEN * 3) throw UserValueError("Every palette must have 16 colours.");
    }
    for (size_t p = 0; p < new_palettes.size(); ++p) palettes[p] = new_palettes[p];
    number_palettes = static_cast<uint16_t>(new_palettes.size());
}

bool Bpl::is_palette_affected_by_animation(size_t pal_idx) const {
    return has_palette_animation && pal_idx < animation_descriptions.size() &&
           animation_descriptions[pal_idx].number_of_frames > 0;
}

std::vector<Palette> Bpl::apply_palette_animations(size_t frame) const {
    std::vector<Palette> out = palettes;
    if (!has_palette_animation) return out;
    size_t first_frame = 0;
    // first_frame adds up the frame counts of the animated palettes in order. With counts 0, 3 and
    // 2, palette 1 uses frames 0 to 2 and palette 2 uses frames 3 and 4. At step 4, palette 1
    // shows frame 0 + 4 % 3 = 1 and palette 2 shows frame 3 + 4 % 2 = 3.
    for (size_t p = 0; p < animation_descriptions.size() && p < out.size(); ++p) {
        const size_t count = animation_descriptions[p].number_of_frames;
        if (count == 0) continue;
        const size_t shown = first_frame + frame % count;
        first_frame += count;
        if (shown >= animation_palette.size()) continue;
        const Palette& colours = animation_palette[shown];
        Palette& target = out[p];
        // Writing starts at offset 3, which skips colour 0's RGB.
        for (size_t i = 0; i < BPL_ANIM_COLOURS * 3 && i < colours.size() && 3 + i < target.size(); ++i) {
            target[3 + i] = colours[i];
        }
    }
    return out;
}

std::string Bpl::to_string() const {
    return "Bpl(" + std::to_string(number_palettes) + " palettes, " +
           (has_palette_animation ? std::to_string(animation_palette.size()) + " animation frames" : "no animation") +
           ")";
}

}  // namespace lanternox_files
