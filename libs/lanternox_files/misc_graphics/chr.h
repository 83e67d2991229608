#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

class Pal;

inline constexpr const char* CHR_FILE_EXT = "chr";
// Sides of CHR images are whole tiles of 8 pixels, at most this many pixels.
inline constexpr int CHR_MAX_SIDE = 1024;

// An image of 256-colour indices without colours of its own: it is drawn in one of the palettes
// of its same-stem PAL file (set_palette), or in a grey ramp while it has none.
class Chr : public Model {
public:
    int width = 8;
    int height = 8;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64);  // row by row, one index a pixel

    // The number of palette variants the image can be shown in: those of its palette list, 1
    // without one.
    size_t get_nb_palettes() const;
    // The image drawn in palette `variant` (Error for a variant past get_nb_palettes()). Without a
    // variant, the default rendering: the first palette, or the grey ramp without a palette list.
    lximage::Image to_image(std::optional<size_t> variant = std::nullopt) const;
    // Takes the indices of an indexed image; its colours are not kept (they belong to the PAL).
    // NotIndexedImageError for a direct-colour image, UserValueError for sides that are not
    // multiples of 8 within 8..1024. A refused image leaves the model as it was.
    void from_image(const lximage::Image& image);
    // The palette list to draw in; shared with the PAL file's model. Null removes it.
    void set_palette(std::shared_ptr<const Pal> pal);
    const std::shared_ptr<const Pal>& palette() const { return pal; }

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Chr>(*this); }
    // The palette is not part of the file, so it is not compared.
    friend bool operator==(const Chr& a, const Chr& b) {
        return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
    }

private:
    std::shared_ptr<const Pal> pal;
};

}  // namespace lanternox_files
