#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/image.h"

namespace lanternox_files {

// An image reduced to at most 16 colours: the palette (always 16 entries, unused ones black) and
// one index below 16 a pixel, row by row.
struct Indexed16 {
    std::vector<lximage::Rgba> palette;
    std::vector<uint8_t> pixels;
};

// An indexed image whose indices are all below 16 keeps its indices and its first 16 colours;
// any other image is reduced to its distinct colours in the order they first appear.
// UserValueError when it has more than 16.
Indexed16 to_indexed16(const lximage::Image& image);
// The image back, indexed with the 16 colours.
lximage::Image from_indexed16(int width, int height, const Indexed16& indexed);

// 4 bits a pixel, low nibble first; `pixels` must be of even length with indices below 16.
std::vector<uint8_t> pack_nibbles(const std::vector<uint8_t>& pixels);
std::vector<uint8_t> unpack_nibbles(std::span<const uint8_t> packed);

}  // namespace lanternox_files
