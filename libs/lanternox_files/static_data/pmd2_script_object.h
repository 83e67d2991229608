#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// An object kind that scenes place; its sprite is GROUND/<name>.wan.
struct Pmd2ScriptObject {
    uint16_t id = 0;
    uint16_t unk1 = 0;
    uint16_t unk2 = 0;
    uint8_t unk3 = 0;
    std::string name;

    // Several object kinds share a sprite name; the id tells them apart in lists.
    std::string unique_name() const { return name + "_" + std::to_string(id); }

    friend bool operator==(const Pmd2ScriptObject&, const Pmd2ScriptObject&) = default;
};

}  // namespace lanternox_files
