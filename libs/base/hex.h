#pragma once

#include <cstdint>
#include <string>

namespace lxbase {

// Offsets, sizes and ids in messages: lower-case hexadecimal with a "0x" prefix and no padding
// ("0x1a4", "0x0").
std::string hex(uint64_t value);

}  // namespace lxbase
