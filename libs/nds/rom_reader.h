#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nds/rom_data.h"

namespace nds::detail {

// Decodes a whole image; files stay views into `image`. Throws StructureError.
RomData read_rom(std::shared_ptr<const std::vector<uint8_t>> image);

}  // namespace nds::detail
