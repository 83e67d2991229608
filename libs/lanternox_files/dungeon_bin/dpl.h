#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lanternox_files/core/model.h"
#include "lanternox_files/tiled_image/tiled_image.h"

namespace lanternox_files {

// Palettes of a dungeon tileset or background, and colours per palette.
inline constexpr size_t DPL_MAX_PAL = 12;
inline constexpr size_t DPL_PAL_LEN = 16;

// The palettes of a dungeon tileset or background: normally DPL_MAX_PAL, each the red, green and
// blue values of DPL_PAL_LEN colours.
class Dpl : public Model {
public:
    std::vector<Palette> palettes = std::vector<Palette>(DPL_MAX_PAL, Palette(DPL_PAL_LEN * 3));

    static std::shared_ptr<Dpl> read(std::span<const uint8_t> data);
    // Error for more than 16 palettes or a palette that is not 16 colours.
    std::vector<uint8_t> write() const;

    std::string to_string() const override { return "Dpl(" + std::to_string(palettes.size()) + " palettes)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Dpl>(*this); }
    friend bool operator==(const Dpl& a, const Dpl& b) { return a.palettes == b.palettes; }
};

}  // namespace lanternox_files
