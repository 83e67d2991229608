#pragma once

#include <cstdint>
#include <optional>

namespace lanternox_files {

// The shadow drawn under a monster. Entries store the number.
enum class ShadowSize : uint8_t {
    SMALL = 0,
    MEDIUM = 1,
    LARGE = 2,
};

const char* shadow_size_name(ShadowSize size);        // "SMALL"
const char* shadow_size_print_name(ShadowSize size);  // "Small"
std::optional<ShadowSize> shadow_size_from_value(int value);

}  // namespace lanternox_files
