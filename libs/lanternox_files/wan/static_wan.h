#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace lanternox_files {

// The bytes of an object sprite showing `image` as its one frame (one animation group, one
// animation, one step), its bottom centre at the object's position. Pixels with alpha below 128
// are transparent; the other colours become the palette: 4 bits per pixel for up to 15 colours,
// 8 bits for up to 255. An image without pixels, wider or higher than 256 pixels, or with more
// than 255 colours is refused with a UserValueError saying why.
std::vector<uint8_t> encode_image_to_static_wan_file(const lximage::Image& image);

}  // namespace lanternox_files
