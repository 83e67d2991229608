#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "nds/rom.h"

namespace nds::detail {

// Bytes the banner of that version takes in the image (unknown versions: the version-1 size).
size_t banner_size(uint16_t version);

// Reads the banner at `offset`; throws lxbase::FormatError when it does not fit the image.
Banner decode_banner(std::span<const uint8_t> image, size_t offset);

// The banner's bytes with every checksum its version carries recomputed.
std::vector<uint8_t> encode_banner(const Banner& banner);

}  // namespace nds::detail
