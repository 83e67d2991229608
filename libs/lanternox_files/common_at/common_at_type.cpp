/*
 * Maps each compression kind of a compressed container to its display name, and turns a stored
 * header byte back into a kind.
 */
#include "lanternox_files/common_at/common_at_type.h"

namespace lanternox_files {

const char* common_at_type_name(CommonAtType type) {
    switch (type) {
        case CommonAtType::UNCOMPRESSED:
            return "UNCOMPRESSED";
        case CommonAtType::RLE:
            return "RLE";
        case CommonAtType::LZ:
            return "LZ";
        case CommonAtType::ATUPX:
            return "ATUPX";
    }
    return "?";
}

std::optional<CommonAtType> common_at_type_from_value(uint8_t value) {
    // Values 0 to 3 are the four kinds; any byte above ATUPX gives nothing instead of an invalid
    // kind.
    if (value > static_cast<uint8_t>(CommonAtType::ATUPX)) return std::nullopt;
    return static_cast<CommonAtType>(value);
}

}  // namespace lanternox_files
