#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lanternox_files {

// An instruction of the script engine. `params` is the number of arguments, -1 when the
// instruction takes a variable number.
struct Pmd2ScriptOpCode {
    struct Argument {
        std::string type;  // "uint", "sint", "Entity", "String" ...
        std::string name;
    };

    uint16_t id = 0;
    std::string name;
    int16_t params = 0;
    std::vector<Argument> arguments;
};

}  // namespace lanternox_files
