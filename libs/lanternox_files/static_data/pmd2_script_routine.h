#pragma once

#include <cstdint>
#include <string>

namespace lanternox_files {

// A common routine (coroutine) of the script engine that actors and objects can run.
struct Pmd2ScriptRoutine {
    uint16_t id = 0;
    uint16_t unk1 = 0;
    std::string name;
};

}  // namespace lanternox_files
