#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lanternox_files {

// The names of one animation index of a sprite (several animations may share an index).
struct Pmd2Index {
    uint16_t id = 0;
    std::vector<std::string> names;

    friend bool operator==(const Pmd2Index&, const Pmd2Index&) = default;
};

// The named animations of one monster sprite, by animation index.
struct Pmd2Sprite {
    uint16_t id = 0;
    std::map<uint16_t, Pmd2Index> indices;

    friend bool operator==(const Pmd2Sprite&, const Pmd2Sprite&) = default;
};

}  // namespace lanternox_files
