#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A named place inside a game binary: a table, a value or an instruction that the editor reads,
// writes or checks. `offset` counts from the start of the binary's bytes.
struct Pmd2BinaryBlock {
    std::string name;
    uint32_t offset = 0;
    uint32_t length = 0;
    std::string type;  // the element type as the table readers name it ("u32", "u16[600]" ...)
    std::string description;
};

}  // namespace lanternox_files
