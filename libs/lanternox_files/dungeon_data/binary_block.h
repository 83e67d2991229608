#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lanternox_files/static_data/pmd2_binary_block.h"

namespace lanternox_files {

// The bytes of a static-data block inside a binary. FormatError naming `kind` when the binary
// ends before the block does.
std::span<const uint8_t> block_bytes(std::span<const uint8_t> binary, const Pmd2BinaryBlock& block, const char* kind);
// Copies `table` to the block's start; the rest of the block keeps its bytes. Error when the
// table is longer than the block, FormatError when the binary is too short; nothing is written
// then.
void write_block(std::vector<uint8_t>& binary, const Pmd2BinaryBlock& block, std::span<const uint8_t> table,
                 const char* kind);

}  // namespace lanternox_files
