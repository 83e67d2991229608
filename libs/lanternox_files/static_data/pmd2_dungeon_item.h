#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// An item as the item list files name it (the shown names come from the string files).
struct Pmd2DungeonItem {
    uint16_t id = 0;
    std::string name;
};

}  // namespace lanternox_files
