#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace lanternox_files {

class Pmd2Data;

inline constexpr int CART_REMOVED_WIDTH = 256;
inline constexpr int CART_REMOVED_HEIGHT = 192;

// The picture the game shows when the cartridge is pulled out: 256 x 192 pixels of up to 16
// colours, kept compressed (a COMMON_AT container) in the ARM9 block CartRemovedImage, followed by
// zeros up to the block's end.
struct HardcodedCartRemoved {
    // FormatError when the block does not hold a valid container of the picture.
    static lximage::Image get_cart_removed_data(const std::vector<uint8_t>& arm9, const Pmd2Data& data);
    // UserValueError for another size, more than 16 colours or a compressed picture larger than
    // the block; every check comes before the first byte is written.
    static void set_cart_removed_data(const lximage::Image& image, std::vector<uint8_t>& arm9, const Pmd2Data& data);
};

}  // namespace lanternox_files
