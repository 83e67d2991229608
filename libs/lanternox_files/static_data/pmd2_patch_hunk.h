#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lanternox_files {

// Code a built-in patch writes into a binary: the assembly `source` is assembled at the binary's
// load address plus `offset` and must fit in `max_size` bytes when that is set (a hunk placed on
// a block is limited to the block).
struct Pmd2PatchHunk {
    std::string binary;
    uint32_t offset = 0;
    std::optional<uint32_t> max_size;
    std::string source;
    int line = 0;  // of its element in the data file, for messages
};

}  // namespace lanternox_files
