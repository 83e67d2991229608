#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A variable of the script engine: scripts read and write it by id.
struct Pmd2ScriptGameVar {
    uint16_t id = 0;
    std::string name;
    uint16_t type = 0;      // the value's kind (bit, u8, i16 ...), as the script engine numbers it
    uint16_t nbvalues = 1;  // array length; 1 for single values
    uint32_t offset = 0;    // place in the engine's variable memory
    uint16_t bitshift = 0;  // bit position for bit-sized variables
};

}  // namespace lanternox_files
