#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A dungeon by id, with the internal name the data file gives it (shown names come from the
// string files).
struct Pmd2DungeonDungeon {
    uint16_t id = 0;
    std::string name;
};

}  // namespace lanternox_files
