#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A facing direction of actors and objects; scene files store `ssa_id`.
struct Pmd2ScriptDirection {
    uint16_t id = 0;
    uint16_t ssa_id = 0;
    std::string name;

    // The direction's name as the user sees it, translated.
    std::string print_name() const;
};

}  // namespace lanternox_files
