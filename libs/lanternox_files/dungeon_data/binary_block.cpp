/*
 * Cuts a static-data block out of a binary with bounds checks, and copies a table back into that
 * block in place.
 */
#include "lanternox_files/dungeon_data/binary_block.h"

#include <algorithm>
#include <string>

#include "base/error.h"
#include "base/hex.h"
#include "lanternox_files/core/errors.h"

namespace lanternox_files {

std::span<const uint8_t> block_bytes(std::span<const uint8_t> binary, const Pmd2BinaryBlock& block, const char* kind) {
    // The length is compared against the space left after the offset, so offset + length is never
    // computed and cannot overflow; a 0x100-byte binary with offset 0xF0 and length 0x20 fails
    // because 0x20 > 0x10.
    if (block.offset > binary.size() || block.length > binary.size() - block.offset) {
        throw FormatError(kind, "block " + block.name + " at " + lxbase::hex(block.offset) +
                                    " runs past the end of the binary (" + lxbase::hex(binary.size()) + " bytes)");
    }
    return binary.subspan(block.offset, block.length);
}

void write_block(std::vector<uint8_t>& binary, const Pmd2BinaryBlock& block, std::span<const uint8_t> table,
                 const char* kind) {
    // Called only for its bounds check, so a block past the end throws FormatError before any byte
    // changes.
    block_bytes(binary, block, kind);
    if (table.size() > block.length) {
        throw Error(std::string(kind) + " needs " + std::to_string(table.size()) + " bytes, but its block " +
                    block.name + " holds " + std::to_string(block.length) + ".");
    }
    // A table shorter than the block leaves the block's tail as it was.
    std::copy(table.begin(), table.end(), binary.begin() + block.offset);
}

}  // namespace lanternox_files
