#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

// Entries of one colour map, and its image's edge (16 x 16 pixels, entry n at x = n mod 16,
// y = n div 16).
inline constexpr size_t COLVEC_ENTRIES = 256;
inline constexpr int COLVEC_IMAGE_DIM = 16;

// The weather colour maps (`colormap.colvec` of dungeon.bin), one per weather. A colour map
// recolours a palette component by component: a component of value c becomes the same
// component of entry c.
class Colvec : public Model {
public:
    // Per colour map, the red, green, blue values of its 256 entries.
    std::vector<std::vector<uint8_t>> colormaps;

    size_t nb_colormaps() const { return colormaps.size(); }
    // Colour map i as a 16 x 16 RGBA image. Error for a map that does not exist.
    lximage::Image to_image(size_t i) const;
    // Replaces colour map i by a 16 x 16 RGBA image (alpha is ignored). UserValueError, with
    // nothing changed, for an image of another size or an indexed one; Error for a map that does
    // not exist.
    void from_image(size_t i, const lximage::Image& image);
    // `palette` (red, green, blue of each colour in turn) recoloured by colour map i. Error for a
    // map that does not exist.
    std::vector<uint8_t> apply_colormap(size_t i, const std::vector<uint8_t>& palette) const;

    static std::shared_ptr<Colvec> read(std::span<const uint8_t> data);
    // Error for a colour map that is not 256 entries, or more than 65535 maps.
    std::vector<uint8_t> write() const;

    std::string to_string() const override { return "Colvec(" + std::to_string(colormaps.size()) + " colour maps)"; }
    std::unique_ptr<Model> clone() const override { return std::make_unique<Colvec>(*this); }
    friend bool operator==(const Colvec& a, const Colvec& b) { return a.colormaps == b.colormaps; }
};

}  // namespace lanternox_files
