#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// An actor kind that scenes place. `entid` is the monster it looks like; 0 marks a placeholder
// actor whose look the game decides at run time.
struct Pmd2ScriptEntity {
    uint16_t id = 0;
    uint16_t type = 0;
    uint16_t entid = 0;
    std::string name;
    uint16_t unk3 = 0;
    uint16_t unk4 = 0;

    friend bool operator==(const Pmd2ScriptEntity&, const Pmd2ScriptEntity&) = default;
};

}  // namespace lanternox_files
