#pragma once

#include <cstdint>

namespace lanternox_files {

// The kinds of images kept in dungeon.bin and its neighbours: trap icons, item icons, and the
// plain character images.
enum class ImgType : uint8_t { CHR = 0, TRP = 1, ITM = 2 };

}  // namespace lanternox_files
