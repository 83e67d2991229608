#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A 32-bit word that tells whether a patch is applied: the patch changes the word at the block
// `block` of the binary `binary` (or at `offset`, for a marker given by place) from `original` to
// `applied`.
struct Pmd2PatchMarker {
    std::string binary;  // section name, "arm9" ... "overlay29"
    std::string block;   // a block of that section, 4 bytes long; empty for a marker given by place
    uint32_t offset = 0;  // the word's place in the binary (the block's, for a marker on a block)
    uint32_t original = 0;
    uint32_t applied = 0;
};

}  // namespace lanternox_files
