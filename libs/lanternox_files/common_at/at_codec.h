#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lanternox_files/common_at/common_at_type.h"

namespace lanternox_files::at_codec {

// The raw codecs behind the compressed container, without header. decode throws FormatError
// ("AT") unless the payload yields exactly `size` bytes and is consumed completely.
std::vector<uint8_t> encode(CommonAtType type, std::span<const uint8_t> data);
std::vector<uint8_t> decode(CommonAtType type, std::span<const uint8_t> payload, uint32_t size);

}  // namespace lanternox_files::at_codec
