#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A portrait face (expression); face k fills portrait slots 2k and 2k + 1 (flipped).
struct Pmd2ScriptFaceName {
    uint16_t id = 0;
    std::string name;
};

}  // namespace lanternox_files
