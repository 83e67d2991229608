#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "lanternox_files/core/model.h"

namespace lanternox_files {

inline constexpr const char* PAL_FILE_EXT = "pal";

// A list of palettes of equal length (1 to 256 colours each), opaque RGB colours. Images of
// other files (CHR images, graphic and banner fonts) are drawn in one of them.
class Pal : public Model {
public:
    std::vector<std::vector<lximage::Rgba>> palettes;

    std::string to_string() const override;
    std::unique_ptr<Model> clone() const override { return std::make_unique<Pal>(*this); }
    friend bool operator==(const Pal& a, const Pal& b) { return a.palettes == b.palettes; }
};

}  // namespace lanternox_files
