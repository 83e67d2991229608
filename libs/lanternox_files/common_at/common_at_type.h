#pragma once

#include <cstdint>
#include <optional>

namespace lanternox_files {

// The compression kinds of a compressed container. The numbers are stored in the container's
// header, so they never change.
enum class CommonAtType : uint8_t {
    UNCOMPRESSED = 0,
    RLE = 1,    // byte runs and literal runs
    LZ = 2,     // back references into a 4 KiB window
    ATUPX = 3,  // back references into a 64 KiB window with long matches
};

const char* common_at_type_name(CommonAtType type);
std::optional<CommonAtType> common_at_type_from_value(uint8_t value);

}  // namespace lanternox_files
