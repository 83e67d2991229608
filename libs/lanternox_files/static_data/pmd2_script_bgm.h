#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A music track the scripts and the dungeon music table refer to by id.
struct Pmd2ScriptBgm {
    uint16_t id = 0;
    std::string name;
    bool loops = true;
};

}  // namespace lanternox_files
